/*
 * Runs whole searches through Search and checks the hits, their order, their snippets and the log.
 * A search has a name pass and then a content pass; a path found by both is reported once, as a
 * name hit, and name hits come first. One fixture runs the real tool on files in a scratch folder.
 * The other puts a script in its place that plays back output, exit status and hanging from files
 * the test writes. Both collect log lines in a vector, from which the tests read how each pass
 * went.
 */
#include "core/search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

#include "core/log_lines.h"
#include "core/search_json.h"
#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::readWholeFile;
using testing::ScratchDir;
namespace fs = std::filesystem;

// A context that runs the real search tool of this build.
SearchContext contextWithRealTool(std::vector<std::string>* logLines) {
  SearchContext context;
  context.toolPath = LINTROVE_RG_PATH;
  context.runChild = runChild;
  // The context keeps only the pointer, so the vector must outlive every search made with it.
  context.log = [logLines](std::string_view line) { logLines->emplace_back(line); };
  return context;
}

// Lets a test compare hits regardless of their order. emplace keeps the first entry of a repeated
// path, so a duplicate would go unseen here; callers compare the number of hits as well.
std::map<std::string, std::string> snippetsByPath(const SearchResults& results) {
  std::map<std::string, std::string> byPath;
  for (const SearchResult& result : results) byPath.emplace(result.Path, result.Snippet);
  return byPath;
}

// An answer that was not stopped and holds no hit.
bool foundNothing(const std::optional<SearchAnswer>& answer) {
  // A stopped search has no answer at all and so does not count as having found nothing.
  return answer && answer->count == 0 && answer->records.empty();
}

