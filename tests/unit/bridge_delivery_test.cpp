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
    std::function<void(bool)> taken;
  };

  void send(std::string envelope, std::function<void(bool)> taken) override {
    sent.push_back({json::parse(envelope), std::move(taken)});
  }

  std::shared_ptr<Delivery> makeDelivery() {
    return std::make_shared<Delivery>(
        "id", *this, Delivery::Events{[this] { ++abandoned; }, [this] { ++finished; }});
  }

  // Takes the oldest envelope not yet taken.
  void take(bool wanted = true) { sent.at(takenCount++).taken(wanted); }

  std::vector<Sent> sent;
  std::size_t takenCount = 0;
  int abandoned = 0;
  int finished = 0;
};

TEST_F(DeliveryTest, AnAnswerGoesWholeInOneEnvelope) {
  struct Case {
    BridgeOutcome outcome;
    json envelope;
  };
  Case cases[] = {
      {BridgeOutcome::resolve(R"({"a":1})"),
       {{"id", "id"}, {"outcome", "resolve"}, {"shortRecords", false}, {"value", {{"a", 1}}}}},
      {BridgeOutcome::resolve(R"({"count":1,"records":[["/a",""]]})", PageForm::ShortRecords),
       {{"id", "id"},
        {"outcome", "resolve"},
        {"shortRecords", true},
        {"value", json::parse(R"({"count":1,"records":[["/a",""]]})")}}},
      {BridgeOutcome::resolve(""),
       {{"id", "id"}, {"outcome", "resolve"}, {"shortRecords", false}, {"value", nullptr}}},
      {BridgeOutcome::reject("disk \xff full"),
       {{"id", "id"},
        {"outcome", "reject"},
        {"shortRecords", false},
        {"value", "disk \xEF\xBF\xBD full"}}},
  };
  for (Case& c : cases) {
    sent.clear();
    takenCount = 0;
    finished = 0;
    auto delivery = makeDelivery();
    delivery->settle(std::move(c.outcome));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].envelope, c.envelope);
    EXPECT_EQ(finished, 0);
    take(false);  // the call is answered: the page wants no more of it
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(DeliveryTest, AFewEnvelopesAreInFlightAtATime) {
  auto delivery = makeDelivery();
  for (int piece = 1; piece <= 3; ++piece)
    delivery->addPiece(std::to_string(piece), PageForm::AsIs);
  delivery->settle(BridgeOutcome::resolve("4"));
  ASSERT_EQ(sent.size(), Delivery::kInFlight);
  take();
  ASSERT_EQ(sent.size(), 3u);
  take();
  take();
  take();
  ASSERT_EQ(sent.size(), 4u);
  for (std::size_t index = 0; index < sent.size(); ++index)
    EXPECT_EQ(sent[index].envelope["value"], index + 1);
  EXPECT_EQ(sent[3].envelope["outcome"], "resolve");
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(abandoned, 0);
}

TEST_F(DeliveryTest, PiecesGoInOrderBeforeTheAnswer) {
  auto delivery = makeDelivery();
  delivery->addPiece(R"(["n"])", PageForm::ShortRecords);
  delivery->addPiece("2", PageForm::AsIs);
  delivery->addPiece("3", PageForm::AsIs);
  delivery->settle(BridgeOutcome::resolve("[]"));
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
  delivery->settle(BridgeOutcome::resolve("[1]"));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(finished, 1);
}

TEST_F(DeliveryTest, AStoppedCallEndsOnceWhatIsInFlightIsTaken) {
  auto delivery = makeDelivery();
  delivery->addPiece("1", PageForm::AsIs);
  delivery->addPiece("2", PageForm::AsIs);
  delivery->settle(BridgeOutcome::resolve("[3]"));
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
