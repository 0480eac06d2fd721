/*
 * Checks the map grid and the tables derived from it. Tests write characters straight into cells,
 * run ScanMapObjects where they need the item and decoration tables, and then read the tables or
 * ask the shot and movement queries, which take positions in units of 64 per cell. Grid and tables
 * are globals shared by all tests, so the fixture resets them before each one.
 */
#include "world/map.h"

#include <gtest/gtest.h>

namespace {

class MapTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWorld(); }
};

TEST_F(MapTest, ResetLeavesOpenFloorInsideBorderAndEmptyObjects) {
  // Everything is dirtied first; otherwise the checks could pass on what SetUp already left
  // behind.
  for (TEffect& e : Effects) e = TEffect{3.0f, 4.0f, 1, 2, 50};
  Items[7] = TItem{'5', true, 2.5f, 3.5f};
  Statics[3] = TStaticObject{1.5f, 1.5f, 'k'};
  Cell(10, 10) = 'A';
  ResetWorld();

  for (int x = 0; x < MapSize; ++x)
    for (int y = 0; y < MapSize; ++y) {
      const bool border = x == 0 || y == 0 || x == 63 || y == 63;
      ASSERT_EQ(Cell(x, y), border ? '[' : ' ') << x << "," << y;
    }
  // Items and statics are numbered from 1, so entry 0 is not checked.
  for (int n = 1; n <= MaxItems; ++n) {
    EXPECT_EQ(Items[n].Kind, '1');
    EXPECT_FALSE(Items[n].Present);
    EXPECT_EQ(Items[n].X, 0.0f);
  }
  for (int s = 1; s <= MaxStatics; ++s) EXPECT_EQ(Statics[s].Kind, 0);
  for (const TEffect& e : Effects) {
    // A frame of 4 or more marks an effect entry as free, so the whole table must be available
    // after a reset.
    EXPECT_GE(e.Frame, 4);
    EXPECT_EQ(e.Kind, 0);
    EXPECT_EQ(e.Lift, 0);
  }
  EXPECT_EQ(FloorColor, 0x767676u);
  EXPECT_EQ(CeilingColor, 0x4E4E4Eu);
}

TEST_F(MapTest, GridIsOneFlatXMajorBlock) {
  Cell(2, 5) = 'Q';
  EXPECT_EQ(MapGrid[2 * 64 + 5], 'Q');
}

TEST_F(MapTest, TileSetsHoldExactlyTheirCharacters) {
  for (int c = 0; c < 256; ++c) {
    // The range runs one past 'Z' to take in '[', the border character.
    const bool wall = c >= 'A' && c <= '[';
    const bool decor = c >= 'a' && c <= 'z';
    EXPECT_EQ(WallTiles.Has(uint8_t(c)), wall) << c;
    EXPECT_EQ(DecorTiles.Has(uint8_t(c)), decor) << c;
    EXPECT_EQ(ItemTiles.Has(uint8_t(c)), c >= '0' && c <= '9') << c;
    EXPECT_EQ(BlockingTiles.Has(uint8_t(c)), wall || (c >= 'e' && c <= 'z')) << c;
  }
}

TEST_F(MapTest, ScanCapsDecorationsAt128InXMajorOrder) {
  // 130 decorations: columns 1 and 2 give 62 each, then 6 more in column 3.
  int placed = 0;
  for (int x = 1; x <= 3 && placed < 130; ++x)
    for (int y = 1; y <= 62 && placed < 130; ++y, ++placed) Cell(x, y) = 'a' + placed % 26;
  ScanMapObjects();

  EXPECT_EQ(Statics[1].Kind, 'a');
  EXPECT_EQ(Statics[1].X, 1.5f);
  EXPECT_EQ(Statics[1].Y, 1.5f);
  EXPECT_EQ(Statics[63].X, 2.5f);  // column 2 follows all of column 1
  EXPECT_EQ(Statics[63].Y, 1.5f);
  // Columns 1 and 2 use up 124 numbers, so number 128 is the fourth cell of column 3, at y 4. It
  // was placed with index 127, and 127 % 26 = 23 gives 'x'.
  EXPECT_EQ(Statics[128].X, 3.5f);
  EXPECT_EQ(Statics[128].Y, 4.5f);
  EXPECT_EQ(Statics[128].Kind, 'a' + 127 % 26);
  // The two left over still block movement though nothing draws them.
  EXPECT_EQ(Cell(3, 6), 'a' + 129 % 26);
}

TEST_F(MapTest, ScanClearsStaticsLeftByAnEarlierMap) {
  Cell(5, 5) = 'b';
  Cell(6, 6) = 'c';
  ScanMapObjects();
  ASSERT_EQ(Statics[2].Kind, 'c');
  // The second scan finds one decoration fewer, so entry 2 would keep its old 'c' if the scan only
  // overwrote the entries it fills.
  Cell(6, 6) = ' ';
  ScanMapObjects();
  EXPECT_EQ(Statics[1].Kind, 'b');
  EXPECT_EQ(Statics[2].Kind, 0);
}