bool containsLine(const std::vector<std::string>& lines, std::string_view wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Changes the working directory for one test and restores it afterwards.
class WorkingDirectory {
 public:
  // previous_ is initialised before the body runs, so it holds the folder from before the change.
  explicit WorkingDirectory(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// long.txt's line is longer than a snippet: it is cut after its first 120 characters.
const std::string kLongLineSnippet = "config " + std::string(113, 'z') + "\xE2\x80\xA6";

class SearchWithRealTool : public ::testing::Test {
 protected:
  // Each file serves a case: both-config.md matches by name and by text, axb-content.txt would
  // match "a.b" if the dot were a wildcard, and the files below node_modules match "config" but
  // must stay out of every answer.
  void SetUp() override {
    for (const auto& [path, content] : std::initializer_list<std::pair<const char*, std::string>>{
             {"config.txt", "nothing to see\n"},
             {"MyConfig.INI", "[section]\n"},
             {"both-config.md", "config inside too\n"},
             {"notes/setup.md", "line one\n   Set CONFIG = 1  \nconfig again\n"},
             {"long.txt", "config " + std::string(150, 'z') + "\n"},
             {"a:1:b.txt", "colon: marker here\n"},
             {"a.b.txt", "plain\n"},
             {"axb-content.txt", "we have axb here\n"},
             {"dash.txt", "use -v to see\n"},
             {"report (draft).txt", "draft\n"},
             {"node_modules/config.js", "config\n"},
             {"deep/x/node_modules/pkg/config-deep.txt", "config\n"},
         }) {
      tree.write(path, content);
    }
  }

  // Searches the whole tree with the real tool. Log lines add up over several calls in one test
  // unless the test clears them.
  std::optional<SearchAnswer> search(std::string_view query) {
    return Search(query, folder, contextWithRealTool(&logLines), SIZE_MAX);
  }

  ScratchDir tree;
  // Members are initialised in the order they are declared, so this must stay below tree.
  const std::string folder = tree.path().string();
  std::vector<std::string> logLines;
};

TEST_F(SearchWithRealTool, NameHitsThenContentHitsWithNoPathTwice) {
  const auto answer = search("CoNfig");
  ASSERT_TRUE(answer.has_value());
  const SearchResults& results = answer->records;

  // The three name hits have no snippet, even both-config.md, whose text matches too. setup.md
  // matches on two lines, but only the first is shown, without the spaces around it. The line in
  // long.txt has 157 characters, of which the snippet keeps "config " and 113 of the z's, 120 in
  // all.
  const std::map<std::string, std::string> expected = {
      {folder + "/config.txt", ""},
      {folder + "/MyConfig.INI", ""},
      {folder + "/both-config.md", ""},
      {folder + "/notes/setup.md", "Set CONFIG = 1"},
      {folder + "/long.txt", kLongLineSnippet},
  };
  EXPECT_EQ(snippetsByPath(results), expected);
  // The map would hide a path reported twice; the sizes would then differ.
  EXPECT_EQ(results.size(), expected.size());

  const auto firstContentHit = std::find_if(
      results.begin(), results.end(), [](const SearchResult& r) { return !r.Snippet.empty(); });
  // From the first hit with a snippet onwards each one must have a snippet, so no name hit follows
  // a content hit.
  EXPECT_TRUE(std::all_of(firstContentHit, results.end(),
                          [](const SearchResult& r) { return !r.Snippet.empty(); }));
  EXPECT_EQ(firstContentHit - results.begin(), 3);

  for (const SearchResult& result : results) {
    EXPECT_EQ(std::string(result.Dir) + "/" + std::string(result.Name), result.Path);
  }
  EXPECT_EQ(logLines.back(), logLine(kSearchDone, {"5"}));
}

// Every character of a word is literal, in names and in text alike; a quoted
// word may start with "-".
TEST_F(SearchWithRealTool, NamesAndTextAreMatchedLiterally) {
  // As a pattern, "a.b" would also match the "axb" in axb-content.txt.
  const auto dotted = search("a.b");
  ASSERT_TRUE(dotted.has_value());
  EXPECT_EQ(snippetsByPath(dotted->records),
            (std::map<std::string, std::string>{{folder + "/a.b.txt", ""}}));

  const auto paren = search("(");
  ASSERT_TRUE(paren.has_value());
  EXPECT_EQ(snippetsByPath(paren->records),
            (std::map<std::string, std::string>{{folder + "/report (draft).txt", ""}}));
  // Exit status 1 is how the tool says that no line matched; it is not a failure.
  EXPECT_TRUE(containsLine(logLines, logLine(kContentsRead, {"exit status 1", "0"})));

  // The quotes mark one word and are not part of what is searched for; without them in the tool's
  // arguments, "-v" must still not be taken for an option.
  const auto dash = search("\"-v\"");
  ASSERT_TRUE(dash.has_value());
  EXPECT_EQ(snippetsByPath(dash->records),
            (std::map<std::string, std::string>{{folder + "/dash.txt", "use -v to see"}}));
}

// Prose comes in long lines: the snippet is the text around the match, from
// the file itself where the match lies past the tool's preview of the line.
TEST_F(SearchWithRealTool, SnippetsShowTheWordsAroundTheMatch) {
  std::string prose;
  // The words take 3090 characters: 10 of 6, 90 of 7 and 300 of 8, spaces included. In middle.txt
  // "Budget" therefore starts 3094 characters into its line, far past the 512 columns the tool is
  // asked to show.
  for (int word = 0; word < 400; ++word) prose += "word" + std::to_string(word) + " ";
  tree.write("prose/early.txt", "A quarterly Budget review " + prose + "\n");
  tree.write("prose/middle.txt", "title\n" + prose + "the Budget review " + prose + "\n");
  const auto answer = search("budget");
  ASSERT_TRUE(answer.has_value());
  // A snippet ends at a whole word within 120 characters. The early one fills them exactly, up to
  // word14. The middle one has 115 up to word11, and word12 would make it 122. An ellipsis stands
  // only where text was cut off, so the early one has none in front.
  const std::map<std::string, std::string> expected = {
      {folder + "/prose/early.txt",
       "A quarterly Budget review word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 "
       "word10 word11 word12 word13 word14\xE2\x80\xA6"},
      {folder + "/prose/middle.txt",
       "\xE2\x80\xA6word397 word398 word399 the Budget review word0 word1 word2 word3 word4 word5 "
       "word6 word7 word8 word9 word10 word11\xE2\x80\xA6"},
  };
  EXPECT_EQ(snippetsByPath(answer->records), expected);
}

TEST_F(SearchWithRealTool, PathWithColonsStaysWhole) {
  // The tool also parts line number, column and offset with colons, so ":1:" in a name looks like
  // such a field. Only the NUL after the path tells where the path ends.
  const auto answer = search("marker");
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->count, 1u);
  EXPECT_EQ(answer->records.front().Path, folder + "/a:1:b.txt");
  EXPECT_EQ(answer->records.front().Name, "a:1:b.txt");
  EXPECT_EQ(answer->records.front().Dir, folder);
  EXPECT_EQ(answer->records.front().Snippet, "colon: marker here");
}

// A line feed in a name is part of the path: no record is cut in two, and no
// fragment without a '/' turns into a relative path.
TEST_F(SearchWithRealTool, NamesWithLineFeedsStayWhole) {
  tree.write("two\nconfig lines.txt", "plain\n");
  // Only the folder's name holds the query here, and names are matched by their last part, so this
  // file is found by its text. Cut at the line feed, its path would leave "config/inner.txt".
  tree.write("sub\nconfig/inner.txt", "has config\n");
  tree.write("x\ny.txt", "the config here\n");
  const auto answer = search("config");
  ASSERT_TRUE(answer.has_value());
  std::map<std::string, std::string> expected = {
      {folder + "/config.txt", ""},
      {folder + "/MyConfig.INI", ""},
      {folder + "/both-config.md", ""},
      {folder + "/notes/setup.md", "Set CONFIG = 1"},
      {folder + "/long.txt", kLongLineSnippet},
      {folder + "/two\nconfig lines.txt", ""},
      {folder + "/sub\nconfig/inner.txt", "has config"},
      {folder + "/x\ny.txt", "the config here"},
  };
  EXPECT_EQ(snippetsByPath(answer->records), expected);
  EXPECT_EQ(answer->count, expected.size());
  for (const SearchResult& result : answer->records) {
    EXPECT_EQ(std::string(result.Dir) + "/" + std::string(result.Name), result.Path);
  }
}

TEST_F(SearchWithRealTool, NothingMatchedAndBlankFindNothing) {
  EXPECT_TRUE(foundNothing(search("zzqx")));
  EXPECT_EQ(logLines.back(), logLine(kSearchDone, {"0"}));

  logLines.clear();
  // The query is a space, a tab, an ideographic space (U+3000) and a space, all of which count as
  // white space.
  const auto blank = search(" \t\xe3\x80\x80 ");
  EXPECT_TRUE(foundNothing(blank));
  // A blank query ends right after the call is logged: no pass runs, and not even the closing line
  // with the count is written. The log shows the tab and U+3000 as escapes.
  EXPECT_EQ(logLines, std::vector<std::string>{logLine(kSearchCalled, {R"(" \t\u3000 ")"})});
}

TEST_F(SearchWithRealTool, MissingFolderFindsNothingAndLogsTheToolsComplaint) {
  std::vector<std::string> lines;
  const std::string missing = folder + "/no-such-folder";
  EXPECT_TRUE(foundNothing(Search("config", missing, contextWithRealTool(&lines), SIZE_MAX)));
  // Guards the indexing below, which relies on the order of the log: the call, the call with its
  // folder, the name pass, its complaint, the content pass.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], logLine(kSearchCalledIn, {"\"config\"", "\"" + missing + "\""}));
  EXPECT_EQ(lines[2], logLine(kNamesListed, {"exit status 2", "0"}));
  // Only the start of the line is compared, because the rest is the tool's own wording.
  EXPECT_EQ(lines[3].rfind(logPrefix(kNamesComplaint), 0), 0u);
  EXPECT_NE(lines[3].find("no-such-folder"), std::string::npos);
  EXPECT_EQ(lines[4], logLine(kContentsRead, {"exit status 2", "0"}));
  // The tool ran: only the folder was missing.
  EXPECT_FALSE(Search("config", missing, contextWithRealTool(&lines), SIZE_MAX)->toolFailure);
}

TEST_F(SearchWithRealTool, HostileQueriesGiveANormalAnswer) {
  using namespace std::string_literals;
  // Gives the query "\x01" below exactly one hit, by name.
  tree.write("x\x01y.txt", "control\n");
  // Where the content pass could not run, the answer says so rather than
  // passing for "nothing matched".
  const std::tuple<std::string, std::size_t, bool> cases[] = {
      {std::string(4 * 1024 * 1024, 'c'), 0, true},  // too long to pass on: it cannot start
      {"con\0fig"s, 0, true},                        // NUL cannot be passed on either
      {"\x01"s, 1, false},                           // found by name
      {"\x1b[31m", 0, false},                        // no pattern: literal text
      {"[z-a]", 0, false},                           // literal text too
      {"config\n", 5, false},                        // a line feed parts words, as any white space
  };
  // The three parts are the query, the expected number of hits and whether the answer must report
  // a tool failure. "config\n" gives the same 5 hits as "config", since the line feed only ends
  // the word.
  for (const auto& [query, hits, failed] : cases) {
    logLines.clear();
    const auto answer = search(query);
    // An answer exists even when the content pass could not start; nullopt is kept for stopped
    // searches.
    ASSERT_TRUE(answer.has_value());
    // Only 20 characters are printed, or a failure would put 4 MiB of text into the output.
    EXPECT_EQ(answer->count, hits) << query.substr(0, 20);
    EXPECT_EQ(answer->toolFailure.has_value(), failed) << query.substr(0, 20);
    EXPECT_EQ(logLines.back(), logLine(kSearchDone, {std::to_string(hits)}));
  }
}

TEST(SearchPaths, OddBytesAndWhiteSpaceInPathsSurviveToJson) {
  ScratchDir dir;
  // Declared after dir and so destroyed before it: the process leaves the folder before the
  // scratch folder's own clean-up runs.
  WorkingDirectory inside(dir.path());
  // A folder named by one space is searched as given, relative to the working directory.
  dir.write(" /caf\xe9 config.txt", "nothing\n");
  // The white space at both ends is trimmed from the snippet, while the two bytes that are not
  // UTF-8 stay as they are.
  dir.write(" /data.txt", "\tcontent \xff\xfe config  \n");
  std::vector<std::string> lines;
  const auto answer = Search("config", " ", contextWithRealTool(&lines), SIZE_MAX);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->count, 2u);
  // The paths begin with the folder exactly as it was given, so they stay relative here. The name
  // hit comes before the content hit.
  EXPECT_EQ(answer->records.at(0).Path, " /caf\xe9 config.txt");
  EXPECT_EQ(answer->records.at(0).Name, "caf\xe9 config.txt");
  EXPECT_EQ(answer->records.at(0).Dir, " ");
  EXPECT_EQ(answer->records.at(1).Path, " /data.txt");
  EXPECT_EQ(answer->records.at(1).Snippet, "content \xff\xfe config");

  // Records keep the raw bytes, but JSON has to be UTF-8, so the encoder puts U+FFFD (ef bf bd) in
  // place of each invalid byte: one in the name, two in the snippet.
  const nlohmann::json parsed = nlohmann::json::parse(encodeSearchRecords(answer->records));
  EXPECT_EQ(parsed[0]["name"], "caf\xef\xbf\xbd config.txt");
  EXPECT_EQ(parsed[1]["snippet"], "content \xef\xbf\xbd\xef\xbf\xbd config");
}

// The tool replaced by a script that records how it was started and plays back
// output chosen by the test.
class SearchWithFakeTool : public ::testing::Test {
 protected:
  // Each test copies the script into a scratch folder of its own, so the output it plays and the
  // arguments it records cannot mix with those of another test.
  void SetUp() override {
    fs::create_directories(app.path() / "binary");
    fs::copy_file(fs::path(LINTROVE_TEST_FIXTURES) / "fake_rg.sh", toolDir() / "rg");
    context.toolPath = (toolDir() / "rg").string();
    context.runChild = runChild;
    // These folders need not exist. A missing folder is still passed on to the tool; only
    // something that exists and is no directory is left out beforehand.
    context.scope.folders = {"/h/Desktop", "/h/Documents", "/h/Downloads"};
    context.log = [this](std::string_view line) { logLines.emplace_back(line); };
  }

  fs::path toolDir() const { return app.path() / "binary"; }
  // Writes a file beside the script that steers one pass: "names." or "content." picks the pass,
  // and the ending picks its output (out), diagnostics (err), exit status (status) or endless run
  // (hang).
  void play(const std::string& file, const std::string& content) const {
    app.write("binary/" + file, content);
  }
  // Reads back what the script noted about its start: the arguments, one per line, or the input it
  // received.
  std::string recorded(const std::string& file) const {
    return readWholeFile((toolDir() / file).string());
  }

  ScratchDir app;
  SearchContext context;
  std::vector<std::string> logLines;
};

TEST_F(SearchWithFakeTool, StartsTheToolWithTheExactArgumentsAndEmptyInput) {
  // An empty folder stands for the folders of context.scope.
  EXPECT_TRUE(foundNothing(Search("\"-Query\"", "", context, SIZE_MAX)));
  // The name pass asks for a listing only: the query is not among the arguments, so names are
  // matched by the program itself. The "--" keeps a folder that starts with "-" from being read as
  // an option.
  EXPECT_EQ(
      recorded("names.args"),
      "--files\n--glob\n!**/node_modules\n--null\n--\n/h/Desktop\n/h/Documents\n/h/Downloads\n");
  // The query follows --regexp directly, so its leading "-" cannot turn it into an option. One
  // match per file is enough, as each path is reported once.
  EXPECT_EQ(recorded("content.args"),
            "--ignore-case\n--fixed-strings\n--regexp\n-Query\n--no-heading\n--line-number\n"
            "--column\n--byte-offset\n--max-count\n1\n--max-columns\n512\n--max-columns-preview\n"
            "--null\n--glob\n!**/node_modules\n--\n"
            "/h/Desktop\n/h/Documents\n/h/Downloads\n");
  EXPECT_EQ(recorded("names.stdin"), "");
  EXPECT_EQ(recorded("content.stdin"), "");

  // The whole log is compared, so an extra line, such as a complaint without any diagnostics,
  // would fail the test. "<nil>" stands for a pass that ended without an error.
  const std::vector<std::string> expectedLog = {
      logLine(kSearchCalled, {R"("\"-Query\"")"}),
      logLine(kSearchCalledIn, {R"("\"-Query\"")", "\"\""}),
      logLine(kNamesListed, {"<nil>", "0"}),
      logLine(kContentsRead, {"<nil>", "0"}),
      logLine(kSearchDone, {"0"}),
  };
  EXPECT_EQ(logLines, expectedLog);
}

TEST_F(SearchWithFakeTool, DiagnosticsNeverBecomeHits) {
  using namespace std::string_literals;
  play("names.out", "/h/config.txt\0/h/other.txt\0"s);
  play("names.err", "rg: /h/config-denied: Permission denied (os error 13)\n");
  play("names.status", "2");
  // Only the first three colons part the fields; the one after "config" belongs to the text and
  // must reach the snippet.
  play("content.out", "/h/other.txt\0"s + "3:5:0:the config: here\n");
  play("content.err", "rg: /h/x:1: config error\n");
  play("content.status", "2");

  // Both passes end with status 2, yet the hits they printed still count. The diagnostics hold the
  // query and look like paths, but come from the error output and must not become records.
  const auto answer = Search("config", "/h", context, SIZE_MAX);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->count, 2u);
  EXPECT_EQ(answer->records.at(0).Path, "/h/config.txt");
  EXPECT_EQ(answer->records.at(0).Snippet, "");
  EXPECT_EQ(answer->records.at(1).Path, "/h/other.txt");
  EXPECT_EQ(answer->records.at(1).Snippet, "the config: here");

  // The number is the size of the output in bytes: 14 for the first path and 13 for the second,
  // each with its NUL.
  EXPECT_TRUE(containsLine(logLines, logLine(kNamesListed, {"exit status 2", "27"})));
  EXPECT_TRUE(containsLine(
      logLines,
      logLine(kNamesComplaint, {"rg: /h/config-denied: Permission denied (os error 13)"})));
  // Here it is 13 bytes for the path with its NUL and 23 for the rest of the line.
  EXPECT_TRUE(containsLine(logLines, logLine(kContentsRead, {"exit status 2", "36"})));
}

