#include "world/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/map.h"

namespace {

struct Point {
  uint16_t x, y;
  bool operator==(const Point&) const = default;
};

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorld(); }
  std::vector<Point> visited;
  uint8_t hitAt = 0;  // answer this slot at visited point number hitAt (1-based)
  uint8_t hitSlot = 0;

  TTraceResult March(uint16_t x, uint16_t y, uint16_t angle, int spread, uint8_t weapon) {
    return MarchShot(x, y, angle, spread, weapon, [this](uint16_t px, uint16_t py) {
      visited.push_back({px, py});
      return visited.size() == hitAt ? hitSlot : uint8_t(0);
    });
  }
};

TEST(ShotSpread, ChaingunSpreadsFromTheTickOthersDoNot) {
  struct Case {
    uint8_t weapon;
    uint16_t tick;
    int spread;
  } cases[] = {{4, 90, -2},   {4, 4, 0},  {4, 3, -1}, {4, 7, 3}, {4, 0, -4},
               {4, 65535, 3}, {2, 90, 0}, {1, 3, 0},  {5, 7, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ShotSpread(c.weapon, c.tick), c.spread) << int(c.weapon) << " " << c.tick;
}

TEST_F(TraceTest, PistolShotEndsAtTheWallAndReportsTheStepBack) {
  Cell(19, 15) = 'A';  // X units 1216..1279 around Y 1000
  const TTraceResult r = March(1000, 1000, 0, 0, 2);
  EXPECT_EQ(r.End, teWall);
  EXPECT_EQ(r.FX, 1220.0f);
  EXPECT_EQ(r.FY, 1000.0f);
  EXPECT_EQ(r.StepX, 10.0f);
  EXPECT_EQ(r.StepY, 0.0f);
  // The wall point itself is never offered to the victim test.
  ASSERT_EQ(visited.size(), 22u);
  EXPECT_EQ(visited.front(), (Point{1000, 1000}));
  EXPECT_EQ(visited.back(), (Point{1210, 1000}));
}

TEST_F(TraceTest, KnifeTestsSevenPointsThenStopsSilently) {
  const TTraceResult knife = March(2000, 2000, 90, 0, 1);
  EXPECT_EQ(knife.End, teRange);
  ASSERT_EQ(visited.size(), 7u);
  // Angle 90 has a cosine just off zero: X stays on 2000 once stored as a single.
  EXPECT_EQ(visited.back(), (Point{2000, 2048}));
}

TEST_F(TraceTest, GunsMarchUntilTheLastCellWhateverTheGridHolds) {
  for (int i = 0; i < MapSize * MapSize; ++i) MapGrid[i] = ' ';
  const TTraceResult r = March(30, 100, 0, 0, 3);
  EXPECT_EQ(r.End, teWall);
  EXPECT_EQ(visited.size(), 401u);  // 30, 40, ..., 4030; 4040 lies past unit 4032
}

TEST_F(TraceTest, NegativePointsTruncateTowardZero) {
  // At 180 degrees the Y step is a tiny negative number: Y = -0.0000009 must read as 0,
  // not wrap to 65535 (a wall), so the shot runs on along the open row 0.
  for (int i = 0; i < MapSize * MapSize; ++i) MapGrid[i] = ' ';
  const TTraceResult r = March(2000, 0, 180, 0, 2);
  ASSERT_GT(visited.size(), 2u);
  EXPECT_EQ(visited[1], (Point{1990, 0}));
  EXPECT_LT(r.FY, 0.0f);
  // It ends where X goes below zero: 0 is still tested, -10 wraps into the wall range.
  EXPECT_EQ(visited.back(), (Point{0, 0}));
  EXPECT_EQ(r.End, teWall);
}

TEST_F(TraceTest, VictimEndsTheMarchAtItsPoint) {
  hitAt = 4;
  hitSlot = 7;
  const TTraceResult r = March(1000, 1000, 180, 0, 2);
  EXPECT_EQ(r.End, teVictim);
  EXPECT_EQ(r.Victim, 7);
  EXPECT_EQ(visited.size(), 4u);
  EXPECT_FLOAT_EQ(r.FX, 970.0f);
  EXPECT_NEAR(r.FY, 1000.0f, 0.001f);
}

TEST_F(TraceTest, StepsAreStoredAsSinglesAndPointsTruncated) {
  // 45 degrees: each step is 7.0710678 in single precision; the float point advances in
  // single steps and the tested point is its truncation.
  const TTraceResult r = March(1000, 1000, 40, 5, 2);
  EXPECT_EQ(r.End, teWall);  // the border
  const float theta = float(45 * 0.0174532925L);
  const float step = float(std::cos((long double)theta) * 10);
  EXPECT_EQ(r.StepX, step);
  const float stepY = float(std::sin((long double)theta) * 10);
  EXPECT_EQ(r.StepY, stepY);
  // Along the whole shot: a point kept in wider precision drifts off these by the 197th.
  ASSERT_GT(visited.size(), 400u);
  float fx = 1000.0f, fy = 1000.0f;
  for (size_t k = 1; k < visited.size(); ++k) {
    fx = fx + step;
    fy = fy + stepY;
    ASSERT_EQ(visited[k], (Point{uint16_t(int(fx)), uint16_t(int(fy))})) << k;
  }
}

}  // namespace
