// Page files: each page a PNG file of the directory under the next free page
// name, given to the file only once it is whole, and only ever to the file
// the program wrote, whatever others do meanwhile in a directory they share.
#pragma once

#include <filesystem>

#include "platform/image/rgb_image.h"

namespace platform {

// Page files are named PAGE_PREFIX, a number of PAGE_DIGITS digits (more
// past 999999) and PAGE_SUFFIX, so that their names sort in the order printed
// (under a natural sort such as ls -v once the numbers have more digits).
inline constexpr const char* PAGE_PREFIX = "tov-print-";
inline constexpr const char* PAGE_SUFFIX = ".png";
inline constexpr int PAGE_DIGITS = 6;

// Writes the page as the next free page file of the directory; false when it
// cannot be written. Safe to call from several threads.
bool write_page_file(const std::filesystem::path& directory, const RgbImage& page);

// Where the file system has no unnamed files (FAT), a page is written under
// a hidden name first. Gives the file open at `fd`, written under `hidden`,
// the page name, never replacing a file, and only when the names hold that
// very file (another may have been renamed onto the hidden name meanwhile).
enum class Naming { NAMED, TAKEN, FAILED };
Naming name_hidden_page(int fd, const std::filesystem::path& hidden,
                        const std::filesystem::path& page);

// Removes the hidden files of the pages being written, for an end by a
// signal. Async-signal-safe.
void remove_hidden_pages();

}  // namespace platform
