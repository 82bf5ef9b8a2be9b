#include "core/bridge_contract.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace lintrove {
namespace {

// A table shaped like the application's: every kind of result the page can get.
class BridgeContractTest : public ::testing::Test {
 protected:
  BridgeContractTest() {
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
    table.add("Parts", "App.Parts", std::function{[] {
                return BridgeOutcome::resolve({"[1,2]", "[3]"});
              }});
  }

  BridgeOutcome call(std::string_view name, std::string_view arguments) {
    return table.call(name, arguments, diagnostics);
  }

  BridgeTable table;
  std::ostringstream diagnostics;
  int nothingCalls = 0;
};

TEST_F(BridgeContractTest, EncodesEachKindOfResult) {
  struct Case {
    const char* method;
    const char* arguments;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"Nothing", "[]", {"null"}},
      {"Text", "[]", {R"("\"quoted\" é")"}},
      {"Echo", R"(["a","b"])", {R"("a|b")"}},
      {"Echo", R"(["a",null])", {R"("a|")"}},  // null is the empty text
      {"MaybeError", R"(["ok"])", {"null"}},
      {"Parts", "[]", {"[1,2]", "[3]"}},
  };
  for (const Case& c : cases) {
    const BridgeOutcome outcome = call(c.method, c.arguments);
    EXPECT_FALSE(outcome.rejection) << c.method << " " << c.arguments;
    EXPECT_EQ(outcome.parts, c.parts) << c.method << " " << c.arguments;
  }
  EXPECT_EQ(nothingCalls, 1);
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(BridgeContractTest, MethodErrorRejectsWithItsOwnTextAndIsNotReported) {
  const BridgeOutcome outcome = call("MaybeError", R"(["fail"])");
  EXPECT_EQ(outcome.rejection, "disk full");
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(BridgeContractTest, ArgumentErrorsRejectWithTheContractTexts) {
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
    EXPECT_TRUE(outcome.parts.empty());
    // Argument errors also go to the shell's diagnostics.
    EXPECT_EQ(diagnostics.str(), c.rejection + "\n");
  }
}

TEST_F(BridgeContractTest, ArgumentsAreCheckedBeforeTheMethodRuns) {
  call("Nothing", "[1]");
  EXPECT_EQ(nothingCalls, 0);
}

TEST_F(BridgeContractTest, ThrowingMethodIsReportedAndRejectedWithoutEscaping) {
  const BridgeOutcome outcome = call("Throws", "[]");
  EXPECT_EQ(outcome.rejection, "internal error in method 'App.Throws'");
  EXPECT_EQ(diagnostics.str(), "method 'App.Throws' failed: boom\n");
  // The table stays usable for other calls.
  EXPECT_EQ(call("Echo", R"(["a","b"])").parts, std::vector<std::string>{R"("a|b")"});
}

TEST_F(BridgeContractTest, UnknownMethodIsRejected) {
  EXPECT_EQ(call("startup", "[]").rejection, "unknown method 'startup'");
}

TEST(BridgeCaller, OnlyTheMainFrameOfThePageOriginMayCall) {
  const std::string page = "lintrove://app";
  EXPECT_EQ(refusedCallerMessage({true, page}, page), std::nullopt);
  EXPECT_EQ(refusedCallerMessage({false, page}, page), "Blocked request from not main frame");
  EXPECT_EQ(refusedCallerMessage({true, "https://example.com"}, page),
            "Blocked request from unauthorized origin: https://example.com");
  EXPECT_EQ(refusedCallerMessage({true, "lintrove://app.evil"}, page),
            "Blocked request from unauthorized origin: lintrove://app.evil");
}

TEST(BridgeRequestMessage, ReadsWellFormedCallsOnly) {
  const std::string id(32, 'a');
  const auto request =
      parseBridgeRequest(R"({"id":")" + id + R"(","method":"Search","args":"[\"q\",\"\"]"})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->id, id);
  EXPECT_EQ(request->method, "Search");
  EXPECT_EQ(request->argumentsJson, R"(["q",""])");

  const std::string malformed[] = {
      "not json",
      "[]",
      R"({"id":")" + id + R"(","method":"Search"})",
      R"({"id":")" + id + R"(","method":"Search","args":["q"]})",
      R"({"id":"short","method":"Search","args":"[]"})",
      R"({"id":")" + std::string(32, 'A') + R"(","method":"Search","args":"[]"})",
      R"({"id":")" + std::string(31, 'a') + R"(/","method":"Search","args":"[]"})",
  };
  for (const std::string& message : malformed) {
    EXPECT_FALSE(parseBridgeRequest(message)) << message;
  }
}

}  // namespace
}  // namespace lintrove
