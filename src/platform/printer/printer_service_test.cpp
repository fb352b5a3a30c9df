#include "platform/printer/printer_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "harness/page_files.h"
#include "platform/graphics/palette.h"

namespace {

using platform::DotRect;
using platform::ImageStyle;
using platform::RgbImage;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A request block: code, the constant 1, then the region's four words.
Bytes block(std::uint8_t code, DotRect region = {}) {
  Bytes b{code, 1};
  for (int word : {region.left, region.top, region.right, region.bottom}) {
    b.push_back(static_cast<std::uint8_t>(word & 0xFF));
    b.push_back(static_cast<std::uint8_t>(word >> 8 & 0xFF));
  }
  return b;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A screen with a word of text and a few graphics dots, and a printer service
// making its pages of it.
class Printer : public ::testing::Test {
 protected:
  void SetUp() override { use_dot_mode(2); }

  void use_dot_mode(int mode) {
    const platform::DotGeometry cell = platform::dot_geometry(mode);
    plane_.resize(80 * cell.cell_width, 25 * cell.cell_height);
    for (int x = 0; x < 40; ++x) plane_.set(100 + x, 100, 2);
    plane_.set(0, 0, 6);
    screen_.feed("\x1b[2;3HTOV \x1b[33mprint\x1b[0m");
    service_.set_dot_mode(mode);
  }

  // One hard copy as the program asks for it: request, finish, CR.
  static void copy(platform::PrinterService& service, const Bytes& request) {
    service.interrupt(1, 0, 1, request);
    service.interrupt(2, 0, 1, {});
    service.put(13);
  }
  void copy(const Bytes& request) { copy(service_, request); }

  RgbImage expected(std::optional<DotRect> crop = std::nullopt) {
    platform::ScreenImager imager;
    const platform::ImageResult r = imager.compose(screen_, plane_, ImageStyle::PAPER, crop);
    EXPECT_TRUE(r.ok());
    return r.image;
  }

  std::vector<fs::path> pages() const { return harness::page_files(directory_.path()); }

  harness::ScratchDirectory directory_;
  platform::ScreenModel screen_;
  platform::GraphicsPlane plane_;
  int bells_ = 0;
  platform::PrinterService service_{screen_, plane_, directory_.path(), [this] { ++bells_; }};
};

TEST_F(Printer, AnswersTheModeQueryOnly) {
  EXPECT_EQ(service_.query(0xF0), 0);
  EXPECT_NE(service_.query(0xF1), 0);
  EXPECT_NE(service_.query(0), 0);
}

TEST_F(Printer, PageIsThePaperImageOfTheScreenWhenTheCopyIsFinished) {
  const RgbImage before = expected();
  service_.interrupt(1, 0, 1, block(34));
  service_.interrupt(2, 0, 1, {});
  ASSERT_EQ(pages().size(), 1u);
  EXPECT_EQ(pages()[0].filename(), "tov-print-000001.png");
  // What the screen shows after the copy does not reach the page.
  screen_.feed("\x1b[2J");
  plane_.clear();
  service_.put(13);
  const RgbImage page = harness::read_png(pages()[0]);
  EXPECT_EQ(page.width, 640);
  EXPECT_EQ(page.height, 400);
  EXPECT_TRUE(page.pixels == before.pixels);
  EXPECT_EQ(page.at(320, 300), platform::background_colour(ImageStyle::PAPER));
  EXPECT_EQ(page.at(110, 100), platform::graphics_colour(ImageStyle::PAPER, 2));
  EXPECT_NE(page.at(110, 100), page.at(320, 300));
  EXPECT_EQ(bells_, 0);
}

TEST_F(Printer, RegionCropsThePageToThoseDotsOfThePlane) {
  struct Case {
    int dot_mode;
    DotRect region;
    int width;
    int height;
  };
  const Case cases[] = {
      {2, {1, 1, 641, 256}, 639, 256},
      {3, {1, 1, 961, 384}, 959, 384},
      {2, {100, 90, 139, 109}, 40, 20},
      {2, {-20, -20, 9, 4}, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.dot_mode << " right " << c.region.right);
    use_dot_mode(c.dot_mode);
    for (const fs::path& p : pages()) fs::remove(p);
    copy(block(162, c.region));
    ASSERT_EQ(pages().size(), 1u);
    const RgbImage page = harness::read_png(pages()[0]);
    EXPECT_EQ(page.width, c.width);
    EXPECT_EQ(page.height, c.height);
    EXPECT_TRUE(page.pixels == expected(c.region).pixels);
  }
}

TEST_F(Printer, EightDotPagesAreStretchedToTheScreensProportions) {
  use_dot_mode(1);
  const DotRect region{1, 1, 321, 128};
  copy(block(163, region));
  ASSERT_EQ(pages().size(), 1u);
  const RgbImage page = harness::read_png(pages()[0]);
  const RgbImage dots = expected(region);
  ASSERT_EQ(page.width, 321);
  ASSERT_EQ(page.height, 256);
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) ASSERT_EQ(page.at(x, y), dots.at(x, y / 2));
  }
}