// The log gets the tool's complaints, never the listing, and at most 4 KiB of them.
TEST_F(SearchWithFakeTool, FailedNamePassLogsClippedDiagnosticsOnly) {
  using namespace std::string_literals;
  play("names.out", "/h/listed-config.txt\0"s);
  // Of these 10000 bytes the log keeps 4096 and then states the full size.
  play("names.err", std::string(10000, 'e'));
  play("names.status", "2");
  const auto answer = Search("config", "/h", context, SIZE_MAX);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->records.front().Path, "/h/listed-config.txt");
  EXPECT_TRUE(containsLine(
      logLines, logLine(kNamesComplaint, {std::string(4096, 'e') + "... (10000 bytes)"})));
}

TEST_F(SearchWithFakeTool, FindsTheFirstMatchingLineOncePerFile) {
  using namespace std::string_literals;
  play("names.out", "/h/config.txt\0"s);
  play("content.out", "/h/config.txt\0"s + "1:1:0:config\n" +  //
                          "/h/b.txt\0"s + "2:3:7:  config one\n" + "/h/b.txt\0"s +
                          "9:1:40:config two\n" + "garbage line\n" + "/h/nonumber.txt\0"s + "\n");
  const auto answer = Search("config", "/h", context, SIZE_MAX);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->count, 2u);
  EXPECT_EQ(answer->records.at(0).Snippet, "");
  EXPECT_EQ(answer->records.at(1).Path, "/h/b.txt");
  EXPECT_EQ(answer->records.at(1).Snippet, "config one");
}

