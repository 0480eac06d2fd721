// Bot skill and senses, with ServerTick called directly: the ladder of levels in bot-only
// matches on the shipped maps, what a bot notices, and how long it takes to react.
#include <cmath>

#include "bots.h"
#include "harness.h"
#include "world/map.h"

using namespace srvtest;

namespace {

// Frags of the two bots after ticks of a match between levels first and second.
std::pair<int, int> Match(const std::string& map, uint8_t first, uint8_t second, uint32_t seed,
                          int ticks) {
  TServerConfig config;
  config.Quiet = true;
  config.Seed = seed;
  config.Bots = 2;
  config.BotSkills = {first, second};
  config.ScoreLimit = 0;
  config.MapFiles = {BuiltSourceDir().string() + "/maps/" + map};
  EXPECT_TRUE(ServerInit(config));
  for (int t = 0; t < ticks; ++t) ServerTick();
  return {Slots[1].Frags, Slots[2].Frags};
}

class Ladder : public ::testing::TestWithParam<const char*> {};

// Two minutes of one against one, the sides swapped every other seed so that neither level
// keeps the luckier spawn.
TEST_P(Ladder, HigherSkillOutscoresLower) {
  constexpr int Ticks = 4000;
  auto play = [&](uint8_t high, uint8_t low, int seeds) {
    int h = 0, l = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
      bool swap = seed % 2 == 0;
      auto [a, b] = Match(GetParam(), swap ? low : high, swap ? high : low, uint32_t(seed), Ticks);
      h += swap ? b : a;
      l += swap ? a : b;
    }
    return std::pair{h, l};
  };
  auto [five, one] = play(5, 1, 2);
  EXPECT_GE(five, 3 * one) << "5 against 1: " << five << " to " << one;
  EXPECT_GT(five, 0);
  for (uint8_t low = 1; low <= 4; ++low) {
    auto [h, l] = play(uint8_t(low + 1), low, 6);
    EXPECT_GT(h, l) << int(low + 1) << " against " << int(low) << ": " << h << " to " << l;
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, Ladder,
                         ::testing::Values("ironworks.map", "greathall.map", "twinforts.map"));

// A bot penned in at cell (20, 32) by decorations, which stop walking but not sight or
// shots: it cannot move, so it turns only because of what it notices. Slot 2 is a player
// that stands (or fires) where the test puts it.
class Senses : public ::testing::Test {
 protected:
  void Start(uint8_t skill, uint32_t seed = 3) {
    std::vector<std::string> rows = OpenRows();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (dx || dy) rows[size_t(32 + dy)][size_t(20 + dx)] = 'e';
    WriteFileBytes("pen.map", MapText("Pen", false, rows));
    TServerConfig config;
    config.Quiet = true;
    config.Seed = seed;
    config.Bots = 1;
    config.BotSkills = {skill};
    config.ScoreLimit = 0;
    config.MapFiles = {"pen.map"};
    ASSERT_TRUE(ServerInit(config));
    Slots[1].X = 20 * 64 + 32, Slots[1].Y = 32 * 64 + 32, Slots[1].Angle = 0;  // facing east
    TSlot& p = Slots[2];
    p.Used = true;
    p.Name = "Target";
    SpawnPlayer(2);
  }
  void PlaceTarget(int cx, uint16_t angle, bool firing) {
    Slots[2].X = uint16_t(cx * 64 + 32), Slots[2].Y = 32 * 64 + 32, Slots[2].Angle = angle;
    Slots[2].FireHeld = firing;
    Slots[2].Ammo[0] = 200;
  }
  // Ticks until the bot first fires, or limit.
  int FirstShot(int limit) {
    for (int t = 1; t <= limit; ++t) {
      Slots[2].LastHeard = TickCount;
      Slots[2].Health = 100;  // the target stays up, whatever it takes
      ServerTick();
      if (Slots[1].FiredThisTick) return t;
    }
    return limit;
  }
  int TurnedToward(int cx) const {
    double a = std::atan2(0.0, (cx - 20) * 64.0) * 57.29578;
    return std::abs(((int(std::lround(a)) - Slots[1].Angle) % 360 + 540) % 360 - 180);
  }
  ScratchDir Scratch;
};

TEST_F(Senses, ABotNoticesWhatIsInViewHeardNearOrHitsItOnly) {
  struct Case {
    const char* what;
    int cell;        // the target's cell on row 32 (the bot is at 20)
    uint16_t angle;  // the target's facing: 0 toward the bot from the west, 180 away
    bool firing;
    bool noticed;
  };
  const Case cases[] = {
      {"silent, six cells behind", 14, 0, false, false},
      {"silent, in view", 26, 180, false, true},
      {"firing away from it, six cells behind", 14, 180, true, true},
      {"firing away from it, sixteen cells behind", 4, 180, true, false},
      {"hitting it from sixteen cells behind", 4, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(DefaultBotSkill);
    PlaceTarget(c.cell, c.angle, c.firing);
    int shot = FirstShot(200);
    if (c.noticed) {
      // It has turned to the target; it fires only within its range (twelve cells at the
      // default skill), so the far shooter is faced but not answered.
      EXPECT_LE(TurnedToward(c.cell), 15);
      if (std::abs(c.cell - 20) <= 12) EXPECT_LT(shot, 200);
    } else {
      EXPECT_EQ(Slots[1].Angle, 0);
      EXPECT_EQ(shot, 200);
    }
  }
}

// From the first tick an enemy is in view to the first shot: the level's reaction time (and
// up to half again), a tick or two for the aim, and fewer ticks the higher the level.
TEST_F(Senses, ReactionTimeFallsWithSkill) {
  double previous = 1e9;
  for (uint8_t level = 1; level <= 5; ++level) {
    SCOPED_TRACE(int(level));
    const int base = BotSkills[level].ReactionTicks;
    int sum = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      Start(level, seed);
      PlaceTarget(26, 180, false);
      int shot = FirstShot(200);
      EXPECT_GE(shot, base);
      EXPECT_LE(shot, base + base / 2 + 4);
      sum += shot;
    }
    double seconds = sum / 6.0 * TickMs / 1000;
    EXPECT_LT(seconds, previous);
    previous = seconds;
    if (level == 1) EXPECT_GE(seconds, 0.8);
    if (level == 5) EXPECT_LE(seconds, 0.35);
  }
}

}  // namespace