// Also on FAT (USB sticks, SD cards), where a file has only one name and no
// hard link can give a page its name.
TEST_F(Printer, PagesTakeTheNextFreeNumberAndNeverReplaceAFile) {
  harness::FatDirectory fat;
  const std::pair<const char*, fs::path> filesystems[] = {{"here", directory_.path()},
                                                          {"FAT", fat.path()}};
  for (const auto& [name, directory] : filesystems) {
    if (directory.empty()) continue;
    SCOPED_TRACE(name);
    std::ofstream(directory / "tov-print-000002.png") << "not ours";
    std::ofstream(directory / "tov-print-12.png") << "not a page name";
    int bells = 0;
    platform::PrinterService service(screen_, plane_, directory, [&] { ++bells; });
    copy(service, block(34));
    copy(service, block(162, {1, 1, 641, 256}));
    EXPECT_EQ(bells, 0);
    const std::vector<fs::path> p = harness::page_files(directory);
    ASSERT_EQ(p.size(), 4u);
    // Nothing else: no file a page was written in before it had its name.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), {}), 4);
    EXPECT_EQ(p[0].filename(), "tov-print-000002.png");
    EXPECT_EQ(contents(p[0]), "not ours");
    EXPECT_EQ(p[1].filename(), "tov-print-000003.png");
    EXPECT_EQ(harness::read_png(p[1]).width, 640);
    EXPECT_EQ(p[2].filename(), "tov-print-000004.png");
    EXPECT_EQ(harness::read_png(p[2]).width, 639);
    EXPECT_EQ(contents(p[3]), "not a page name");
  }
  EXPECT_EQ(fat.hung(), "");
  if (fat.path().empty()) GTEST_SKIP() << "FAT not tried: " << fat.not_mounted();
}

// A page takes the number after the highest page in the directory, going on
// past six digits; a name that only looks like a page's counts for nothing.
TEST_F(Printer, PageNumberFollowsTheHighestPage) {
  struct Case {
    std::vector<const char*> present;  // empty files
    const char* page;
  };
  const Case cases[] = {
      {{}, "tov-print-000001.png"},
      {{"tov-print-999999.png"}, "tov-print-1000000.png"},
      {{"tov-print-1000000.png", "tov-print-999998.png"}, "tov-print-1000001.png"},
      {{"tov-print-0001000.png", "tov-print-1e3.png", "tov-print--1000.png"},
       "tov-print-000001.png"},
      // No number after the last one: the lowest free number.
      {{"tov-print-999999999999999999.png", "tov-print-000001.png"}, "tov-print-000002.png"},
      {{"tov-print-18446744073709551616.png"}, "tov-print-000001.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    harness::ScratchDirectory directory;
    for (const char* name : c.present) std::ofstream(directory.path() / name).flush();
    int bells = 0;
    platform::PrinterService service(screen_, plane_, directory.path(), [&] { ++bells; });
    copy(service, block(34));
    EXPECT_EQ(bells, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), {}),
              static_cast<std::ptrdiff_t>(c.present.size() + 1));
    EXPECT_EQ(harness::read_png(directory.path() / c.page).width, 640);
  }
}

