#include "bridge/bridge_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>

#include "bridge_fake_port.h"

namespace lintrove {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kOrigin = "lintrove://app";
const BridgeCaller kPage{true, kOrigin};

std::string callMessage(const std::string& id, const std::string& method,
                        const json& arguments = json::array()) {
  return json{{"id", id}, {"method", method}, {"args", arguments.dump()}}.dump();
}

std::string stopMessage(const std::string& id) { return json{{"id", id}, {"stop", true}}.dump(); }

std::string idNumber(int number) {
  std::string id = std::to_string(number);
  return std::string(32 - id.size(), '0') + id;
}

class BridgeHostTest : public ::testing::Test {
 protected:
  BridgeHostTest() {
    table.add("Echo", "App.Echo", std::function{[](const std::string& text) { return text; }});
    table.add("Steps", "App.Steps", std::function{[this](BridgeCall& call) {
                call.sendPiece("\"first\"");
                call.sendPiece("\"second\"");
                started.count_down();
                // Runs until the page stops it.
                while (!call.stopToken().stop_requested()) std::this_thread::sleep_for(1ms);
                sawStop = true;
                return std::string("late");
              }});
  }

  bool runUntilScripts(std::size_t count) {
    return port.runUntil([&] { return port.scripts.size() >= count; });
  }

  BridgeTable table;
  FakePagePort port;
  BridgeHost host{table, port, kOrigin};
  std::latch started{1};
  std::atomic<bool> sawStop = false;
};

TEST_F(BridgeHostTest, TheGlueOffersEveryMethodOfTheTable) {
  const std::string glue = host.documentStartScript();
  EXPECT_NE(glue.find(R"(["Echo","Steps"])"), std::string::npos);
  EXPECT_NE(glue.find("__lintroveBridgeReceive"), std::string::npos);
}

TEST_F(BridgeHostTest, ACallIsAnsweredThroughThePagesReceiver) {
  host.receive(callMessage(idNumber(1), "Echo", {"hi"}), kPage);
  ASSERT_TRUE(runUntilScripts(1));
  const auto& script = port.scripts[0];
  EXPECT_EQ(script.text.rfind("__lintroveBridgeReceive({", 0), 0u);
  EXPECT_EQ(script.envelope()["id"], idNumber(1));
  EXPECT_EQ(script.envelope()["value"], "hi");
}

TEST_F(BridgeHostTest, CallersOtherThanThePagesMainFrameAndMalformedMessagesAreDropped) {
  host.receive(callMessage(idNumber(1), "Echo", {"a"}), {false, kOrigin});
  host.receive(callMessage(idNumber(2), "Echo", {"b"}), {true, "https://example.com"});
  host.receive("{\"id\":\"nope\"}", kPage);
  host.receive(callMessage(idNumber(3), "Echo", {"c"}), kPage);
  ASSERT_TRUE(runUntilScripts(1));
  port.runUntil([] { return false; }, 100ms);
  ASSERT_EQ(port.scripts.size(), 1u);
  EXPECT_EQ(port.scripts[0].envelope()["value"], "c");
}

TEST_F(BridgeHostTest, PiecesComeFirstAndAStopReachesTheMethodAndDropsItsAnswer) {
  const std::string id = idNumber(7);
  host.receive(callMessage(id, "Steps"), kPage);
  ASSERT_TRUE(runUntilScripts(2));
  EXPECT_EQ(port.scripts[0].envelope()["value"], "first");
  EXPECT_EQ(port.scripts[1].envelope()["value"], "second");
  started.wait();
  // The same id is not taken twice while its call runs.
  host.receive(callMessage(id, "Echo", {"again"}), kPage);
  host.receive(stopMessage(id), kPage);
  ASSERT_TRUE(port.runUntil([&] { return sawStop.load(); }));
  port.runUntil([] { return false; }, 200ms);
  EXPECT_EQ(port.scripts.size(), 2u);
}

TEST_F(BridgeHostTest, APageThatDropsACallStopsIt) {
  host.receive(callMessage(idNumber(8), "Steps"), kPage);
  ASSERT_TRUE(runUntilScripts(1));
  port.scripts[0].done(false);  // say, the page was reloaded
  ASSERT_TRUE(port.runUntil([&] { return sawStop.load(); }));
}

TEST_F(BridgeHostTest, AtQuitEveryCallIsAskedToStop) {
  host.receive(callMessage(idNumber(10), "Steps"), kPage);
  started.wait();
  host.stopCalls();
  ASSERT_TRUE(port.runUntil([&] { return sawStop.load(); }));
}

TEST_F(BridgeHostTest, ANewDocumentStopsTheCallsOfTheOldOne) {
  host.receive(callMessage(idNumber(9), "Steps"), kPage);
  started.wait();
  host.pageReplaced();
  ASSERT_TRUE(port.runUntil([&] { return sawStop.load(); }));
}

}  // namespace
}  // namespace lintrove
