// The window's pace: deadlines from the start, and one present per refresh.
#include <gtest/gtest.h>

#include "host/shared/real_time_pace.h"

namespace karpo {
namespace {

TEST(GamePace, DeadlinesCountFromTheStartNotFromLatePasses) {
  GamePace pace(1000);
  pace.advance(16);
  EXPECT_DOUBLE_EQ(pace.deadline(), 1016);
  // The pass came 10 ms late (real time 1026): the next deadline is still 1032, not 1042.
  pace.forgiveStall(1026);
  pace.advance(16);
  EXPECT_DOUBLE_EQ(pace.deadline(), 1032);
  pace.advance(0);
  pace.advance(-5);  // nothing passes backwards
  EXPECT_EQ(pace.gameTime(), 32);
}

TEST(GamePace, OnlyALongStallIsForgiven) {
  GamePace pace(0);
  pace.advance(100);
  pace.forgiveStall(100 + GamePace::kMaxLagMs);  // just within: kept, to be caught up
  EXPECT_DOUBLE_EQ(pace.deadline(), 100);
  pace.forgiveStall(5000);  // the process was stopped for seconds
  EXPECT_DOUBLE_EQ(pace.deadline(), 5000 - GamePace::kMaxLagMs);
  EXPECT_EQ(pace.gameTime(), 100);  // game time itself never jumps
  pace.advance(10);
  EXPECT_DOUBLE_EQ(pace.deadline(), 5010 - GamePace::kMaxLagMs);
}

TEST(PresentGate, OncePerRefresh) {
  PresentGate gate(50);
  EXPECT_DOUBLE_EQ(gate.interval(), 20);
  EXPECT_TRUE(gate.open(0));  // nothing shown yet
  gate.presented(100);
  EXPECT_FALSE(gate.open(100));
  EXPECT_FALSE(gate.open(119.9));
  EXPECT_DOUBLE_EQ(gate.nextSlot(), 120);
  EXPECT_TRUE(gate.open(120));
}

TEST(PresentGate, UnknownRateCountsAsSixty) {
  EXPECT_DOUBLE_EQ(PresentGate(0).interval(), 1000.0 / 60);
  EXPECT_DOUBLE_EQ(PresentGate(-1).interval(), 1000.0 / 60);
  PresentGate gate(60);
  gate.setRefreshRate(144);
  EXPECT_DOUBLE_EQ(gate.interval(), 1000.0 / 144);
}

TEST(GamePace, ASpeedRunsGameTimeFasterOrSlowerFromWhereItStands) {
  GamePace pace(1000);
  pace.advance(100);
  pace.setSpeed(4);
  EXPECT_DOUBLE_EQ(pace.deadline(), 1100) << "nothing jumps when the speed changes";
  pace.advance(400);
  EXPECT_DOUBLE_EQ(pace.deadline(), 1200);
  pace.setSpeed(0.5);
  pace.advance(50);
  EXPECT_DOUBLE_EQ(pace.deadline(), 1300);
  pace.postpone(1000);  // paused for a second
  EXPECT_DOUBLE_EQ(pace.deadline(), 2300);
  EXPECT_EQ(pace.gameTime(), 550);
}

}  // namespace
}  // namespace karpo