// What happens to the names of the directory while the action runs: how
// often each is opened, and which are made (created, linked or moved in).
struct NameEvents {
  std::map<std::string, int> opens;
  std::set<std::string> made;
};

NameEvents events_during(const fs::path& directory, const std::function<void()>& action) {
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  // Closes are watched too: the kernel merges identical events that follow
  // each other unread, such as two opens of one file.
  EXPECT_GE(
      ::inotify_add_watch(watch, directory.c_str(), IN_OPEN | IN_CLOSE | IN_CREATE | IN_MOVED_TO),
      0);
  action();
  NameEvents events;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && (event->mask & IN_OPEN) != 0) ++events.opens[event->name];
      if (event->len > 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        events.made.insert(event->name);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  return events;
}

// The page is written into a file of no name and linked to its page name
// when whole: no other name is ever made in the directory, and no name is
// opened, so nothing another user renames or plants there (a symlink) can
// take the page or the page's name.
TEST_F(Printer, ThePageHasNoNameUntilItIsWhole) {
  std::ofstream(directory_.path() / "tov-print-000001.png") << "not ours";
  const NameEvents events = events_during(directory_.path(), [this] { copy(block(34)); });
  ASSERT_EQ(pages().size(), 2u);
  EXPECT_EQ(harness::read_png(pages()[1]).width, 640);
  EXPECT_EQ(events.made, std::set<std::string>{"tov-print-000002.png"});
  for (const auto& [name, count] : events.opens) {
    EXPECT_FALSE(fs::exists(directory_.path() / name)) << name << " was opened";
  }
}

// Where a page needs a hidden name first (FAT), another file renamed onto
// that name, a symlink in a shared directory that is not sticky, never gets
// the page name; nor does the symlink lead the page anywhere.
TEST_F(Printer, AHiddenNameTakenByAnotherFileGivesNoPageName) {
  const fs::path victim = directory_.path() / "victim";
  std::ofstream(victim) << "someone's file";
  const fs::path hidden = directory_.path() / ".tov-print-hidden.tmp";
  const fs::path page = directory_.path() / "tov-print-000001.png";
  enum Planted { NOWHERE, AT_HIDDEN_NAME, AT_PAGE_NAME };
  struct Case {
    const char* name;
    Planted planted;  // where the attacker's symlink to the victim stands
    platform::Naming naming;
  };
  const Case cases[] = {
      {"the hidden name still holds the page", NOWHERE, platform::Naming::NAMED},
      {"a symlink renamed onto the hidden name", AT_HIDDEN_NAME, platform::Naming::FAILED},
      {"a symlink planted at the page name", AT_PAGE_NAME, platform::Naming::TAKEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::path& name : {page, hidden}) fs::remove(name);
    const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "page", 4), 4);
    if (c.planted != NOWHERE) {
      const fs::path planted = directory_.path() / "planted";
      fs::create_symlink(victim, planted);
      fs::rename(planted, c.planted == AT_HIDDEN_NAME ? hidden : page);
    }
    const int directory = ::open(directory_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    EXPECT_EQ(platform::name_hidden_page(directory, fd, hidden.filename(), page.filename()),
              c.naming);
    ::close(directory);
    ::close(fd);
    EXPECT_EQ(contents(victim), "someone's file");
    switch (c.planted) {
      case NOWHERE:
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page)));
        EXPECT_EQ(contents(page), "page");
        EXPECT_FALSE(fs::exists(fs::symlink_status(hidden)));
        break;
      case AT_HIDDEN_NAME:
        EXPECT_FALSE(fs::exists(fs::symlink_status(page))) << "the page name is the attacker's";
        EXPECT_TRUE(fs::is_symlink(hidden));
        break;
      case AT_PAGE_NAME:
        EXPECT_TRUE(fs::is_symlink(page));
        EXPECT_EQ(contents(hidden), "page");
        break;
    }
  }
}

