// A death test's output matched line by line. GoogleTest's regular
// expressions differ by platform (POSIX ones on Linux, a small subset
// without groups or alternatives on Windows); this matcher means the same
// on both.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pelto::test_support {

// In a pattern: any number of lines, none too.
inline constexpr char kAnyLines[] = "(any lines)";

class OutputLinesMatcher : public ::testing::MatcherInterface<const std::string&> {
 public:
  explicit OutputLinesMatcher(std::vector<std::string> pattern) : pattern_(std::move(pattern)) {}

  bool MatchAndExplain(const std::string& output,
                       ::testing::MatchResultListener* /*listener*/) const override {
    const std::vector<std::string> lines = Split(output);
    for (std::size_t start = 0; start <= lines.size(); ++start)
      if (MatchesAt(lines, start, 0)) return true;
    return false;
  }
  void DescribeTo(std::ostream* os) const override {
    *os << "has these lines in a row";
    for (const std::string& line : pattern_) *os << "\n  " << (line == kAnyLines ? "..." : line);
  }
  void DescribeNegationTo(std::ostream* os) const override {
    *os << "does not have ";
    DescribeTo(os);
  }

 private:
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a text-mode stream's ending
      lines.push_back(std::move(line));
      from = end + 1;
    }
    return lines;
  }
  bool MatchesAt(const std::vector<std::string>& lines, std::size_t line, std::size_t p) const {
    if (p == pattern_.size()) return true;
    if (pattern_[p] == kAnyLines) {
      for (std::size_t next = line; next <= lines.size(); ++next)
        if (MatchesAt(lines, next, p + 1)) return true;
      return false;
    }
    return line < lines.size() && lines[line] == pattern_[p] && MatchesAt(lines, line + 1, p + 1);
  }

  std::vector<std::string> pattern_;
};

// Whole lines of the output, one after the other, kAnyLines where others may
// come between.
inline ::testing::Matcher<const std::string&> OutputLines(std::vector<std::string> pattern) {
  return ::testing::MakeMatcher(new OutputLinesMatcher(std::move(pattern)));
}

}  // namespace pelto::test_support
