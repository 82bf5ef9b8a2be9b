// The indexed content pass against the search tool's own pass over the same
// folder: for every query of a table, the records must be equal byte for
// byte, on a tree of files made to catch the ways they could differ.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/content_build.h"
#include "core/content_confirm.h"
#include "core/content_index.h"
#include "core/trigram_query.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

std::vector<std::string> contentPassArguments(const std::string& pattern, bool literal,
                                              const std::vector<std::string>& paths) {
  std::vector<std::string> arguments = {
      "--regexp",      pattern,         "--glob",      "!**/node_modules",
      "--no-heading",  "--line-number", "--max-count", "1",
      "--max-columns", "120",           "-i",          "--null"};
  if (literal) arguments.push_back("--fixed-strings");
  arguments.push_back("--");
  arguments.insert(arguments.end(), paths.begin(), paths.end());
  return arguments;
}

// The records of a pass: one per line of output, each the path, a NUL and the rest.
std::multiset<std::string> recordsOf(std::string_view output) {
  std::multiset<std::string> records;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t nul = output.find('\0', at);
    std::size_t end = output.find('\n', nul == std::string_view::npos ? at : nul);
    if (end == std::string_view::npos) end = output.size();
    records.emplace(output.substr(at, end - at));
    at = end + 1;
  }
  return records;
}

// The tool's listing, which the name index holds, as the candidates' source.
class Listing : public ListedFiles {
 public:
  explicit Listing(std::vector<std::string> files) : files_(std::move(files)) {}
  void appendBelow(std::string_view path, std::vector<std::string>& out) const override {
    for (const std::string& file : files_) {
      if (file == path || file.starts_with(std::string(path) + "/")) out.push_back(file);
    }
  }
  void appendIn(std::string_view folder, std::vector<std::string>& out) const override {
    const std::string prefix = std::string(folder) + "/";
    for (const std::string& file : files_) {
      if (file.starts_with(prefix) && file.find('/', prefix.size()) == std::string::npos) {
        out.push_back(file);
      }
    }
  }

 private:
  std::vector<std::string> files_;
};

