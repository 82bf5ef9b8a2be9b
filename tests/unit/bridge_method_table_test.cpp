#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "bridge/method_table.h"

namespace lintrove {
namespace {

// A table shaped like the application's: every kind of result the page can get.
class BridgeMethodTableTest : public ::testing::Test {
 protected:
  BridgeMethodTableTest() {
    table.add("Nothing", "App.Nothing", std::function{[this] { ++nothingCalls; }});
    table.add("Text", "App.Text", std::function{[] { return std::string("\"quoted\" é"); }});
    table.add("Echo", "App.Echo", std::function{[](const std::string& a, const std::string& b) {
                return a + "|" + b;
              }});
    table.add("MaybeError", "App.MaybeError",
              std::function{[](const std::string& input) -> std::optional<std::string> {
                if (input == "fail") return "disk full";
                return std::nullopt;
              }});
    table.add("Throws", "App.Throws",
              std::function{[]() -> std::string { throw std::runtime_error("boom"); }});
    table.add("Ready", "App.Ready", std::function{[] {
                return BridgeOutcome::resolve("[1,2]", PageForm::ShortRecords);
              }});
  }

  BridgeOutcome call(std::string_view name, std::string_view arguments) {
    return table.call(name, arguments, diagnostics);
  }

  BridgeTable table;
  std::ostringstream diagnostics;
  int nothingCalls = 0;
};

TEST_F(BridgeMethodTableTest, EncodesEachKindOfResult) {
  struct Case {
    const char* method;
    const char* arguments;
    std::string json;
  };
  const Case cases[] = {
      {"Nothing", "[]", "null"},
      {"Text", "[]", R"("\"quoted\" é")"},
      {"Echo", R"(["a","b"])", R"("a|b")"},
      {"Echo", R"(["a",null])", R"("a|")"},  // null is the empty text
      {"MaybeError", R"(["ok"])", "null"},
      {"Ready", "[]", "[1,2]"},
  };
  for (const Case& c : cases) {
    const BridgeOutcome outcome = call(c.method, c.arguments);
    EXPECT_FALSE(outcome.rejection) << c.method << " " << c.arguments;
    EXPECT_EQ(outcome.json, c.json) << c.method << " " << c.arguments;
  }
  EXPECT_EQ(nothingCalls, 1);
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(BridgeMethodTableTest, MethodErrorRejectsWithItsOwnTextAndIsNotReported) {
  const BridgeOutcome outcome = call("MaybeError", R"(["fail"])");
  EXPECT_EQ(outcome.rejection, "disk full");
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(BridgeMethodTableTest, ArgumentErrorsRejectWithTheContractTexts) {
  struct Case {
    const char* method;
    const char* arguments;
    std::string rejection;
  };
  const Case cases[] = {
      {"Echo", R"(["x"])",
       "error parsing arguments: received 1 arguments to method 'App.Echo', expected 2"},
      {"Echo", R"(["x","y","z"])",
       "error parsing arguments: received 3 arguments to method 'App.Echo', expected 2"},
      {"Nothing", R"([null])",
       "error parsing arguments: received 1 arguments to method 'App.Nothing', expected 0"},
      {"Echo", R"([5,"y"])",
       "error parsing arguments: [json.exception.type_error.302] type must be string, but is "
       "number"},
      {"Echo", R"(["x",{"a":1}])",
       "error parsing arguments: [json.exception.type_error.302] type must be string, but is "
       "object"},
      {"Echo", R"(["x",true])",
       "error parsing arguments: [json.exception.type_error.302] type must be string, but is "
       "boolean"},
      {"Echo", R"({"0":"x"})", "error parsing arguments: arguments are not a JSON array"},
      {"Echo", R"([)", "error parsing arguments: arguments are not a JSON array"},
  };
  for (const Case& c : cases) {
    diagnostics.str("");
    const BridgeOutcome outcome = call(c.method, c.arguments);
    EXPECT_EQ(outcome.rejection, c.rejection) << c.arguments;
    EXPECT_TRUE(outcome.json.empty());
    // Argument errors also go to the shell's diagnostics.
    EXPECT_EQ(diagnostics.str(), c.rejection + "\n");
  }
}

TEST_F(BridgeMethodTableTest, ArgumentsAreCheckedBeforeTheMethodRuns) {
  call("Nothing", "[1]");
  EXPECT_EQ(nothingCalls, 0);
}

TEST_F(BridgeMethodTableTest, ThrowingMethodIsReportedAndRejectedWithoutEscaping) {
  const BridgeOutcome outcome = call("Throws", "[]");
  EXPECT_EQ(outcome.rejection, "internal error in method 'App.Throws'");
  EXPECT_EQ(diagnostics.str(), "method 'App.Throws' failed: boom\n");
  // The table stays usable for other calls.
  EXPECT_EQ(call("Echo", R"(["a","b"])").json, R"("a|b")");
}

TEST_F(BridgeMethodTableTest, UnknownMethodIsRejected) {
  EXPECT_EQ(call("startup", "[]").rejection, "unknown method 'startup'");
}

TEST_F(BridgeMethodTableTest, LoneSurrogatesInTextsBecomeReplacementCharacters) {
  struct Case {
    const char* arguments;
    std::string text;
  };
  const Case cases[] = {
      {R"(["\ud800","b"])", "\xEF\xBF\xBD"},
      {R"(["a\udc00z","b"])", "a\xEF\xBF\xBDz"},
      {R"(["\ud800\u0041","b"])",
       "\xEF\xBF\xBD"
       "A"},
      {R"(["\ud800\ud800\udc00","b"])", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"(["x\ud83d","b"])", "x\xEF\xBF\xBD"},
      // Whole pairs and escaped backslashes stay as they are.
      {R"(["\ud83d\ude00","b"])", "\xF0\x9F\x98\x80"},
      {R"(["\\ud800","b"])", "\\ud800"},
  };
  for (const Case& c : cases) {
    const BridgeOutcome outcome = call("Echo", c.arguments);
    ASSERT_FALSE(outcome.rejection) << c.arguments << ": " << *outcome.rejection;
    EXPECT_EQ(nlohmann::json::parse(outcome.json), c.text + "|b") << c.arguments;
  }
}

TEST_F(BridgeMethodTableTest, ArgumentsNestedFarDeeperThanAnyStackAreRefused) {
  const std::size_t depth = 100000;
  const std::string deep = "[" + std::string(depth, '[') + std::string(depth, ']') + R"(,"b"])";
  const BridgeOutcome outcome = call("Echo", deep);
  EXPECT_EQ(outcome.rejection,
            "error parsing arguments: [json.exception.type_error.302] type must be string, but is "
            "array");
}

TEST(BridgeMethodTable, AMethodMaySeeItsCall) {
  struct RecordingCall final : BridgeCall {
    std::stop_token stopToken() const override { return source.get_token(); }
    void sendPiece(std::string json, PageForm) override { pieces.push_back(std::move(json)); }
    std::stop_source source;
    std::vector<std::string> pieces;
  } running;
  running.source.request_stop();
  BridgeTable table;
  table.add("Steps", "App.Steps", std::function{[](BridgeCall& call, const std::string& first) {
              call.sendPiece("\"" + first + "\"");
              return std::string(call.stopToken().stop_requested() ? "stopped" : "ran");
            }});
  EXPECT_EQ(table.methods().at("Steps").parameterCount, 1u);
  std::ostringstream diagnostics;
  const BridgeOutcome outcome = table.call("Steps", R"(["one"])", diagnostics, running);
  EXPECT_EQ(outcome.json, R"("stopped")");
  EXPECT_EQ(running.pieces, std::vector<std::string>{R"("one")"});
  // Without a call of its own, a method sees one nobody stops.
  EXPECT_EQ(table.call("Steps", R"(["one"])", diagnostics).json, R"("ran")");
}

}  // namespace
}  // namespace lintrove