// Another user in a shared directory that is not sticky swaps each hidden
// file of a page for a file of theirs (a symlink to their file where the
// filesystem has symlinks), as fast as they can, while pages are printed:
// no page name ever becomes theirs, nor is their file written, and a page
// that loses its file rings the bell. Also on FAT, where pages have hidden
// names.
TEST_F(Printer, PagesRacedForInASharedDirectoryAreTheProgramsOwnOrRingTheBell) {
  constexpr int PAGES = 20;
  harness::FatDirectory fat;
  harness::ScratchDirectory elsewhere;
  const fs::path victim = elsewhere.path() / "victim";
  const std::pair<const char*, fs::path> filesystems[] = {{"here", directory_.path()},
                                                          {"FAT", fat.path()}};
  for (const auto& [name, directory] : filesystems) {
    if (directory.empty()) continue;
    SCOPED_TRACE(name);
    std::ofstream(victim) << "someone's file";
    std::error_code no_modes;  // FAT has no modes: anyone may write
    fs::permissions(directory, fs::perms::all, no_modes);
    std::atomic<bool> printing{true};
    std::thread attacker([&, directory = directory] {
      const fs::path planted = directory / "planted";
      const std::string hidden_prefix = ".tov-print-" + std::to_string(::getpid()) + "-";
      std::error_code error;
      while (printing) {
        for (int attempt = 0; attempt < 4; ++attempt) {
          const fs::path hidden = directory / (hidden_prefix + std::to_string(attempt) + ".tmp");
          if (!fs::is_regular_file(fs::symlink_status(hidden, error))) continue;
          fs::create_symlink(victim, planted, error);
          if (error) std::ofstream(planted) << "someone's file";
          fs::rename(planted, hidden, error);
        }
      }
    });
    int bells = 0;
    platform::PrinterService service(screen_, plane_, directory, [&] { ++bells; });
    for (int i = 0; i < PAGES; ++i) copy(service, block(34));
    printing = false;
    attacker.join();
    const std::vector<fs::path> p = harness::page_files(directory);
    for (const fs::path& page : p) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page))) << page;
      EXPECT_EQ(harness::read_png(page).width, 640) << page;
    }
    EXPECT_EQ(contents(victim), "someone's file");
    EXPECT_EQ(static_cast<int>(p.size()) + bells, PAGES);
  }
  EXPECT_EQ(fat.hung(), "");
  if (fat.path().empty()) GTEST_SKIP() << "FAT not tried: " << fat.not_mounted();
}

TEST_F(Printer, InADirectoryThatCannotBeListedNoFileIsReplacedEither) {
  std::ofstream(directory_.path() / "tov-print-000001.png") << "not ours";
  fs::permissions(directory_.path(), fs::perms::owner_write | fs::perms::owner_exec |
                                         fs::perms::others_write | fs::perms::others_exec);
  {
    harness::WithoutOverride unprivileged;
    copy(block(34));
  }
  fs::permissions(directory_.path(), fs::perms::owner_all);
  const std::vector<fs::path> p = pages();
  EXPECT_EQ(bells_, 0);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(contents(p[0]), "not ours");
  EXPECT_EQ(p[1].filename(), "tov-print-000002.png");
  EXPECT_EQ(bells_, 0);
}

