#pragma once
// Numbers written as hexadecimal digits, for the escapes of URIs, JSON and log lines.
#include <cstdint>
#include <string>

namespace lintrove {

enum class HexCase { Lower, Upper };

// Appends the lowest `digits` hexadecimal digits of `value`, most significant first.
// Inline: the JSON writer calls it for every escaped character of an answer.
inline void appendHexDigits(std::string& out, std::uint32_t value, int digits,
                            HexCase letters = HexCase::Lower) {
  const char* alphabet = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out += alphabet[(value >> shift) & 0xF];
  }
}

}  // namespace lintrove
