#include "platform/home.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "core/path_rules.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

// `env -u HOME USER=bob`: the home is the password database's, for every
// default folder alike, never one folder from there and others from USER.
TEST(Home, WithoutHomeEveryDefaultFolderIsBelowThePasswordDatabasesHome) {
  testing::ScratchDir config;  // no user-dirs.dirs: every folder takes its English name
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::unsetenv("HOME");
  ::setenv("USER", "bob", 1);
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const std::string home = cleanPath(entry->pw_dir);

  EXPECT_EQ(homeFolder(), home);
  EXPECT_EQ(
      defaultSearchFolders(),
      (std::vector<std::string>{home + "/Desktop", home + "/Documents", home + "/Downloads"}));
}

}  // namespace
}  // namespace lintrove