// The end's line names the pages written and every reason one was not: a
// page into the directory, one refused by its mode bits, one the missing
// font could not make; none at all says nothing.
TEST_F(Printer, TheSummaryNamesThePagesWrittenAndWhyOthersWereNot) {
  EXPECT_EQ(service_.pages().summary(), "");
  copy(block(34));
  fs::permissions(directory_.path(), fs::perms::owner_read | fs::perms::owner_exec);
  {
    harness::WithoutOverride unprivileged;
    copy(block(34));
  }
  fs::permissions(directory_.path(), fs::perms::owner_all);
  platform::PrinterService fontless(
      screen_, plane_, directory_.path(), [] {}, (directory_.path() / "no font").string());
  copy(fontless, block(34));
  EXPECT_EQ(bells_, 1);
  EXPECT_EQ(service_.pages().summary(),
            "tov: 1 page written in " + directory_.path().string() +
                ": tov-print-000001.png; 1 page not written: no file can be made in the "
                "directory: Permission denied");
  EXPECT_EQ(fontless.pages().summary(), "tov: 1 page not printed: cannot open the glyph font " +
                                            (directory_.path() / "no font").string() +
                                            ": No such file or directory");
}

TEST_F(Printer, MalformedRequestsPrintNothing) {
  const Bytes short_block(9, 1);
  Bytes constant_0 = block(34);
  constant_0[1] = 0;
  for (const Bytes& request : {short_block, constant_0, block(33), block(36), block(0)}) {
    copy(request);
  }
  service_.interrupt(2, 0, 1, {});
  EXPECT_TRUE(pages().empty());
  // One request gives one page, however often it is finished.
  service_.interrupt(1, 0, 1, block(35));
  service_.interrupt(2, 0, 1, {});
  service_.interrupt(2, 0, 1, {});
  EXPECT_EQ(pages().size(), 1u);
  EXPECT_EQ(bells_, 0);
}

// While it lasts, no file can grow beyond a few bytes, as on a full disk.
class DiskAlmostFull {
 public:
  DiskAlmostFull() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~DiskAlmostFull() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_signal_);
  }
  DiskAlmostFull(const DiskAlmostFull&) = delete;
  DiskAlmostFull& operator=(const DiskAlmostFull&) = delete;

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = SIG_DFL;
};

TEST_F(Printer, PageThatCannotBeWrittenRingsTheBellOnceAndLeavesNoFile) {
  struct Case {
    const char* name;
    fs::path directory;  // empty: the scratch directory
    fs::perms mode;
    std::string font;
    bool full = false;
  };
  harness::ScratchDirectory other;
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                         fs::perms::others_exec;
  const std::string font = platform::DEFAULT_FONT_PATH;
  // Fonts that the unprivileged user can read.
  fs::permissions(other.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  std::ofstream(other.path() / "empty.hex").flush();
  std::ofstream(other.path() / "text.hex") << "no glyph here\n";
  const Case cases[] = {
      {"read-only directory", {}, read_only, font},
      {"no directory", other.path() / "gone", fs::perms::owner_all, font},
      {"no font", {}, fs::perms::all, (other.path() / "no-font.hex").string()},
      {"empty font", {}, fs::perms::all, (other.path() / "empty.hex").string()},
      {"font without glyphs", {}, fs::perms::all, (other.path() / "text.hex").string()},
      {"no room", {}, fs::perms::all, font, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path directory = c.directory.empty() ? directory_.path() : c.directory;
    int bells = 0;
    platform::PrinterService service(
        screen_, plane_, directory, [&] { ++bells; }, c.font);
    fs::permissions(directory_.path(), c.mode);
    {
      harness::WithoutOverride unprivileged;
      std::optional<DiskAlmostFull> full;
      if (c.full) full.emplace();
      copy(service, block(162, {1, 1, 641, 256}));
    }
    fs::permissions(directory_.path(), fs::perms::owner_all);
    EXPECT_EQ(bells, 1);
    EXPECT_TRUE(fs::is_empty(directory_.path()));
    EXPECT_TRUE(harness::page_files(other.path()).empty());
  }
}

}  // namespace
