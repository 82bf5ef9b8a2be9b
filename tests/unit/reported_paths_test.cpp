#include "core/reported_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lintrove {
namespace {

// The table starts far too small, so it grows many times while records come
// in, between the hashing of a path and its adding; every path must still be
// found afterwards, and the records keep the order in which they came.
TEST(ReportedPaths, KeepsEachPathOnceWhileGrowing) {
  std::vector<std::string> paths;
  for (int i = 0; i < 5000; ++i)
    paths.push_back("/h/Documents/dir" + std::to_string(i % 37) + "/f" + std::to_string(i));
  SearchResults results;
  ReportedPaths reported(results, 1);
  int built = 0;
  const auto addAll = [&] {
    std::vector<std::uint64_t> hashes;
    for (const std::string& path : paths) hashes.push_back(reported.hashAhead(path));
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::string& path = paths[i];
      reported.addNew(path, hashes[i], [&]() -> SearchResult {
        ++built;
        return {path, "", "", ""};
      });
    }
  };
  addAll();
  addAll();  // every path is listed by now

  EXPECT_EQ(built, 5000);
  ASSERT_EQ(results.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(results[i].Path, paths[i]);
}

}  // namespace
}  // namespace lintrove