TEST_F(SearchWithFakeTool, ToolThatCannotStartLeavesAnEmptyAnswerThatSaysSo) {
  // The folder "elsewhere" does not exist, so neither pass can start the tool.
  context.toolPath = (app.path() / "elsewhere/rg").string();
  const auto answer = Search("config", "/h", context, SIZE_MAX);
  // The failure is reported inside an answer, which tells it apart both from a stopped search and
  // from one that matched nothing.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->count, 0u);
  const std::string complaint = "spawn " + context.toolPath + ": No such file or directory";
  EXPECT_EQ(answer->toolFailure, complaint);
  EXPECT_TRUE(containsLine(logLines, logLine(kNamesListed, {complaint, "0"})));
  EXPECT_TRUE(containsLine(logLines, logLine(kContentsRead, {complaint, "0"})));
  EXPECT_TRUE(containsLine(logLines, logLine(kSearchToolFailed, {complaint})));
}

TEST_F(SearchWithFakeTool, StopEndsTheRunningPassAndDropsTheAnswer) {
  play("names.out", "/h/config.txt\n");
  // Keeps the name pass from ending by itself, so only the stop can end it.
  play("names.hang", "");
  std::stop_source stop;
  // Search blocks this thread, so the stop has to come from another one while the pass is running.
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  EXPECT_EQ(Search("config", "/h", context, SIZE_MAX, stop.get_token()), std::nullopt);
  // A thread must be joined before it is destroyed, or the program is terminated.
  stopper.join();
  EXPECT_TRUE(containsLine(logLines, logLine(kNamesListed, {"stopped", "0"})));
  EXPECT_EQ(logLines.back(), logLine(kSearchStopped, {"\"config\""}));
  EXPECT_FALSE(fs::exists(toolDir() / "content.args"));  // the content pass never started
}

