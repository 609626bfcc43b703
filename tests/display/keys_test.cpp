// The key queue, the passing of time and the clock, with a small host standing in for the window.
#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"

namespace karpo {
namespace {

// Hands out keys from a script, one batch for each time the display asks.
class ScriptedHost : public DisplayHost {
 public:
  // Batch n answers fetch n, counted from 0. Once the script runs out, a fetch queues nothing but
  // is still counted.
  std::vector<std::vector<KeyText>> batches;
  int fetches = 0;
  int waitedMs = 0;
  bool quitOnFetch = false;
  bool quitOnWait = false;
  std::vector<KeyText> taken;

  void fetchKeys(Display& d) override {
    // Does not return early, so a single fetch can both ask to quit and leave a key in the queue.
    if (quitOnFetch) d.requestQuit();
    if (fetches < static_cast<int>(batches.size()))
      for (const KeyText& k : batches[static_cast<std::size_t>(fetches)]) d.queueKey(k);
    ++fetches;
  }
  void letTimePass(Display& d, int ms) override {
    // Adds up the time without sleeping, so the tests take none.
    waitedMs += ms;
    if (quitOnWait) d.requestQuit();
  }
  TimeOfDay timeOfDay() override { return {23, 59, 58, 99}; }
  void keyTaken(const KeyText& key) override { taken.push_back(key); }
};

TEST(Keys, WithoutAHostTheQueueIsAllThereIs) {
  Display d;
  EXPECT_TRUE(d.pollKey().empty());
  d.queueKey(KeyText::special(kCodeUp));
  const KeyText up = d.pollKey();
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(up.bytes(), std::string("\0H", 2));
  EXPECT_TRUE(d.pollKey().empty()) << "a key is taken once";
}

TEST(Keys, OldestFirstAndCaseCounts) {
  Display d;
  d.queueKey(KeyText::character('Q'));
  d.queueKey(KeyText::character('q'));
  EXPECT_EQ(d.keysWaiting(), 2u);
  const KeyText first = d.pollKey();
  EXPECT_FALSE(first.is("q"));
  EXPECT_TRUE(first.is("Q"));
  EXPECT_TRUE(d.pollKey().is("q"));
}

TEST(Keys, ARunOfOneKeyComesOutAsThatManyKeysInItsPlace) {
  Display d;
  ScriptedHost host;
  d.attachHost(&host);
  d.queueKey(KeyText::character('a'));
  d.queueKey(KeyText::special(kCodeRight), 3);
  d.queueKey(KeyText::special(kCodeRight), 2);  // joins the run before it
  d.queueKey(KeyText::character('b'), 0);       // nothing at all
  d.queueKey(KeyText::character('c'));
  // 1 + 3 + 2 + 0 + 1: the count is of keys, not of runs.
  EXPECT_EQ(d.keysWaiting(), 7u);
  std::string order;
  // The empty key ends the loop: this host has no batches, so the queue is not refilled. A special
  // key is told by its leading zero byte and noted as R.
  for (KeyText k = d.pollKey(); !k.empty(); k = d.pollKey())
    order += k.bytes()[0] == '\0' ? 'R' : k.bytes()[0];
  EXPECT_EQ(order, "aRRRRRc");
  EXPECT_EQ(d.keysWaiting(), 0u);
  EXPECT_EQ(host.taken.size(), 7u) << "the host hears of each key of a run";
}

TEST(Keys, TheHostIsAskedOnlyWhenTheQueueIsEmpty) {
  Display d;
  ScriptedHost host;
  // The first poll fetches 1 and 2, the second takes 2 without a fetch, the third gets the empty
  // batch and returns no key, and the fourth fetches g.
  host.batches = {{KeyText::character('1'), KeyText::character('2')}, {}, {KeyText::character('g')}};
  d.attachHost(&host);

  EXPECT_TRUE(d.pollKey().is("1"));
  EXPECT_EQ(host.fetches, 1);
  EXPECT_TRUE(d.pollKey().is("2"));
  EXPECT_EQ(host.fetches, 1) << "a key was still waiting";
  EXPECT_TRUE(d.pollKey().empty());
  EXPECT_EQ(host.fetches, 2);
  EXPECT_TRUE(d.pollKey().is("g"));
  EXPECT_EQ(host.fetches, 3);
  EXPECT_EQ(host.taken,
            (std::vector<KeyText>{KeyText::character('1'), KeyText::character('2'), KeyText::character('g')}))
      << "the host hears of every key taken and of no empty poll";
  EXPECT_EQ(host.waitedMs, 0) << "a poll never waits";
}

TEST(Keys, AQuitRequestIsThrownFromThePoll) {
  Display d;
  ScriptedHost host;
  host.quitOnFetch = true;
  host.batches = {{KeyText::character('q')}};
  d.attachHost(&host);
  EXPECT_THROW(d.pollKey(), QuitRequest);
  EXPECT_EQ(d.keysWaiting(), 1u) << "no key is taken on the way out";
  // The key is still waiting, so this poll needs no fetch; it throws because the first throw did
  // not use up the request.
  EXPECT_THROW(d.pollKey(), QuitRequest) << "and the request stays";
}

TEST(Keys, AQuitRequestWithKeysWaitingIsThrownToo) {
  Display d;
  d.queueKey(KeyText::character('1'));
  d.requestQuit();
  // The request goes ahead of the waiting key, and it needs no host to be noticed.
  EXPECT_THROW(d.pollKey(), QuitRequest);
}

TEST(Time, WaitGoesThroughTheHostAndThrowsOnQuit) {
  Display d;
  EXPECT_NO_THROW(d.wait(50)) << "no host: nothing to wait on";
  ScriptedHost host;
  d.attachHost(&host);
  d.wait(60);
  d.wait(1000);
  EXPECT_EQ(host.waitedMs, 1060);
  host.quitOnWait = true;
  EXPECT_THROW(d.wait(10), QuitRequest);
  // 1060 + 10: the host was given the last wait before the quit it asked for was thrown.
  EXPECT_EQ(host.waitedMs, 1070);
}

TEST(Time, TheClockComesFromTheHostOrStandsAtNoon) {
  Display d;
  TimeOfDay t = d.readClock();
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 0);
  ScriptedHost host;
  d.attachHost(&host);
  t = d.readClock();
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.hundredths, 99);
}

}  // namespace
}  // namespace karpo
