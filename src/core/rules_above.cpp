#include "core/rules_above.h"

#include <algorithm>
#include <array>

#include "core/path_rules.h"

namespace lintrove {
namespace {

constexpr std::array<std::string_view, 3> kIgnoreFiles = {".gitignore", ".ignore", ".rgignore"};

std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b;
         });
}

}  // namespace

std::vector<std::string> repositoryRuleFiles(std::string_view folder) {
  // ".git" is a folder, or for a work tree or a submodule a file naming one.
  return {joinPath({folder, ".git"}), joinPath({folder, ".git", "info", "exclude"})};
}

std::vector<std::string> ruleFilesAbove(std::string_view root) {
  std::vector<std::string> files;
  std::string folder(withoutTrailingSlash(root));
  while (folder != "/") {
    folder = directoryOf(folder);
    for (const std::string_view name : kIgnoreFiles) files.push_back(joinPath({folder, name}));
    for (std::string& file : repositoryRuleFiles(folder)) files.push_back(std::move(file));
  }
  return files;
}

std::vector<std::string> excludesFilesNamed(std::string_view text, std::string_view home) {
  std::vector<std::string> files;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!equalsIgnoringCase(trimmed(line.substr(0, equals)), "excludesfile")) continue;
    std::string_view value = trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = trimmed(value.substr(1, value.size() - 2));
    }
    if (value.empty()) continue;
    files.push_back(value.starts_with("~/") ? joinPath({home, value.substr(2)})
                                            : std::string(value));
  }
  return files;
}

std::vector<std::string> userRuleFiles(
    const ToolEnvironment& environment,
    const std::function<std::optional<std::string>(const std::string&)>& readText) {
  const std::string configHome = environment.xdgConfigHome.empty()
                                     ? joinPath({environment.home, ".config"})
                                     : environment.xdgConfigHome;
  // Every place that one version of the tool or another reads git's settings
  // from: a file too many costs a look, one too few a stale index.
  std::vector<std::string> settings = {joinPath({environment.home, ".gitconfig"}),
                                       joinPath({configHome, "git", "config"}), "/etc/gitconfig"};
  for (const std::string& named : {environment.gitConfigGlobal, environment.gitConfigSystem}) {
    if (!named.empty()) settings.push_back(named);
  }
  std::vector<std::string> files = settings;
  files.push_back(joinPath({configHome, "git", "ignore"}));
  for (const std::string& file : settings) {
    if (const std::optional<std::string> text = readText(file)) {
      for (std::string& excludes : excludesFilesNamed(*text, environment.home)) {
        files.push_back(std::move(excludes));
      }
    }
  }
  if (!environment.ripgrepConfig.empty()) files.push_back(environment.ripgrepConfig);
  return files;
}

}  // namespace lintrove
