// When the window hands the keys it holds to the game.
#include <gtest/gtest.h>

#include "host/shared/key_hand_over.h"
#include "support/test_host.h"

namespace karpo {
namespace {

using test::keysOf;

struct HandOver : ::testing::Test {
  Display display;
  KeyHandOver keys;

  // The keys in the display's queue, taken out.
  std::string queued() {
    std::string out;
    while (display.keysWaiting() > 0) out += display.pollKey().bytes();
    return out;
  }
};

TEST_F(HandOver, AFirstPollAtAGameTimeTakesEveryHeldKey) {
  for (const KeyText& k : keysOf("12g")) keys.hold(k);
  keys.atEmptyPoll(display, 0);
  EXPECT_EQ(queued(), "12g");
  EXPECT_FALSE(keys.holding());
}

TEST_F(HandOver, KeysThatArriveAfterAFruitlessPollWaitForTheNextGameTime) {
  keys.atEmptyPoll(display, 16);  // nothing held: this game time has had its poll
  keys.hold(KeyText::character('q'));
  keys.atEmptyPoll(display, 16);
  EXPECT_EQ(queued(), "");
  EXPECT_TRUE(keys.holding());
  keys.atEmptyPoll(display, 32);
  EXPECT_EQ(queued(), "q");
}

TEST_F(HandOver, AScreenThatNeverLetsTimePassGetsItsKeysInTheEnd) {
  keys.atEmptyPoll(display, 100);
  keys.hold(KeyText::character('1'));
  for (int i = 1; i < KeyHandOver::kPatientPolls; ++i) {
    keys.atEmptyPoll(display, 100);
    ASSERT_EQ(display.keysWaiting(), 0u) << "poll " << i;
  }
  keys.atEmptyPoll(display, 100);
  EXPECT_EQ(queued(), "1");
}

TEST_F(HandOver, TheCountOfHeldBackPollsStartsAgainAtEveryGameTime) {
  keys.atEmptyPoll(display, 0);
  keys.hold(KeyText::character('a'));
  for (int i = 1; i < KeyHandOver::kPatientPolls - 1; ++i) keys.atEmptyPoll(display, 0);
  keys.atEmptyPoll(display, 10);  // a new game time: handed over at once
  EXPECT_EQ(queued(), "a");
  keys.atEmptyPoll(display, 10);  // fruitless now, at 10
  keys.hold(KeyText::character('b'));
  keys.atEmptyPoll(display, 10);
  EXPECT_EQ(queued(), "") << "the patience of game time 0 must not carry over";
}

}  // namespace
}  // namespace karpo