TEST_F(MapTest, ScanCapsItemsAt64AndNumbersXFirst) {
  Cell(2, 0) = '7';  // on the border: still recorded, after (1, 5)
  Cell(1, 5) = '3';
  int placed = 2;
  for (int x = 10; x <= 11; ++x)
    for (int y = 1; y <= 62 && placed < 70; ++y, ++placed) Cell(x, y) = '9';
  ScanMapObjects();

  EXPECT_EQ(Items[1].Kind, '3');
  EXPECT_EQ(Items[1].X, 1.5f);
  EXPECT_EQ(Items[1].Y, 5.5f);
  EXPECT_EQ(Items[2].Kind, '7');
  EXPECT_EQ(Items[2].X, 2.5f);
  EXPECT_EQ(Items[2].Y, 0.5f);
  // The scan records kind and place only; it does not mark the item as present.
  EXPECT_FALSE(Items[2].Present);
  EXPECT_EQ(Items[64].Kind, '9');
  // Column 10 supplies numbers 3..64; the six in column 11 get no entry.
  EXPECT_EQ(Items[64].X, 10.5f);
  EXPECT_EQ(Items[64].Y, 62.5f);
  EXPECT_EQ(Items[3].X, 10.5f);
  EXPECT_EQ(Items[3].Y, 1.5f);
}

TEST_F(MapTest, ScanRecordsBorderObjectsThenRepairsTheBorder) {
  Cell(0, 10) = 'f';  // decoration
  Cell(63, 4) = '2';  // pickup
  Cell(20, 0) = 'B';  // wall letter: kept
  Cell(30, 63) = ' ';
  Cell(63, 63) = '0';
  Cell(0, 20) = '~';  // in no set
  // Objects must be recorded before the border is repaired, since the repair overwrites their
  // cells with '['. Only wall letters survive it.
  ScanMapObjects();

  EXPECT_EQ(Statics[1].Kind, 'f');
  EXPECT_EQ(Statics[1].X, 0.5f);
  EXPECT_EQ(Statics[1].Y, 10.5f);
  EXPECT_EQ(Items[1].Kind, '2');
  EXPECT_EQ(Items[2].Kind, '0');
  EXPECT_EQ(Cell(0, 10), '[');
  EXPECT_EQ(Cell(63, 4), '[');
  EXPECT_EQ(Cell(20, 0), 'B');
  EXPECT_EQ(Cell(30, 63), '[');
  EXPECT_EQ(Cell(63, 63), '[');
  EXPECT_EQ(Cell(0, 20), '[');
}

TEST_F(MapTest, WallForShotStopsAtTheLastCellAndWrappedCoordinates) {
  // Cell 62 is read: open floor first, then a wall.
  EXPECT_FALSE(IsWallForShot(4031, 100));
  // 4031 / 64 is 62 and 100 / 64 is 1, so this is the cell being asked about.
  Cell(62, 1) = 'C';
  EXPECT_TRUE(IsWallForShot(4031, 100));
  Cell(62, 1) = ' ';
  // Beyond unit 4032 on either axis is wall without looking, even if the cell were open.
  Cell(63, 1) = ' ';
  Cell(1, 63) = ' ';
  EXPECT_TRUE(IsWallForShot(4032, 100));
  EXPECT_TRUE(IsWallForShot(100, 4032));
  // 65535 is what -1 becomes in 16 bits, so a shot leaving the map on the low side also ends here.
  EXPECT_TRUE(IsWallForShot(65535, 100));
  EXPECT_TRUE(IsWallForShot(100, 65535));
  // The border at index 0 is an ordinary '[' cell.
  EXPECT_TRUE(IsWallForShot(10, 100));
}

TEST_F(MapTest, DecorationsBlockMovementFromEButNeverShots) {
  // 'c' lies below 'e', the first decoration that blocks, so a player can walk through it.
  Cell(10, 10) = 'c';
  Cell(12, 10) = 'e';
  Cell(14, 10) = 'z';
  const uint16_t y = 10 * 64 + 32;
  EXPECT_TRUE(IsFreeSpot(10 * 64 + 32, y));
  EXPECT_FALSE(IsWallForShot(10 * 64 + 32, y));
  EXPECT_FALSE(IsFreeSpot(12 * 64 + 32, y));
  EXPECT_FALSE(IsWallForShot(12 * 64 + 32, y));
  EXPECT_FALSE(IsFreeSpot(14 * 64 + 32, y));
  EXPECT_FALSE(IsWallForShot(14 * 64 + 32, y));
}

// The spot is tested 15 units out on each side. From 625 the far edge is 640, the wall's first
// unit, while from 624 it is 639 and free. On the other side 718 - 15 = 703 still touches the wall
// and 719 - 15 = 704 does not.
TEST_F(MapTest, FreeSpotKeepsFifteenUnitsFromAWall) {
  Cell(10, 10) = 'A';  // units 640..703 on both axes
  struct Case {
    uint16_t x, y;
    bool free;
  } cases[] = {
      {624, 670, true},  {625, 670, false}, {718, 670, false}, {719, 670, true},
      {670, 624, true},  {670, 625, false}, {670, 718, false}, {670, 719, true},
      {625, 625, false}, {624, 624, true},  {719, 719, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFreeSpot(c.x, c.y), c.free) << c.x << "," << c.y;
}

TEST_F(MapTest, FreeSpotOutsideTheGridNeverReadsPastIt) {
  // Corners that wrap below zero or pass unit 4095 count as blocked.
  for (int c = 1; c < 63; ++c) Cell(c, 0) = Cell(0, c) = ' ';
  // With the low border open, a blocked result near zero comes from the wrapped corner and not
  // from a wall cell: 5 - 15 becomes 65526.
  Cell(0, 0) = ' ';
  EXPECT_FALSE(IsFreeSpot(5, 500));
  EXPECT_FALSE(IsFreeSpot(500, 5));
  EXPECT_FALSE(IsFreeSpot(4090, 500));
  EXPECT_FALSE(IsFreeSpot(65535, 65535));
  // 15 - 15 is exactly 0, the lowest corner that does not wrap, and the cells there were opened
  // above.
  EXPECT_TRUE(IsFreeSpot(15, 500));
}

}  // namespace
