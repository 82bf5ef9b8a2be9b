#include <gtest/gtest.h>

#include "core/page_tree.h"

namespace lintrove {
namespace {

TEST(PagePath, RootAndIndexPathsGetTheIndexDocument) {
  for (const char* path : {"", "/", "/index.html", "/deeper/index.html", "/a/b/index.html"}) {
    const auto request = classifyPagePath(path);
    ASSERT_TRUE(request) << path;
    EXPECT_TRUE(request->index) << path;
  }
}

TEST(PagePath, OtherPathsNameAFileBelowTheRootOrNothing) {
  const auto file = classifyPagePath("/assets/index.js");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->index);
  EXPECT_EQ(file->relative, "assets/index.js");

  for (const char* path : {"/../secret", "/assets/../index.js", "/./index.js", "/assets//x.js",
                           "/assets/", "relative.js"}) {
    EXPECT_FALSE(classifyPagePath(path)) << path;
  }
  EXPECT_FALSE(classifyPagePath(std::string_view("/a\0b", 4)));
}

TEST(PagePath, FileIconsAreAskedForByTheFilesName) {
  for (const char* name :
       {"report.md", "archive.tar.gz", "index.html", "..", "caf\xc3\xa9 #1?.txt"}) {
    const auto request = classifyPagePath(std::string("/file-icon/") + name);
    ASSERT_TRUE(request) << name;
    EXPECT_EQ(request->iconFor, name);
    EXPECT_FALSE(request->index);
  }
  for (const char* path : {"/file-icon/", "/file-icon/a/b.txt", "/file-icon"}) {
    EXPECT_NE(classifyPagePath(path).value_or(PageFileRequest{}).iconFor.has_value(), true) << path;
  }
}

TEST(ContentType, FitsTheFileKind) {
  EXPECT_EQ(contentTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("assets/index.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("assets/index.css"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("assets/font.woff2"), "font/woff2");
  EXPECT_EQ(contentTypeFor("assets/icon.svg"), "image/svg+xml");
  EXPECT_EQ(contentTypeFor("assets/data.bin"), "application/octet-stream");
  EXPECT_EQ(contentTypeFor("noextension"), "application/octet-stream");
}

}  // namespace
}  // namespace lintrove
