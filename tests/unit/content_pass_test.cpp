#include "core/content_pass.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/child_process.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

ContentTool realTool() {
  return {LINTROVE_RG_PATH, runChild, {}, [](std::string_view) {}};
}

using Hits = std::vector<std::pair<std::string, std::string>>;

// The files below `folder` that hold every term, each with the first line of
// the first term's walk.
Hits hitsOf(const std::vector<ContentTerm>& terms, const std::string& folder) {
  const ContentTool tool = realTool();
  const ChildRun first = tool.runChild(
      tool.toolPath,
      firstTermArguments(terms.front(), {"--no-heading", "--max-count", "1", "--null"}, {folder},
                         tool),
      {});
  const auto holding =
      holdingEvery(std::span(terms).subspan(1), hitPathsOf(first.out.view()), tool, {});
  Hits hits;
  std::string_view out = first.out.view();
  while (!out.empty()) {
    const std::size_t nul = out.find('\0');
    const std::size_t end = out.find('\n', nul);
    const std::string path(out.substr(0, nul));
    if (holding->contains(path)) {
      hits.emplace_back(path.substr(folder.size() + 1), out.substr(nul + 1, end - nul - 1));
    }
    out.remove_prefix(std::min(end + 1, out.size()));
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

TEST(ContentPass, EveryTermLiterallyOrAsAPattern) {
  testing::ScratchDir scratch;
  scratch.write("t/both.txt", "the budget\nthe REPORT\n");
  scratch.write("t/sub/also.txt", "report first\nthen Budget\n");
  scratch.write("t/budget-only.txt", "budget\n");
  scratch.write("t/report-only.txt", "report\n");
  scratch.write("t/code.c", "call foo(bar); a.b = *.pdf;\n");
  scratch.write("t/axb.txt", "axb fooXbar\n");
  const std::string folder = scratch / "t";
  struct Case {
    std::vector<ContentTerm> terms;
    Hits hits;
  };
  const Case cases[] = {
      {{{"budget"}, {"report"}}, {{"both.txt", "the budget"}, {"sub/also.txt", "then Budget"}}},
      {{{"report"}, {"budget"}}, {{"both.txt", "the REPORT"}, {"sub/also.txt", "report first"}}},
      {{{"budget"}, {"report"}, {"then"}}, {{"sub/also.txt", "then Budget"}}},
      {{{"foo("}}, {{"code.c", "call foo(bar); a.b = *.pdf;"}}},
      {{{"a.b"}}, {{"code.c", "call foo(bar); a.b = *.pdf;"}}},
      {{{"*.pdf"}, {"foo("}}, {{"code.c", "call foo(bar); a.b = *.pdf;"}}},
      {{{"foo.bar", false}},
       {{"axb.txt", "axb fooXbar"}, {"code.c", "call foo(bar); a.b = *.pdf;"}}},
      {{{"axb"}, {"^call", false}}, {}},
      {{{"nowhere"}, {"budget"}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hitsOf(c.terms, folder), c.hits) << c.terms.front().text;
  }
}

// A binary file ends, for the tool's walk, at its first NUL byte: a word past
// it is not in the file, though the tool would find it in the file named on
// its command line.
TEST(ContentPass, WordsPastTheFirstNulAreNotHeld) {
  testing::ScratchDir scratch;
  std::string text = "budget\n";
  for (int line = 0; line < 20000; ++line) text += "filler line of text\n";
  scratch.write("t/late-nul.txt", text + std::string(1, '\0') + "report\n");
  scratch.write("t/plain.txt", text + "report\n");
  const std::string folder = scratch / "t";
  EXPECT_EQ(hitsOf({{"budget"}, {"report"}}, folder), (Hits{{"plain.txt", "budget"}}));
}

TEST(ContentPass, PatternProblemsInTheToolsWords) {
  EXPECT_EQ(patternProblem({"fo+", "^a.*b$"}, realTool()), std::nullopt);
  EXPECT_EQ(patternProblem({"ok", "budget["}, realTool()),
            "\u201cbudget[\u201d is not a valid regular expression: unclosed character class");
  EXPECT_EQ(patternProblem({"(foo"}, realTool()),
            "\u201c(foo\u201d is not a valid regular expression: unclosed group");
}

TEST(ContentPass, TermsOfAQuery) {
  const Query query = parseQuery("Budget docs/ \"a b\" -draft re:x+ ext:pdf");
  EXPECT_EQ(contentTermsOf(query),
            (std::vector<ContentTerm>{{"Budget", true}, {"a b", true}, {"x+", false}}));
}

}  // namespace
}  // namespace lintrove
