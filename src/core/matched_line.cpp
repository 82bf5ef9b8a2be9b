#include "core/matched_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "core/snippet.h"

namespace lintrove {
namespace {

// What the tool appends to the preview of a long line: " [... omitted end of
// long line]" or " [... N more matches]". The preview itself may hold the same
// text, so the last one is the note.
constexpr std::string_view kPreviewNote = " [... ";

// Reads a number and the ':' after it, moving `text` past both.
template <typename Number>
bool takeNumber(std::string_view& text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() + text.size() || *end != ':') return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

// Up to `length` bytes of the regular file at `path` from `offset`, fewer at
// its end; std::nullopt when it cannot be read.
std::optional<std::string> readFileBytes(const std::string& path, std::uint64_t offset,
                                         std::size_t length) {
  // Non-blocking: should a FIFO have taken the file's place, opening it must not wait.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status {};
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.emplace(length, '\0');
    std::size_t got = 0;
    while (got < length) {
      const ssize_t read =
          ::pread(file, bytes->data() + got, length - got, static_cast<off_t>(offset + got));
      if (read < 0 && errno == EINTR) continue;
      if (read < 0) {
        bytes.reset();
        break;
      }
      if (read == 0) break;
      got += static_cast<std::size_t>(read);
    }
    if (bytes) bytes->resize(got);
  }
  ::close(file);
  return bytes;
}

bool continuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The part of a long line around a match that lies beyond the tool's preview,
// read from the file: enough bytes on either side for a snippet of any
// characters. std::nullopt where the file no longer starts the line with the
// preview (it changed, or the tool read it in another encoding).
std::optional<std::string> snippetBeyondPreview(const std::string& path, const MatchedLine& line,
                                                std::size_t matchLength) {
  constexpr std::size_t kMostBytesPerCharacter = 4;
  constexpr std::size_t kReach = kSnippetCharacters * kMostBytesPerCharacter;
  const std::optional<std::string> start = readFileBytes(path, line.lineOffset, line.text.size());
  if (!start || *start != line.text) return std::nullopt;

  const std::size_t before = std::min(kReach, line.matchBegin);
  const std::optional<std::string> read = readFileBytes(
      path, line.lineOffset + line.matchBegin - before, before + matchLength + kReach);
  if (!read || read->size() < before + matchLength) return std::nullopt;
  std::string_view window = *read;
  // The line ends at its line feed; none may come before the match.
  const std::size_t lineEnd = window.find('\n');
  if (lineEnd != std::string_view::npos && lineEnd < before + matchLength) return std::nullopt;
  const bool endsLine =
      lineEnd != std::string_view::npos || read->size() < before + matchLength + kReach;
  window = window.substr(0, lineEnd);
  // Whole characters only: the read may start or end inside one.
  std::size_t skipped = 0;
  while (skipped < 3 && skipped < before && continuationByte(window[skipped])) ++skipped;
  window.remove_prefix(skipped);
  if (!endsLine) {
    std::size_t lead = window.size();
    for (std::size_t back = 0; back < 4 && lead > 0; ++back) {
      const unsigned char byte = static_cast<unsigned char>(window[--lead]);
      if (byte >= 0xC0) {
        window = window.substr(0, lead);
        break;
      }
      if (byte < 0x80) break;
    }
  }

  SnippetCut cut = cutAroundMatch(window, before - skipped, matchLength);
  cut.cutBefore = true;
  cut.cutAfter = cut.cutAfter || !endsLine;
  return snippetText(window, cut);
}

}  // namespace

std::optional<MatchedLine> parseMatchedLine(std::string_view printed) {
  MatchedLine line;
  std::size_t lineNumber = 0;
  std::size_t column = 0;
  if (!takeNumber(printed, lineNumber) || !takeNumber(printed, column) ||
      !takeNumber(printed, line.lineOffset) || column == 0) {
    return std::nullopt;
  }
  line.matchBegin = column - 1;
  line.text = printed;
  if (printed.size() > kMatchedLineBytes) {
    const std::size_t note = printed.rfind(kPreviewNote);
    if (note != std::string_view::npos) {
      line.text = printed.substr(0, note);
      line.whole = false;
    }
  }
  return line;
}

std::string_view contentSnippet(std::string_view path, const MatchedLine& line,
                                std::size_t matchLength,
                                const std::function<std::string_view(std::string)>& keep) {
  if (!line.whole && line.matchBegin + matchLength > line.text.size()) {
    if (std::optional<std::string> read =
            snippetBeyondPreview(std::string(path), line, matchLength)) {
      return keep(std::move(*read));
    }
  }
  SnippetCut cut = cutAroundMatch(line.text, line.matchBegin, matchLength);
  cut.cutAfter = cut.cutAfter || !line.whole;
  if (!cut.cutBefore && !cut.cutAfter) return line.text.substr(cut.begin, cut.end - cut.begin);
  return keep(snippetText(line.text, cut));
}

}  // namespace lintrove
