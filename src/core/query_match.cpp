#include "core/query_match.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace lintrove {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;

bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The name ends with ".EXT" after at least one character of its own.
bool hasExtension(std::string_view foldedName, std::string_view extension) {
  return foldedName.size() > extension.size() + 1 && foldedName.ends_with(extension) &&
         foldedName[foldedName.size() - extension.size() - 1] == '.';
}

bool sizePasses(const SizeFilter& filter, std::uint64_t size) {
  switch (filter.comparison) {
    case SizeComparison::AtLeast:
      return size >= filter.bytes;
    case SizeComparison::AtMost:
      return size <= filter.bytes;
    case SizeComparison::Greater:
      return size > filter.bytes;
    case SizeComparison::Less:
      return size < filter.bytes;
    case SizeComparison::Equal:
      return size == filter.bytes;
  }
  return false;
}

}  // namespace

std::optional<FileFacts> factsOf(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 && ::lstat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return FileFacts{static_cast<std::int64_t>(status.st_mtime),
                   static_cast<std::uint64_t>(status.st_size)};
}

FilterClock FilterClock::current() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  local.tm_isdst = -1;
  return {static_cast<std::int64_t>(now), static_cast<std::int64_t>(std::mktime(&local))};
}

QueryMatch::QueryMatch(const Query& query, const ContentTypes& types, FilterClock clock)
    : query_(query), kinds_(types), clock_(clock) {
  if (!query.kinds.empty()) {
    wantsFolders_ = std::count(query.kinds.begin(), query.kinds.end(), FileKind::Folder) > 0;
    wantsFiles_ = std::any_of(query.kinds.begin(), query.kinds.end(),
                              [](FileKind kind) { return kind != FileKind::Folder; });
  }
  const auto isPathWord = [](const QueryWord& word) { return word.wholePath; };
  needsPath_ = std::any_of(query.words.begin(), query.words.end(), isPathWord) ||
               std::any_of(query.excluded.begin(), query.excluded.end(), isPathWord);
}

bool QueryMatch::nameHoldsWords(std::string_view foldedName) const {
  return std::all_of(query_.words.begin(), query_.words.end(), [&](const QueryWord& word) {
    return word.wholePath || holds(foldedName, word.folded);
  });
}

bool QueryMatch::passesPathFilters(std::string_view name, std::string_view foldedName,
                                   std::string_view foldedFolder, bool isFolder) {
  if (!(isFolder ? wantsFolders_ : wantsFiles_)) return false;
  for (const QueryWord& word : query_.excluded) {
    if (!word.wholePath && holds(foldedName, word.folded)) return false;
  }
  if (!query_.extensions.empty() && std::none_of(query_.extensions.begin(), query_.extensions.end(),
                                                 [&](const std::string& extension) {
                                                   return hasExtension(foldedName, extension);
                                                 })) {
    return false;
  }
  for (const std::string& word : query_.folderWords) {
    if (!holds(foldedFolder, word)) return false;
  }
  if (needsPath_) {
    path_.assign(foldedFolder);
    if (path_.empty() || path_.back() != '/') path_.push_back('/');
    path_.append(foldedName);
    for (const QueryWord& word : query_.words) {
      if (word.wholePath && !holds(path_, word.folded)) return false;
    }
    for (const QueryWord& word : query_.excluded) {
      if (word.wholePath && holds(path_, word.folded)) return false;
    }
  }
  return kindPasses(name, isFolder);
}

bool QueryMatch::kindPasses(std::string_view name, bool isFolder) {
  if (isFolder || query_.kinds.empty()) return true;
  const std::optional<FileKind> kind = kinds_.kindOf(name);
  return kind && std::count(query_.kinds.begin(), query_.kinds.end(), *kind) > 0;
}

bool QueryMatch::passesFacts(const FileFacts& facts) const {
  if (query_.modified) {
    std::int64_t since = clock_.startOfToday;
    switch (*query_.modified) {
      case ModifiedWithin::Today:
        break;
      case ModifiedWithin::Week:
        since = clock_.now - 7 * kDay;
        break;
      case ModifiedWithin::Month:
        since = clock_.now - 30 * kDay;
        break;
      case ModifiedWithin::Year:
        since = clock_.now - 365 * kDay;
        break;
    }
    if (facts.modified < since) return false;
  }
  return std::all_of(query_.sizes.begin(), query_.sizes.end(),
                     [&](const SizeFilter& filter) { return sizePasses(filter, facts.size); });
}

}  // namespace lintrove
