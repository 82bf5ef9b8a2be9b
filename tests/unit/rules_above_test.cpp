#include "core/rules_above.h"

#include <gtest/gtest.h>

#include <map>

namespace lintrove {
namespace {

TEST(RulesAbove, NamesTheRuleFilesOfEveryFolderAbove) {
  EXPECT_EQ(ruleFilesAbove("/home/u"),
            (std::vector<std::string>{"/home/.gitignore", "/home/.ignore", "/home/.rgignore",
                                      "/home/.git", "/home/.git/info/exclude", "/.gitignore",
                                      "/.ignore", "/.rgignore", "/.git", "/.git/info/exclude"}));
  EXPECT_EQ(ruleFilesAbove("/"), std::vector<std::string>{});
}

TEST(RulesAbove, ReadsTheExcludesFilesThatGitSettingsName) {
  const struct {
    std::string_view text;
    std::vector<std::string> named;
  } cases[] = {
      {"[core]\n\texcludesFile = ~/.excludes\n", {"/h/.excludes"}},
      {"[core]\nexcludesfile=\"/with space/x\"\r\n", {"/with space/x"}},
      {"EXCLUDESFILE = /a\n[other]\n  excludesfile = /b", {"/a", "/b"}},
      {"# excludesfile = /commented\nexcludesfiles = /other\nexcludesfile =\n", {}},
  };
  for (const auto& [text, named] : cases) EXPECT_EQ(excludesFilesNamed(text, "/h"), named) << text;
}

TEST(RulesAbove, TheUsersRuleFilesFollowTheEnvironment) {
  const std::map<std::string, std::string> files = {
      {"/h/.gitconfig", "[core]\n excludesfile = ~/global-ignore\n"},
      {"/env/global", "[core]\n excludesfile = /elsewhere\n"}};
  const auto readText = [&](const std::string& path) -> std::optional<std::string> {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(userRuleFiles({"/h", "", "", "", ""}, readText),
            (std::vector<std::string>{"/h/.gitconfig", "/h/.config/git/config", "/etc/gitconfig",
                                      "/h/.config/git/ignore", "/h/global-ignore"}));
  EXPECT_EQ(
      userRuleFiles({"/h", "/xdg", "/env/global", "", "/rg.conf"}, readText),
      (std::vector<std::string>{"/h/.gitconfig", "/xdg/git/config", "/etc/gitconfig", "/env/global",
                                "/xdg/git/ignore", "/h/global-ignore", "/elsewhere", "/rg.conf"}));
}

}  // namespace
}  // namespace lintrove
