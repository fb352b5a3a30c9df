// Rewrites a C++ source file so that every ordinary string and character
// literal holds its CP932 bytes as octal escapes: compiled without an
// execution character set, the copy gives the same bytes as the original
// compiled with -fexec-charset=CP932. Compilers without that option (clang)
// build the program's subsystems from such copies.
//
//   cp932_literals INPUT OUTPUT
//
// Only the literals change: comments, code, u8/u/U/L literals and line breaks
// stay as they are, and a #line directive names the original, so that
// diagnostics, __FILE__ and debug information point at it.

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

class Rewriter {
 public:
  explicit Rewriter(std::string_view source) : in_(source) {}
  ~Rewriter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Rewriter(const Rewriter&) = delete;
  Rewriter& operator=(const Rewriter&) = delete;

  std::string run();

 private:
  [[noreturn]] void fail(const std::string& what) const;
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0';
  }
  void copy(std::size_t n);
  void copy_line_comment();
  void copy_block_comment();
  void copy_number();
  void copy_prefixed_literal(std::string_view prefix);
  void convert_literal(char quote);
  void convert_raw_string();
  void emit_cp932(std::string_view utf8);
  std::size_t emit_non_ascii_run(std::string_view text, std::size_t from);
  struct RawString {
    std::size_t body;      // first character after the opening parenthesis
    std::size_t body_end;  // the closing parenthesis
    std::size_t end;       // just after the closing quote
  };
  RawString raw_string(std::size_t quote) const;
  void emit_code_point(std::uint32_t code_point);

  std::string_view in_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string out_;
  iconv_t cd_ = iconv_open("CP932", "UTF-8");
};

bool identifier_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool non_ascii(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

void Rewriter::fail(const std::string& what) const {
  throw std::runtime_error("line " + std::to_string(line_) + ": " + what);
}

void Rewriter::copy(std::size_t n) {
  for (std::size_t i = 0; i < n && pos_ < in_.size(); ++i) {
    if (in_[pos_] == '\n') ++line_;
    out_.push_back(in_[pos_++]);
  }
}

void Rewriter::copy_line_comment() {
  while (pos_ < in_.size() && peek() != '\n') copy(1);
}

void Rewriter::copy_block_comment() {
  copy(2);
  while (pos_ < in_.size() && !(peek() == '*' && peek(1) == '/')) copy(1);
  if (pos_ >= in_.size()) fail("unterminated comment");
  copy(2);
}

// A preprocessing number, with its digit separators (1'000) and exponent signs.
void Rewriter::copy_number() {
  for (;;) {
    const char c = peek();
    if ((c == 'e' || c == 'E' || c == 'p' || c == 'P') && (peek(1) == '+' || peek(1) == '-')) {
      copy(2);
    } else if (c == '\'' && identifier_char(peek(1))) {
      copy(2);
    } else if (identifier_char(c) || c == '.') {
      copy(1);
    } else {
      return;
    }
  }
}

// The bytes of UTF-8 text in CP932, each as a three-digit octal escape: three
// digits end the escape whatever follows, and a trail byte 0x5C (the
// backslash) cannot start an escape of its own.
void Rewriter::emit_cp932(std::string_view utf8) {
  std::string converted(utf8.size() * 2 + 8, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t src_left = utf8.size();
  char* dst = converted.data();
  std::size_t dst_left = converted.size();
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
    fail("text that CP932 cannot hold: " + std::string(utf8));
  }
  converted.resize(converted.size() - dst_left);
  for (char byte : converted) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(byte));
    out_.append(escape);
  }
}

// A universal character name, \uXXXX or \UXXXXXXXX, converted like the
// character itself.
void Rewriter::emit_code_point(std::uint32_t code_point) {
  std::string utf8;
  if (code_point < 0x80) {
    utf8.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    utf8.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    utf8.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    utf8.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
  emit_cp932(utf8);
}

// The run of non-ASCII characters of text from `from`, as CP932 escapes;
// returns where the run ends.
std::size_t Rewriter::emit_non_ascii_run(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && non_ascii(text[end])) ++end;
  emit_cp932(text.substr(from, end - from));
  return end;
}

