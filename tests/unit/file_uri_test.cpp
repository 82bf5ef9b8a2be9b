#include "core/file_uri.h"

#include <gtest/gtest.h>

#include <string>

namespace lintrove {
namespace {

TEST(FileUri, EveryPathComesBackByteForByte) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"/", "file:///"},
      {"/h/a-b_c.~d/E9.txt", "file:///h/a-b_c.~d/E9.txt"},
      {"/h/odd #1 %20 ?&.txt", "file:///h/odd%20%231%20%2520%20%3F%26.txt"},
      {"/h/dup\xfe\xff", "file:///h/dup%FE%FF"},
      {"/h/caf\xc3\xa9\n", "file:///h/caf%C3%A9%0A"},
      {"/h/-rf:1:x", "file:///h/-rf%3A1%3Ax"},
  };
  for (const auto& [path, uri] : cases) {
    EXPECT_EQ(fileUriOf(path), uri);
    EXPECT_EQ(pathFromPage(uri), path) << uri;
  }
}

TEST(FileUri, PageTextThatIsNotAUriIsThePathItself) {
  for (const std::string text : {"/h/a.txt", "relative/file:///x", "", "file:/h/a.txt"}) {
    EXPECT_EQ(pathFromPage(text), text);
  }
}

TEST(FileUri, UrisThatNameNoLocalPathGiveNothing) {
  EXPECT_EQ(pathFromPage("file://localhost/h/a%20b"), "/h/a b");
  EXPECT_EQ(pathFromPage("file://%2fh/a"), "");
  for (const char* uri : {"file://server/share/a", "file://", "file:///h/%", "file:///h/%4",
                          "file:///h/%zz", "file:///h/nul%00x", "file:///h/a?b", "file:///h/a#b"}) {
    EXPECT_EQ(pathFromPage(uri), "") << uri;
  }
}

}  // namespace
}  // namespace lintrove
