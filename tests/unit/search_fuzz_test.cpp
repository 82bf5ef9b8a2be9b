// Searches a scratch folder of randomly named files and compares the answer
// with what the search tool itself reports, read here on its own: its
// NUL-separated listing for the name hits, its JSON output for the content
// hits. The names hold line feeds, bytes that are not UTF-8, ':' and a
// leading '-'; the seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/file_uri.h"
#include "core/path_rules.h"
#include "core/search.h"
#include "core/search_json.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

constexpr unsigned kSeed = 1807;
constexpr int kFiles = 90;
constexpr int kRounds = 30;

const std::vector<std::string> kNamePieces = {
    "a",    "B",        "conf",         "x", "1", ".", " ", "-", ":", "\n", "\xfe", "\xff",
    "\xc3", "\xc3\xa9", "\xe6\x97\xa5",
};
const std::vector<std::string> kLines = {
    "alpha", "Conf: x", "  key: a-b  ", "-x 1", "\tB:\xff:x\r", "caf\xc3\xa9 conf", "nothing",
};
const std::vector<std::string> kQueries = {"a", "conf", "CONF", "x", "1", "-",
                                           ":", "x-",   "a:",   "b", "."};

std::string asciiLower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::string_view trimAscii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string base64Decode(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) continue;  // '=' padding
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// rg --json writes a text as {"text": ...} when it is UTF-8, else as {"bytes": base64}.
std::string jsonData(const nlohmann::json& data) {
  return data.contains("text") ? data["text"].get<std::string>()
                               : base64Decode(data["bytes"].get<std::string>());
}

std::string randomName(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> piece(0, kNamePieces.size() - 1);
  std::string name = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "-" : "";
  for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i) {
    name += kNamePieces[piece(random)];
  }
  // Hidden names and "." or ".." are the walker's own business, not this test's.
  if (name.front() == '.') name.insert(0, "n");
  return name;
}

struct Expected {
  std::set<std::string> nameHits;
  std::map<std::string, std::string> contentHits;  // path -> snippet, name hits left out
};

Expected askTheToolItself(const std::string& tool, const std::string& folder,
                          const std::string& query) {
  Expected expected;
  const ChildRun listing =
      runChild(tool, {"--files", "--glob", "!**/node_modules", "--null", "--", folder});
  const std::string_view paths = listing.out.view();
  for (std::size_t start = 0, end; start < paths.size(); start = end + 1) {
    end = paths.find('\0', start);
    const std::string path(paths.substr(start, end - start));
    if (asciiLower(path.substr(path.rfind('/') + 1)).find(asciiLower(query)) != std::string::npos) {
      expected.nameHits.insert(path);
    }
  }
  const ChildRun matches =
      runChild(tool, {"--json", "--fixed-strings", "--regexp", query, "--glob", "!**/node_modules",
                      "--max-count", "1", "-i", "--", folder});
  const std::string_view lines = matches.out.view();
  for (std::size_t start = 0, end; start < lines.size(); start = end + 1) {
    end = lines.find('\n', start);
    const auto message = nlohmann::json::parse(lines.substr(start, end - start));
    if (message["type"] != "match") continue;
    const std::string path = jsonData(message["data"]["path"]);
    if (!expected.nameHits.contains(path)) {
      expected.contentHits.emplace(path, trimAscii(jsonData(message["data"]["lines"])));
    }
  }
  return expected;
}

TEST(SearchFuzz, AgreesWithTheToolsOwnOutput) {
  std::mt19937 random(kSeed);
  ScratchDir tree;
  const std::string folder = tree.path().string();
  std::vector<std::string> subfolders = {""};
  for (int i = 0; i < 4; ++i) subfolders.push_back(randomName(random) + "/");
  std::uniform_int_distribution<std::size_t> pickFolder(0, subfolders.size() - 1);
  std::uniform_int_distribution<std::size_t> pickLine(0, kLines.size() - 1);
  for (int i = 0; i < kFiles; ++i) {
    std::string content;
    for (int line = std::uniform_int_distribution<int>(0, 3)(random); line > 0; --line) {
      content += kLines[pickLine(random)] + "\n";
    }
    tree.write(subfolders[pickFolder(random)] + randomName(random), content);
  }

  SearchContext context;
  context.toolPath = LINTROVE_RG_PATH;
  context.scope.folders = {folder};
  context.runChild = runChild;
  context.log = [](std::string_view) {};
  std::uniform_int_distribution<std::size_t> pickQuery(0, kQueries.size() - 1);
  for (int round = 0; round < kRounds; ++round) {
    const std::string query = kQueries[pickQuery(random)];
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round) +
                 ", query \"" + query + "\"");
    const Expected expected = askTheToolItself(LINTROVE_RG_PATH, folder, query);
    const auto answer = Search(query, "", context, SIZE_MAX);
    ASSERT_TRUE(answer.has_value());
    const std::size_t total = expected.nameHits.size() + expected.contentHits.size();
    ASSERT_EQ(answer->count, total);
    ASSERT_EQ(answer->records.size(), total);

    // Name hits first, then the content hits of files not listed already; the
    // tool's own order varies from run to run, so each part is compared as a set.
    std::set<std::string> nameHits;
    std::map<std::string, std::string> contentHits;
    for (std::size_t i = 0; i < answer->records.size(); ++i) {
      const SearchResult& record = answer->records[i];
      EXPECT_EQ(std::string(record.Dir) + "/" + std::string(record.Name), record.Path);
      if (i < expected.nameHits.size()) {
        EXPECT_EQ(record.Snippet, "");
        nameHits.emplace(record.Path);
      } else {
        contentHits.emplace(record.Path, record.Snippet);
      }
    }
    EXPECT_EQ(nameHits, expected.nameHits);
    EXPECT_EQ(contentHits, expected.contentHits);

    // What the page receives leads back to the very same files.
    const auto records = nlohmann::json::parse(encodeSearchRecords(answer->records));
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string exact = records[i].value("uri", records[i]["path"].get<std::string>());
      EXPECT_EQ(pathFromPage(exact), answer->records[i].Path);
    }
  }
}

}  // namespace
}  // namespace lintrove
