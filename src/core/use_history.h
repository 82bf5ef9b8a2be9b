#pragma once
// The files the user opened, revealed or copied from Lintrove, with the time
// of each one's latest use, kept in a small file of the user's own: the
// newest kUseHistoryLimit files, written whole each time so that a reader
// never meets half a file. Safe to share between threads.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/use_times.h"

namespace lintrove {

inline constexpr std::size_t kUseHistoryLimit = 500;

class UseHistory {
 public:
  // Reads the file at `path`; a missing, foreign or damaged file reads as no
  // uses (and is replaced at the next use).
  explicit UseHistory(std::string path);

  // Notes a use of the file at the absolute `path` at `usedAt` (seconds since
  // the epoch) and writes the file anew (mode 0600). A relative path is not
  // kept. Returns the error text when the file could not be written.
  std::optional<std::string> record(const std::string& path, std::int64_t usedAt);

  // The uses, newest first.
  std::vector<FileUse> uses() const;
  // Grows with every use noted, so that a reader knows when to read again.
  std::uint64_t version() const;

 private:
  const std::string path_;
  mutable std::mutex mutex_;
  std::vector<FileUse> uses_;
  std::uint64_t version_ = 0;
};

// The file's text for `uses`, and the uses a text holds; exposed for tests.
std::string useHistoryText(const std::vector<FileUse>& uses);
std::vector<FileUse> parseUseHistory(std::string_view text);

}  // namespace lintrove
