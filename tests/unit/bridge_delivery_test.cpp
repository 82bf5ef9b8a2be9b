#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/delivery.h"

namespace lintrove {
namespace {

using nlohmann::json;

// The page's side of a delivery: it keeps every envelope sent until the test
// says the page has taken it.
class DeliveryTest : public ::testing::Test, public EnvelopeSink {
 protected:
  struct Sent {
    json envelope;
    bool head;
    std::function<void(bool)> taken;
  };

  void send(std::string envelope, bool head, std::function<void(bool)> taken) override {
    sent.push_back({json::parse(envelope), head, std::move(taken)});
  }

  std::shared_ptr<Delivery> makeDelivery() {
    return std::make_shared<Delivery>(
        "id", *this, Delivery::Events{[this] { ++abandoned; }, [this] { ++finished; }});
  }

  // Takes the oldest envelope not yet taken.
  void take(bool wanted = true) { sent.at(takenCount++).taken(wanted); }

  static BridgeOutcome longList(std::vector<std::string> parts, std::size_t length) {
    BridgeOutcome outcome = BridgeOutcome::resolve(std::move(parts), PageForm::ShortRecords);
    outcome.headOfListLength = length;
    return outcome;
  }

  std::vector<Sent> sent;
  std::size_t takenCount = 0;
  int abandoned = 0;
  int finished = 0;
};

TEST_F(DeliveryTest, ShortAnswersGoWholeInOneEnvelope) {
  struct Case {
    BridgeOutcome outcome;
    json envelope;
  };
  Case cases[] = {
      {BridgeOutcome::resolve({R"({"a":1})"}),
       {{"id", "id"},
        {"index", 0},
        {"count", 1},
        {"outcome", "resolve"},
        {"shortRecords", false},
        {"value", {{"a", 1}}}}},
      {BridgeOutcome::resolve({}),
       {{"id", "id"},
        {"index", 0},
        {"count", 1},
        {"outcome", "resolve"},
        {"shortRecords", false},
        {"value", nullptr}}},
      {BridgeOutcome::reject("disk \xff full"),
       {{"id", "id"},
        {"index", 0},
        {"count", 1},
        {"outcome", "reject"},
        {"shortRecords", false},
        {"value", "disk \xEF\xBF\xBD full"}}},
  };
  for (Case& c : cases) {
    sent.clear();
    takenCount = 0;
    finished = 0;
    auto delivery = makeDelivery();
    delivery->settle(std::move(c.outcome), false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].envelope, c.envelope);
    EXPECT_FALSE(sent[0].head);
    EXPECT_EQ(finished, 0);
    take(false);  // the call is answered: the page wants no more of it
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(DeliveryTest, AFewPartsAreInFlightAtATime) {
  auto delivery = makeDelivery();
  delivery->settle(BridgeOutcome::resolve({"[1]", "[2]", "[3]", "[4]"}), false);
  ASSERT_EQ(sent.size(), Delivery::kInFlight);
  take();
  ASSERT_EQ(sent.size(), 3u);
  take();
  take();
  take();
  ASSERT_EQ(sent.size(), 4u);
  for (std::size_t index = 0; index < sent.size(); ++index) {
    EXPECT_EQ(sent[index].envelope["index"], index);
    EXPECT_EQ(sent[index].envelope["count"], 4);
    EXPECT_EQ(sent[index].envelope["value"], json::array({index + 1}));
  }
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(abandoned, 0);
}

TEST_F(DeliveryTest, AHeadLeavesAloneBeforeTheRestIsMadeAndTheRestWaitsUntilItIsDrawn) {
  auto delivery = makeDelivery();
  delivery->settle(longList({R"([["/a",""]])"}, 3), true);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].head);
  EXPECT_EQ(sent[0].envelope["headOfListLength"], 3);
  EXPECT_EQ(sent[0].envelope["count"], 0);  // not known yet
  EXPECT_EQ(sent[0].envelope["shortRecords"], true);

  delivery->addLaterParts({R"([["/b",""]])", R"([["/c",""]])"});
  EXPECT_EQ(sent.size(), 1u);  // the head is not drawn yet
  take();
  ASSERT_EQ(sent.size(), 3u);
  for (std::size_t index = 1; index < 3; ++index) {
    EXPECT_FALSE(sent[index].head);
    EXPECT_EQ(sent[index].envelope["index"], index);
    EXPECT_EQ(sent[index].envelope["count"], 3);
    EXPECT_FALSE(sent[index].envelope.contains("headOfListLength"));
  }
  take();
  take(false);
  EXPECT_EQ(finished, 1);
}

TEST_F(DeliveryTest, AHeadWithNothingAfterItIsStillCompleted) {
  auto delivery = makeDelivery();
  delivery->settle(longList({"[1]"}, 1), true);
  take();
  delivery->addLaterParts({});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].envelope["count"], 2);
  EXPECT_EQ(sent[1].envelope["value"], json::array());
}

TEST_F(DeliveryTest, PiecesGoInOrderBeforeTheAnswer) {
  auto delivery = makeDelivery();
  delivery->addPiece(R"(["n"])", PageForm::ShortRecords);
  delivery->addPiece("2", PageForm::AsIs);
  delivery->addPiece("3", PageForm::AsIs);
  delivery->settle(BridgeOutcome::resolve({"[]"}), false);
  delivery->addPiece("too late", PageForm::AsIs);
  for (int step = 0; step < 4; ++step) take(step < 3);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(
      sent[0].envelope,
      (json{{"id", "id"}, {"piece", true}, {"shortRecords", true}, {"value", json::array({"n"})}}));
  EXPECT_EQ(sent[1].envelope["value"], 2);
  EXPECT_EQ(sent[2].envelope["value"], 3);
  EXPECT_EQ(sent[3].envelope["outcome"], "resolve");
  EXPECT_EQ(finished, 1);
}

TEST_F(DeliveryTest, APageThatNoLongerWantsTheCallGetsNothingMore) {
  auto delivery = makeDelivery();
  delivery->addPiece("1", PageForm::AsIs);
  take(false);  // say, the page was reloaded
  EXPECT_EQ(abandoned, 1);
  EXPECT_TRUE(delivery->isAbandoned());
  delivery->addPiece("2", PageForm::AsIs);
  EXPECT_EQ(finished, 0);  // the call still runs: its id stays taken
  delivery->settle(BridgeOutcome::resolve({"[1]", "[2]", "[3]"}), false);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(finished, 1);
}

TEST_F(DeliveryTest, AStoppedCallEndsOnceWhatIsInFlightIsTaken) {
  auto delivery = makeDelivery();
  delivery->settle(BridgeOutcome::resolve({"[1]", "[2]", "[3]"}), false);
  delivery->abandon();
  delivery->abandon();
  EXPECT_EQ(abandoned, 1);
  EXPECT_EQ(finished, 0);
  take();
  EXPECT_EQ(finished, 0);
  take();
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(finished, 1);
}

}  // namespace
}  // namespace lintrove