TEST_F(SearchWithFakeTool, FolderThatIsNoDirectoryIsNeverSearched) {
  // Reading a FIFO without a writer would block, and /dev/zero has no end, so such paths must be
  // turned down before the tool starts.
  ASSERT_EQ(::mkfifo((app.path() / "fifo").c_str(), 0600), 0);
  app.write("file.txt", "config\n");
  for (const std::string& folder :
       std::vector<std::string>{app / "fifo", "/dev/zero", app / "file.txt"}) {
    logLines.clear();
    EXPECT_TRUE(foundNothing(Search("config", folder, context, SIZE_MAX))) << folder;
    EXPECT_TRUE(containsLine(logLines, logLine(kSearchFolderNotDirectory, {"\"" + folder + "\""})));
    EXPECT_EQ(logLines.back(), logLine(kSearchDone, {"0"}));
    // The script records its arguments whenever it runs, so the missing file shows that it was not
    // started.
    EXPECT_FALSE(fs::exists(toolDir() / "names.args")) << folder;
  }
  // Among the default folders it is left out, and the others are searched.
  context.scope.folders = {app / "fifo", "/h/Documents"};
  Search("config", "", context, SIZE_MAX);
  EXPECT_EQ(recorded("names.args"),
            "--files\n--glob\n!**/node_modules\n--null\n--\n/h/Documents\n");
}

