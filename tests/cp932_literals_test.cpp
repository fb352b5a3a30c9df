// The rewritten copies that compilers without an execution character set
// build the system from must give the bytes that the compiler with one gives:
// every object of the system (and of a fixture of awkward literals) is built
// both ways, and their loaded sections must be equal byte for byte.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness/shell.h"

namespace {

struct Section {
  std::uint32_t type;
  std::uint64_t size;
  std::string bytes;  // empty for sections that occupy no file space
  bool operator==(const Section&) const = default;
};

using harness::read_file;

template <typename T>
T read_at(const std::string& file, std::uint64_t offset) {
  T value{};
  if (offset + sizeof(T) <= file.size()) std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

// The sections of a 64-bit ELF object that end up in the program's memory
// (code, constants, data), by name.
std::map<std::string, Section> loaded_sections(const std::string& path) {
  const std::string file = read_file(path);
  std::map<std::string, Section> sections;
  if (file.size() < sizeof(Elf64_Ehdr) || file.compare(0, 4, ELFMAG) != 0) return sections;
  const auto header = read_at<Elf64_Ehdr>(file, 0);
  const auto names =
      read_at<Elf64_Shdr>(file, header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr));
  for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
    const auto s = read_at<Elf64_Shdr>(file, header.e_shoff + i * sizeof(Elf64_Shdr));
    if ((s.sh_flags & SHF_ALLOC) == 0) continue;
    const std::string name = file.c_str() + names.sh_offset + s.sh_name;
    Section section{s.sh_type, s.sh_size, {}};
    if (s.sh_type != SHT_NOBITS) section.bytes = file.substr(s.sh_offset, s.sh_size);
    sections[name] = section;
  }
  return sections;
}

// The two lists of objects the build wrote: compiled directly, and from the
// rewritten copies, in the same order.
std::pair<std::vector<std::string>, std::vector<std::string>> object_lists() {
  std::istringstream in(read_file(TOV_CP932_OBJECTS));
  std::pair<std::vector<std::string>, std::vector<std::string>> lists;
  auto* list = &lists.first;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      list = &lists.second;
    } else {
      list->push_back(line);
    }
  }
  return lists;
}

// Where two byte strings first differ, with the bytes from there.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::ostringstream text;
  text << "at offset " << i << ":";
  for (const std::string* s : {&a, &b}) {
    text << " [";
    for (std::size_t j = i; j < s->size() && j < i + 16; ++j) {
      text << ' ' << std::hex << static_cast<int>(static_cast<unsigned char>((*s)[j]));
    }
    text << " ]";
  }
  return text.str();
}

TEST(Cp932Literals, RewrittenSourcesCompileToTheSameBytes) {
  const auto [direct, rewritten] = object_lists();
  ASSERT_FALSE(direct.empty());
  ASSERT_EQ(direct.size(), rewritten.size());
  for (std::size_t i = 0; i < direct.size(); ++i) {
    SCOPED_TRACE(direct[i]);
    const auto expected = loaded_sections(direct[i]);
    const auto actual = loaded_sections(rewritten[i]);
    ASSERT_FALSE(expected.empty());
    for (const auto& [name, section] : expected) {
      SCOPED_TRACE(name);
      const auto found = actual.find(name);
      ASSERT_NE(found, actual.end());
      EXPECT_EQ(found->second.type, section.type);
      EXPECT_EQ(found->second.size, section.size);
      EXPECT_TRUE(found->second.bytes == section.bytes)
          << first_difference(section.bytes, found->second.bytes);
    }
    EXPECT_EQ(actual.size(), expected.size());
  }
}

}  // namespace