class ContentDifferential : public ::testing::Test {
 protected:
  void SetUp() override {
    // Past the tool's first buffer of 64 KiB, in short lines: a line longer
    // than its buffer makes the buffer grow for the files read after it,
    // whose NULs past 64 KiB the tool then sees sooner or later depending on
    // which of its threads read what before (its own pass gives differing
    // records from run to run there).
    std::string filler;
    for (int line = 0; line < 700; ++line) filler += std::string(99, 'f') + "\n";
    const std::string nul(1, '\0');
    const std::pair<std::string, std::string> files[] = {
        {"plain.txt", "the config file\nsecond line\n"},
        {"UPPER.TXT", "CONFIG IN CAPITALS\n"},
        {"crlf.txt", "config with crlf\r\nnext\r\n"},
        {"cr-only.txt", "a\rconfig\rb"},
        {"no-final-newline.txt", "ends with config"},
        {"empty.txt", ""},
        {"long-line.txt", std::string(300, 'x') + " config " + std::string(300, 'y') + "\n"},
        {"latin1.txt", "caf\xe9 config na\xefve\n"},
        {"broken-utf8.txt", "\xc3\xc3\xa9t\xc3\xa9 \xff\xfe zzqx\n"},
        {"greek.txt",
         "\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91 and \xcf\x83\xce\xbf\xcf\x86\xce\xaf"
         "\xce\xb1 and \xcf\x83\xce\xbf\xcf\x86\xcf\x82\n"},
        {"turkish.txt", "\xc4\xb0stanbul and \xc4\xb1\x73tanbul\n"},
        {"german.txt",
         "Stra\xc3\x9f"
         "e and STRA\xe1\xba\x9e"
         "E and strasse\n"},
        {"kelvin.txt",
         "300 \xe2\x84\xaa"
         "elvin\n\xc5\xbftop sign\n"},
        {"utf8-bom.txt",
         "\xef\xbb\xbf"
         "config after a bom\n"},
        {"utf16le.txt",
         std::string("\xff\xfe", 2) + std::string("c\0o\0n\0f\0i\0g\0 \0\xa3\x03\n\0", 18)},
        {"utf16be.txt", std::string("\xfe\xff", 2) + std::string("\0C\0O\0N\0F\0I\0G\0\n", 14)},
        {"utf16-bad.txt", std::string("\xff\xfe", 2) + std::string("a\0\x00\xd8"
                                                                   "c\0o\0n\0f\0i\0g\0",
                                                                   16)},
        {"utf16-nul.txt",
         std::string("\xff\xfe", 2) + std::string("c\0o\0n\0f\0i\0g\0\0\0x\0\n\0", 18)},
        {"bin-early.dat",
         "\x7f"
         "ELF" +
             nul + "config inside binary\n"},
        {"bin-same-buffer.dat", "config before\nthe nul" + nul + "config after\n"},
        {"bin-late.dat", "config first\n" + filler + nul + "tail config\n"},
        {"bin-match-late.dat", filler + "config in the middle\n" + filler + nul + "\n"},
        {"large.txt", filler + filler + filler + "config in a large file\n"},
        {"large-binary.dat", nul + filler + filler + filler + "config\n"},
        {"odd name with spaces.txt", "config spaced\n"},
        {"name\nwith newline.txt", "config newline name\n"},
        {"-dash.txt", "config dash\n"},
        {"colon:1:name.txt", "config colon\n"},
        {"caf\xc3\xa9 \xe2\x82\xac.txt", "config unicode name\n"},
        {"bad-\xff-name.txt", "config bad name\n"},
        {"deep/a/b/c/d.txt", "deep config here\nfoo and bar\n"},
        {"regex.txt", "colour color colr a.b axb foo(bar) budget[ hello world\n"},
        {"node_modules/skip.txt", "config in node_modules\n"},
        {"sub/node_modules/skip.txt", "config deeper\n"},
        {".hidden.txt", "config hidden\n"},
        {"repo/.git/HEAD", "ref: refs/heads/main\n"},
        {"repo/.gitignore", "ignored.txt\nbuild/\n"},
        {"repo/ignored.txt", "config ignored\n"},
        {"repo/build/out.txt", "config built\n"},
        {"repo/kept.txt", "config kept\n"},
        {"notrepo/.gitignore", "notignored.txt\n"},
        {"notrepo/notignored.txt", "config outside a repository\n"},
        {"dotignore/.ignore", "secret.txt\n"},
        {"dotignore/secret.txt", "config secret\n"},
        {"dotignore/open.txt", "config open\n"},
    };
    for (const auto& [name, content] : files) tree.write(name, content);
    ::symlink((tree / "plain.txt").c_str(), (tree / "link.txt").c_str());

    root = tree.path().string();
    const ChildRun listing =
        runChild(LINTROVE_RG_PATH, {"--files", "--glob", "!**/node_modules", "--null", "--", root});
    std::string_view out = listing.out.view();
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find('\0', at);
      paths.emplace_back(out.substr(at, end - at));
      at = end + 1;
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_GT(paths.size(), 30u);

    ContentBuild build;
    build.roots = {root};
    build.paths = paths;
    build.indexPath = cache / "content.idx";
    build.limits.largestFile = 200'000;
    const ContentBuildResult built = buildContentIndex(build, {});
    ASSERT_FALSE(built.failure) << *built.failure;
    std::string why;
    std::shared_ptr<const ContentIndexFile> base = ContentIndexFile::open(build.indexPath, why);
    ASSERT_TRUE(base) << why;
    index.reset(base);
  }

  struct Outcome {
    std::multiset<std::string> records;
    std::size_t candidates = 0;
  };

