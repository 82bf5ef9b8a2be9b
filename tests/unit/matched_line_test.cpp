#include "core/matched_line.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "scratch_dir.h"

namespace lintrove {
namespace {

using testing::ScratchDir;

const std::string kEllipsis = "\xE2\x80\xA6";

class Snippets : public ::testing::Test {
 protected:
  std::string snippet(const std::string& path, const std::string& printed,
                      std::size_t matchLength) {
    const std::optional<MatchedLine> line = parseMatchedLine(printed);
    EXPECT_TRUE(line.has_value()) << printed;
    if (!line) return {};
    return std::string(contentSnippet(path, *line, matchLength, [this](std::string text) {
      return std::string_view(kept.emplace_back(std::move(text)));
    }));
  }

  // A line printed as the tool prints one longer than kMatchedLineBytes.
  static std::string preview(const std::string& line, const std::string& note = "1 more match") {
    return line.substr(0, kMatchedLineBytes) + " [... " + note + "]";
  }

  ScratchDir files;
  std::list<std::string> kept;
};

TEST_F(Snippets, ReadsTheNumbersAndKeepsTheTextWhole) {
  const std::optional<MatchedLine> line = parseMatchedLine("12:5:300:key: value: more");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->matchBegin, 4u);
  EXPECT_EQ(line->lineOffset, 300u);
  EXPECT_EQ(line->text, "key: value: more");
  EXPECT_TRUE(line->whole);

  for (const char* bad : {"", "12:x", "12:0:0:text", "12:5:text", "a:1:2:text", "12:5:3"}) {
    EXPECT_FALSE(parseMatchedLine(bad)) << bad;
  }
}

TEST_F(Snippets, AShortLineIsAViewOfItsTrimmedSelf) {
  const std::string printed = "3:9:40:\t\tlet x = budget;  ";
  const std::optional<MatchedLine> line = parseMatchedLine(printed);
  ASSERT_TRUE(line);
  const std::string_view shown = contentSnippet("/nowhere", *line, 6, [](std::string) {
    ADD_FAILURE() << "nothing to keep";
    return std::string_view();
  });
  EXPECT_EQ(shown, "let x = budget;");
  EXPECT_TRUE(shown.data() >= printed.data() && shown.data() < printed.data() + printed.size());
}

TEST_F(Snippets, APreviewIsCutAfterEvenWhereItEnds) {
  std::string line = "the budget " + std::string(600, 'x');
  const std::string shown = snippet("/nowhere", "1:5:0:" + preview(line), 6);
  EXPECT_TRUE(shown.starts_with("the budget")) << shown;
  EXPECT_TRUE(shown.ends_with(kEllipsis)) << shown;
  // The tool's note is never part of the text, even where the preview holds the same words.
  line = "budget [... 1 more match] " + std::string(600, 'y');
  EXPECT_EQ(parseMatchedLine("1:1:0:" + preview(line))->text, line.substr(0, kMatchedLineBytes));
}

TEST_F(Snippets, AMatchBeyondThePreviewIsReadFromTheFile) {
  const std::string before = "first line\n";
  std::string line;
  for (int word = 0; word < 200; ++word) line += "word" + std::to_string(word) + " ";
  line += "the BUDGET for next year " + std::string(700, 'z');
  files.write("long.txt", before + line + "\nlast line\n");
  const std::string printed = "2:" + std::to_string(line.find("BUDGET") + 1) + ":" +
                              std::to_string(before.size()) + ":" + preview(line);

  const std::string shown = snippet(files / "long.txt", printed, 6);
  EXPECT_TRUE(shown.starts_with(kEllipsis) && shown.ends_with(kEllipsis)) << shown;
  EXPECT_NE(shown.find("word199 the BUDGET for next year"), std::string::npos) << shown;

  // A file that no longer starts the line with the preview is not read: the preview's end stands.
  files.write("long.txt", "changed\n" + line + "\n");
  const std::string stale = snippet(files / "long.txt", printed, 6);
  EXPECT_EQ(stale.find("BUDGET"), std::string::npos);
  EXPECT_TRUE(stale.ends_with(kEllipsis));
  // Nor is a file that is gone.
  EXPECT_TRUE(snippet(files / "missing.txt", printed, 6).ends_with(kEllipsis));
}

TEST_F(Snippets, AMatchNearTheEndOfAHugeLineShowsTheLinesEnd) {
  const std::string line = std::string(5000, 'q') + " final budget";
  files.write("huge.txt", line);  // no line feed at the end of the file
  const std::string shown =
      snippet(files / "huge.txt",
              "1:" + std::to_string(line.find("budget") + 1) + ":0:" + preview(line), 6);
  EXPECT_TRUE(shown.starts_with(kEllipsis)) << shown;
  EXPECT_TRUE(shown.ends_with("final budget")) << shown;
}

}  // namespace
}  // namespace lintrove
