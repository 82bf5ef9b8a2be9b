#include "core/desktop_exec.h"

namespace lintrove {

namespace {

// Characters the format reserves: an argument that holds one must be quoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that keep their meaning inside quotes unless escaped.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

}  // namespace

std::string desktopExecArgument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
  std::string out;
  if (quoted) out += '"';
  for (const char c : argument) {
    if (quoted && kEscapedInQuotes.find(c) != std::string::npos) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quoted) out += '"';
  return out;
}

std::string desktopExecLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += desktopExecArgument(argument);
  }
  return line;
}

}  // namespace lintrove