// The parts of the raw string whose opening quote is at `quote`.
Rewriter::RawString Rewriter::raw_string(std::size_t quote) const {
  const std::size_t open = in_.find('(', quote + 1);
  if (open == in_.npos) fail("malformed raw string");
  // ) delimiter "
  std::string closing(1, ')');
  closing.append(in_.substr(quote + 1, open - quote - 1));
  closing.push_back('"');
  const std::size_t close = in_.find(closing, open + 1);
  if (close == in_.npos) fail("unterminated raw string");
  return {open + 1, close, close + closing.size()};
}

// An ordinary "..." or '...' literal: ASCII and escapes are kept, every other
// character and every \u or \U name becomes its CP932 bytes.
void Rewriter::convert_literal(char quote) {
  copy(1);
  for (;;) {
    const char c = peek();
    if (pos_ >= in_.size() || c == '\n') fail("unterminated literal");
    if (c == quote) {
      copy(1);
      return;
    }
    if (c == '\\' && (peek(1) == 'u' || peek(1) == 'U')) {
      const std::size_t digits = peek(1) == 'u' ? 4 : 8;
      const std::string hex(in_.substr(pos_ + 2, digits));
      if (hex.size() != digits || hex.find_first_not_of("0123456789abcdefABCDEF") != hex.npos) {
        fail("malformed universal character name");
      }
      emit_code_point(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
      pos_ += 2 + digits;
    } else if (c == '\\') {
      copy(2);
    } else if (non_ascii(c)) {
      pos_ = emit_non_ascii_run(in_, pos_);
    } else {
      copy(1);
    }
  }
}

// R"delim(...)delim" becomes ordinary literals, one a line, joined by
// concatenation so that the line numbers stay.
void Rewriter::convert_raw_string() {
  const RawString raw = raw_string(pos_ + 1);
  const std::string_view body = in_.substr(raw.body, raw.body_end - raw.body);
  out_.push_back('"');
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '\n') {
      out_.append("\\n\"\n\"");
      ++line_;
      ++i;
    } else if (non_ascii(c)) {
      i = emit_non_ascii_run(body, i);
    } else {
      if (c == '"' || c == '\\' || c == '?') out_.push_back('\\');
      out_.push_back(c);
      ++i;
    }
  }
  out_.push_back('"');
  pos_ = raw.end;
}

// A literal with an encoding prefix keeps its own encoding; it is copied,
// raw or not.
void Rewriter::copy_prefixed_literal(std::string_view prefix) {
  if (prefix.ends_with('R')) {
    copy(raw_string(pos_).end - pos_);
    return;
  }
  const char quote = peek();
  copy(1);
  while (pos_ < in_.size() && peek() != quote && peek() != '\n') copy(peek() == '\\' ? 2 : 1);
  if (peek() != quote) fail("unterminated literal");
  copy(1);
}

std::string Rewriter::run() {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) fail("no CP932 converter");
  while (pos_ < in_.size()) {
    const char c = peek();
    if (c == '/' && peek(1) == '/') {
      copy_line_comment();
    } else if (c == '/' && peek(1) == '*') {
      copy_block_comment();
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
      copy_number();
    } else if (identifier_char(c)) {
      std::size_t end = pos_;
      while (end < in_.size() && identifier_char(in_[end])) ++end;
      const std::string_view word = in_.substr(pos_, end - pos_);
      const char next = end < in_.size() ? in_[end] : '\0';
      if (word == "R" && next == '"') {
        pos_ = end - 1;
        convert_raw_string();
      } else if ((word == "u8" || word == "u" || word == "U" || word == "L" || word == "u8R" ||
                  word == "uR" || word == "UR" || word == "LR") &&
                 (next == '"' || (next == '\'' && !word.ends_with('R')))) {
        copy(word.size());
        copy_prefixed_literal(word);
      } else {
        copy(word.size());
      }
    } else if (c == '"' || c == '\'') {
      convert_literal(c);
    } else {
      copy(1);
    }
  }
  return out_;
}

// The path as the text of a #line directive.
std::string quoted(std::string_view path) {
  std::string q = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') q.push_back('\\');
    q.push_back(c);
  }
  return q + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: cp932_literals INPUT OUTPUT\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::cerr << argv[1] << ": cannot read\n";
    return 1;
  }
  std::ostringstream source;
  source << input.rdbuf();
  std::string rewritten;
  try {
    rewritten = Rewriter(source.str()).run();
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary);
  output << "#line 1 " << quoted(argv[1]) << "\n" << rewritten;
  if (!output.flush()) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