// Where the index can answer, its name hits stand in for the tool's listing;
// where it cannot, the tool lists the names as if there were no index.
TEST_F(SearchWithFakeTool, NamePassComesFromTheIndexOnlyWhenItAnswers) {
  using namespace std::string_literals;
  play("names.out", "/h/listed-config.txt\0/h/other.txt\0"s);
  play("content.out",
       "/h/indexed-config.txt\0"s + "1:1:0:config\n" + "/h/b.txt\0"s + "2:1:9:config\n");
  // One run with an index that answers and one with an index that declines, over the same played
  // output.
  struct Case {
    bool indexAnswers;
    std::vector<std::string> paths;  // in order
    std::string namePassLine;
  };
  // Found by content only, a name that holds the query comes after the name
  // hits, ranked with the other content hits (here the shorter name first).
  const std::vector<Case> cases = {
      {true, {"/h/indexed-config.txt", "/h/b.txt"}, logLine(kNamesFromIndex, {"1"})},
      {false,
       {"/h/listed-config.txt", "/h/b.txt", "/h/indexed-config.txt"},
       logLine(kNamesListed, {"<nil>", "34"})},
  };
  for (const Case& c : cases) {
    // Left over from an earlier run, this file would make it look as if the tool had listed names
    // in this one.
    fs::remove(toolDir() / "names.args");
    logLines.clear();
    std::vector<std::string> askedFolders;
    std::string askedQuery;
    // Stands in for the index: it adds its hits to those given and returns whether it could
    // answer, with a reason if not. It refers to variables of this round of the loop, so it is set
    // anew in each.
    context.indexedNames = [&](const SearchScope& scope, NameHits& hits, std::stop_token,
                               std::string& whyNot) {
      askedFolders = scope.folders;
      askedQuery = hits.scanWord();
      whyNot = "it is being built";
      if (c.indexAnswers) {
        hits.offer(
            "indexed-config.txt", "indexed-config.txt", 0, folderKeyOf("/h"),
            [] { return std::string_view("/h/indexed-config.txt"); },
            [] { return std::string_view("/h"); }, [] { return std::optional<std::int64_t>(); });
      }
      return c.indexAnswers;
    };
    const auto answer = Search("ConFig", "", context, SIZE_MAX);
    ASSERT_TRUE(answer.has_value());
    std::vector<std::string> paths;
    for (const SearchResult& result : answer->records) paths.emplace_back(result.Path);
    EXPECT_EQ(paths, c.paths) << c.indexAnswers;
    // The content pass finds indexed-config.txt too, but its snippet must not be added to the name
    // hit.
    EXPECT_EQ(answer->records.front().Snippet, "") << "a name hit stays a name hit";
    EXPECT_EQ(askedFolders, context.scope.folders);
    // The index is given the query in lower case, although "ConFig" was typed.
    EXPECT_EQ(askedQuery, "config");
    // The tool lists names exactly when the index declined. Its 34 bytes are 21 and 13 for the two
    // played paths with their NULs.
    EXPECT_EQ(fs::exists(toolDir() / "names.args"), !c.indexAnswers);
    EXPECT_TRUE(containsLine(logLines, c.namePassLine)) << c.indexAnswers;
    EXPECT_EQ(logLines.back(), logLine(kSearchDone, {std::to_string(c.paths.size())}));
  }
}

