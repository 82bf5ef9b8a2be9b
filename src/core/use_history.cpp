#include "core/use_history.h"

#include <algorithm>
#include <charconv>

#include "core/file_uri.h"
#include "core/log.h"
#include "core/own_file.h"

namespace lintrove {
namespace {

// The first line names the format, so that a later one can be told apart.
constexpr std::string_view kHeader = "lintrove-uses 1\n";
// A line per file: its latest use in seconds since the epoch, a space, and
// its file URI, which keeps every byte of the path on one line.
constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;

}  // namespace

std::string useHistoryText(const std::vector<FileUse>& uses) {
  std::string text(kHeader);
  for (const FileUse& use : uses) {
    text += std::to_string(use.usedAt);
    text += ' ';
    text += fileUriOf(use.path);
    text += '\n';
  }
  return text;
}

std::vector<FileUse> parseUseHistory(std::string_view text) {
  std::vector<FileUse> uses;
  if (!text.starts_with(kHeader)) return uses;
  text.remove_prefix(kHeader.size());
  while (!text.empty() && uses.size() < kUseHistoryLimit) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::int64_t usedAt = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + space, usedAt);
    if (error != std::errc() || rest != line.data() + space) continue;
    const std::string_view uri = line.substr(space + 1);
    if (!uri.starts_with("file://")) continue;
    std::string path = pathFromPage(uri);
    if (!path.starts_with('/')) continue;
    if (std::any_of(uses.begin(), uses.end(), [&](const FileUse& use) { return use.path == path; }))
      continue;
    uses.push_back({std::move(path), usedAt});
  }
  return uses;
}

UseHistory::UseHistory(std::string path) : path_(std::move(path)) {
  const OwnFile file = readOwnFile(path_, kMaxFileBytes, FileTrust::AnyOwner, "use history");
  if (file.content) uses_ = parseUseHistory(*file.content);
}

std::optional<std::string> UseHistory::record(const std::string& path, std::int64_t usedAt) {
  if (!path.starts_with('/')) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::erase_if(uses_, [&](const FileUse& use) { return use.path == path; });
  uses_.insert(uses_.begin(), {path, usedAt});
  if (uses_.size() > kUseHistoryLimit) uses_.resize(kUseHistoryLimit);
  ++version_;
  std::optional<std::string> failure = replaceOwnFile(path_, useHistoryText(uses_), 0600);
  if (failure) log("use history not saved: " + *failure);
  return failure;
}

std::vector<FileUse> UseHistory::uses() const {
  std::lock_guard lock(mutex_);
  return uses_;
}

std::uint64_t UseHistory::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

}  // namespace lintrove
