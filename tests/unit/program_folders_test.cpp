#include "core/program_folders.h"

#include <gtest/gtest.h>

#include <array>

namespace lintrove {
namespace {

constexpr std::array<std::string_view, 3> kStandard = {"/usr/local/bin", "/usr/bin", "/bin"};

TEST(ProgramFolders, KeepsWhatWasGivenAndAppendsWhatIsMissing) {
  const struct {
    const char* inherited;
    const char* expected;
  } cases[] = {
      {"", "/usr/local/bin:/usr/bin:/bin"},
      {"/home/u/.local/bin:/usr/bin", "/home/u/.local/bin:/usr/bin:/usr/local/bin:/bin"},
      {"/bin/:/usr/bin:/usr/local/bin", "/bin/:/usr/bin:/usr/local/bin"},
      {"/usr/bin/local:/opt/bin", "/usr/bin/local:/opt/bin:/usr/local/bin:/usr/bin:/bin"},
      // An empty element (the working directory) stays where the user put it.
      {":/usr/bin", ":/usr/bin:/usr/local/bin:/bin"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withStandardFolders(c.inherited, kStandard), c.expected) << c.inherited;
  }
}

}  // namespace
}  // namespace lintrove