  Outcome indexed(const std::string& pattern, bool literal) {
    const TrigramQuery query = literal ? literalTrigrams(pattern) : regexTrigrams(pattern);
    auto found = index.candidates(query, {root}, Listing(paths), 10'000);
    if (!std::holds_alternative<ContentCandidates>(found)) {
      ADD_FAILURE() << pattern << ": " << std::get<std::string>(found);
      return {};
    }
    const ContentCandidates& candidates = std::get<ContentCandidates>(found);
    const ChildRun run = runOnCandidates(candidates, LINTROVE_RG_PATH,
                                         [&](const std::vector<std::string>& in) {
                                           return contentPassArguments(pattern, literal, in);
                                         },
                                         runChild, cache.path().string(), {});
    return {recordsOf(run.out.view()), candidates.size()};
  }

  std::multiset<std::string> walked(const std::string& pattern, bool literal) {
    const ChildRun run =
        runChild(LINTROVE_RG_PATH, contentPassArguments(pattern, literal, {root}), {});
    return recordsOf(run.out.view());
  }

  ScratchDir tree;
  ScratchDir cache;
  std::string root;
  std::vector<std::string> paths;
  ContentIndex index;
};

TEST_F(ContentDifferential, RecordsEqualTheToolsOwnPass) {
  const std::pair<std::string, bool> queries[] = {
      {"config", true},
      {"CONFIG", true},
      {"config", false},
      {"Config In", true},
      {"with crlf", true},
      {"config\r", true},
      {"config before", true},
      {"config after", true},
      {"config first", true},
      {"tail config", true},
      {"in the middle", true},
      {"inside binary", true},
      {"large file", true},
      {"zzqx", true},
      {"caf\xc3\xa9", true},
      {"caf\xe9 config", true},  // not UTF-8: the tool matches no such text
      {"\xc3\xa9t\xc3\xa9", true},
      {"\xce\xa3\xce\xbf\xcf\x86", true},          // Σοφ
      {"\xcf\x83\xce\xbf\xcf\x86\xcf\x82", true},  // σοφς
      {"\xc4\xb0stanbul", true},                   // İstanbul
      {"istanbul", true},
      {"\xc4\xb1stanbul", true},  // ıstanbul
      {"stra\xc3\x9f"
       "e",
       true},
      {"STRA\xe1\xba\x9e"
       "E",
       true},
      {"strasse", true},
      {"kelvin", true},
      {"stop sign", true},
      {"after a bom", true},
      {"config \xcf\x83", true},
      {"config", false},
      {"conf.g", false},
      {"col(ou)?r", false},
      {"colou?r", false},
      {"foo|bar", false},
      {"deep|kept", false},
      {"(?i)HELLO world", false},
      {"[Cc]onfig (in|first)", false},
      {"\\bconfig\\b", false},
      {"foo\\(bar\\)", false},
      {"foo(", true},
      {"budget[", true},
      {"budget[", false},  // refused by the tool: no records either way
      {"spaced|newline name|dash|colon|unicode name|bad name", false},
      {"outside a repository|config open|config kept", false},
      {"config ignored|config built|config secret|in node_modules|hidden", false},
  };
  std::size_t narrowed = 0;
  for (const auto& [pattern, literal] : queries) {
    const TrigramQuery query = literal ? literalTrigrams(pattern) : regexTrigrams(pattern);
    if (!query.narrows()) continue;
    const Outcome outcome = indexed(pattern, literal);
    EXPECT_EQ(outcome.records, walked(pattern, literal))
        << (literal ? "literal " : "regex ") << pattern;
    narrowed += outcome.candidates < paths.size();
  }
  EXPECT_GT(narrowed, 30u);
}

TEST_F(ContentDifferential, NarrowsToTheFilesThatCanMatch) {
  // zzqx: the one file that holds it, and the files no query can rule out:
  // the large one, unindexed, and the UTF-16 file that does not decode.
  const Outcome outcome = indexed("zzqx", true);
  EXPECT_EQ(outcome.records.size(), 1u);
  EXPECT_EQ(outcome.candidates, 3u);
}

}  // namespace
}  // namespace lintrove
