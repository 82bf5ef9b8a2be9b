#include <gtest/gtest.h>

#include <string>

#include "bridge/page_message.h"

namespace lintrove {
namespace {

TEST(BridgeCaller, OnlyTheMainFrameOfThePageOriginMayCall) {
  const std::string page = "lintrove://app";
  EXPECT_EQ(refusedCallerMessage({true, page}, page), std::nullopt);
  EXPECT_EQ(refusedCallerMessage({false, page}, page), "Blocked request from not main frame");
  EXPECT_EQ(refusedCallerMessage({true, "https://example.com"}, page),
            "Blocked request from unauthorized origin: https://example.com");
  EXPECT_EQ(refusedCallerMessage({true, "lintrove://app.evil"}, page),
            "Blocked request from unauthorized origin: lintrove://app.evil");
}

TEST(BridgePageMessage, ReadsCallsAndStops) {
  const std::string id(32, 'a');
  const auto call =
      parsePageMessage(R"({"id":")" + id + R"(","method":"Search","args":"[\"q\",\"\"]"})");
  ASSERT_TRUE(call);
  const auto* request = std::get_if<BridgeRequest>(&*call);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->id, id);
  EXPECT_EQ(request->method, "Search");
  EXPECT_EQ(request->argumentsJson, R"(["q",""])");

  const auto stop = parsePageMessage(R"({"id":")" + id + R"(","stop":true})");
  ASSERT_TRUE(stop);
  EXPECT_EQ(std::get<BridgeStop>(*stop).id, id);
}

TEST(BridgePageMessage, RefusesAnythingElse) {
  const std::string id(32, 'a');
  const std::string malformed[] = {
      "not json",
      "[]",
      R"({"id":")" + id + R"(","method":"Search"})",
      R"({"id":")" + id + R"(","method":"Search","args":["q"]})",
      R"({"id":"short","method":"Search","args":"[]"})",
      R"({"id":")" + std::string(32, 'A') + R"(","method":"Search","args":"[]"})",
      R"({"id":")" + std::string(31, 'a') + R"(/","method":"Search","args":"[]"})",
      R"({"id":")" + id + R"(","stop":false})",
      R"({"id":")" + id + R"(","stop":1})",
      R"({"id":")" + id + R"(","stop":true,"method":"Search","args":"[]"})",
      R"({"stop":true})",
  };
  for (const std::string& message : malformed) {
    EXPECT_FALSE(parsePageMessage(message)) << message;
  }
}

}  // namespace
}  // namespace lintrove