// The name hits are handed on while the content pass still runs: here it
// never ends, and the search is stopped once they have been heard of.
TEST_F(SearchWithFakeTool, NameHitsAreHeardOfBeforeTheContentPassEnds) {
  using namespace std::string_literals;
  play("names.out", "/h/a-config.txt\0/h/other.txt\0/h/b-config.txt\0"s);
  // With a content pass that does not end, the stop requested in the callback is the only way out.
  // If name hits were handed on after that pass, this search would not return.
  play("content.hang", "");
  std::stop_source stop;
  std::vector<std::string> heard;
  std::size_t heardCount = 0;
  const auto answer = Search("config", "/h", context, SIZE_MAX, stop.get_token(),
                             [&](const SearchAnswer& nameHits) {
                               // The paths are copied out because the answer handed to the
                               // callback is not kept after the call.
                               for (const SearchResult& hit : nameHits.records)
                                 heard.emplace_back(hit.Path);
                               heardCount = nameHits.count;
                               stop.request_stop();
                             });
  // Name hits already handed on do not turn a stopped search into an answer.
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_EQ(heard, (std::vector<std::string>{"/h/a-config.txt", "/h/b-config.txt"}));
  EXPECT_EQ(heardCount, 2u);
  EXPECT_EQ(logLines.back(), logLine(kSearchStopped, {"\"config\""}));

  // No name hit: nothing to hear of; the answer is the content pass's.
  fs::remove(toolDir() / "content.hang");
  // No name in the listing, which is still the one played above, holds "zz", so only the content
  // pass finds something.
  play("content.out", "/h/other.txt\0"s + "1:1:0:zz\n");
  bool called = false;
  // An empty stop token cannot request a stop, so this search runs to its end.
  const auto other =
      Search("zz", "/h", context, SIZE_MAX, {}, [&](const SearchAnswer&) { called = true; });
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->count, 1u);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace lintrove
