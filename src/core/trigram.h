#pragma once
// Trigrams of folded text: three consecutive bytes, the first in the high
// byte. The search tool matches within one line, so no trigram holds a line
// feed.
#include <cstdint>
#include <string_view>
#include <vector>

namespace lintrove {

using Trigram = std::uint32_t;

inline constexpr Trigram trigramOf(unsigned char a, unsigned char b, unsigned char c) {
  return Trigram{a} << 16 | Trigram{b} << 8 | Trigram{c};
}

// The distinct trigrams of a short folded text, ascending.
std::vector<Trigram> trigramsOf(std::string_view folded);

// Gathers the distinct trigrams of a file's folded text, which may be large:
// a bit per possible trigram tells which were seen, so each byte costs a test
// of one bit. Trigrams of ASCII, by far the most, have a table of their own
// small enough (256 KiB) to stay in the processor's cache. One collector per
// thread.
class TrigramCollector {
 public:
  TrigramCollector();
  void add(std::string_view folded);
  // The distinct trigrams added since the last take, in no order; starts afresh.
  std::vector<Trigram> take();

 private:
  std::vector<std::uint64_t> seenAscii_;
  std::vector<std::uint64_t> seen_;
  std::vector<Trigram> found_;
};

}  // namespace lintrove
