#include "platform/file_type_icon.h"

#include <gtest/gtest.h>

namespace lintrove {
namespace {

using Names = std::vector<std::string>;

// The kinds the desktop's shared MIME database gives these names, and the
// pictures that stand for them: the type's own, then its group's.
TEST(FileTypeIcon, TheNameGivesTheKindAndTheKindItsPictures) {
  const struct {
    const char* name;
    const char* contentType;
    Names iconNames;
  } cases[] = {
      {"notes.md", "text/markdown", {"text-markdown", "text-x-generic"}},
      {"letter.odt",
       "application/vnd.oasis.opendocument.text",
       {"application-vnd.oasis.opendocument.text", "x-office-document"}},
      {"sheet.ods",
       "application/vnd.oasis.opendocument.spreadsheet",
       {"application-vnd.oasis.opendocument.spreadsheet", "x-office-spreadsheet"}},
      {"backup.tar.gz",
       "application/x-compressed-tar",
       {"application-x-compressed-tar", "package-x-generic"}},
      {"run.sh", "application/x-shellscript", {"application-x-shellscript", "text-x-script"}},
      {"main.cpp", "text/x-c++src", {"text-x-c++src", "text-x-generic"}},
      {"README.TXT", "text/plain", {"text-plain", "text-x-generic"}},
      // A name that says nothing gets the generic picture of a file.
      {"no-such-kind.qqzz",
       "application/octet-stream",
       {"application-octet-stream", "application-x-generic"}},
  };
  for (const auto& [name, contentType, iconNames] : cases) {
    EXPECT_EQ(contentTypeOfName(name), contentType) << name;
    EXPECT_EQ(fileTypeIconNames(contentTypeOfName(name)), iconNames) << name;
  }
}

}  // namespace
}  // namespace lintrove
