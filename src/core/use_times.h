#pragma once
// When the user last used each file, as the ranking reads it: the uses
// Lintrove recorded and the desktop's list of recently used files, merged.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lintrove {

struct FileUse {
  std::string path;
  std::int64_t usedAt = 0;  // seconds since the epoch
};

class UseTimes {
 public:
  UseTimes() = default;
  // Every use of every list; a file used more than once counts its latest use.
  explicit UseTimes(std::initializer_list<const std::vector<FileUse>*> lists);
  // The names view the paths: moved, the map keeps them where they are.
  UseTimes(UseTimes&&) = default;
  UseTimes(const UseTimes&) = delete;

  std::optional<std::int64_t> lastUse(std::string_view path) const {
    if (byPath_.empty()) return std::nullopt;
    const auto found = byPath_.find(path);
    if (found == byPath_.end()) return std::nullopt;
    return found->second;
  }
  // False when no file of that name was used: most files are told apart by
  // their name alone, before any path is made.
  bool mayHaveUsed(std::string_view name) const { return names_.contains(name); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::int64_t, Hash, std::equal_to<>> byPath_;
  std::unordered_set<std::string_view> names_;  // the last elements of the paths above
};

}  // namespace lintrove
