#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "render/buffers.h"
#include "render/caster.h"
#include "render/images.h"
#include "render_fixture.h"
#include "shell/state.h"
#include "world/map.h"

namespace {

class FrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Texture 'B': red tells the column (2x + 2, so it survives darkening), green the row,
    // blue whether the lit (0x80) or the dark (0x40) side was drawn.
    TWallTexture& t = WallTextures['B'];
    t.Width = 64;
    t.Height = 64;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y) {
        t.Pixels[x][y] = uint32_t(2 * x + 2) << 16 | uint32_t(2 * y + 2) << 8 | 0x80;
        t.DarkPixels[x][y] = (t.Pixels[x][y] >> 1) & 0x7F7F7F;
      }
  }

  void Frame(float x, float y, uint16_t angle) {
    PlaceViewer(x, y, angle);
    UpdateCamera();
    CastWalls();
  }

  static int TexColumn(uint32_t p) {
    return (p & 0xFF) == 0x80 ? int(p >> 16) / 2 - 1 : int(p >> 16) - 1;
  }
  static bool Dark(uint32_t p) { return (p & 0xFF) == 0x40; }
};

TEST_F(FrameTest, SqrtApproxIsOneNewtonStepOfTheBitTrick) {
  EXPECT_EQ(SqrtApprox(1.0f), 1.0016958f);
  EXPECT_EQ(SqrtApprox(4.0f), 2.0033915f);
  for (float x : {0.01f, 2.0f, 3.3f, 1000.0f, 123456.0f})
    EXPECT_NEAR(SqrtApprox(x) / std::sqrt(x), 1.0, 0.0018) << x;
}

TEST_F(FrameTest, ColumnRaysAccumulateTheCameraPlaneInSinglePrecision) {
  Frame(10.5f, 10.5f, 0);
  EXPECT_EQ(DirX, 1.0f);
  EXPECT_EQ(DirY, 0.0f);
  EXPECT_EQ(PlaneY, 0.85f);
  EXPECT_EQ(LastRays[0].CameraX, -1.0f);
  EXPECT_EQ(LastRays[0].DirX, 1.0f);
  EXPECT_EQ(LastRays[0].DirY, -0.85f);
  // Column 200 is not the exact centre: the sum of 200 steps of 0.005 misses 0.
  EXPECT_EQ(LastRays[200].DirX, 1.0f);
  EXPECT_NEAR(LastRays[200].CameraX, -0.0000008, 0.00000005);
  EXPECT_NEAR(LastRays[200].DirY, -0.00000069, 0.00000005);
  EXPECT_NE(LastRays[200].DirY, 0.0f);
  EXPECT_NEAR(LastRays[399].CameraX, 0.9949984, 0.0000001);
}

TEST_F(FrameTest, TextureColumnsRunMirroredOnTheFacesThatNeedIt) {
  // The centre column meets a wall 1.5 away where the ray crosses the face 0.3 along the
  // cell: column Trunc(64 * 0.3) = 19, or 64 - 19 - 1 = 44 mirrored.
  struct Case {
    float camX, camY;
    uint16_t angle;
    int wallX, wallY;
    int column;
    bool dark;
  } cases[] = {
      {10.5f, 10.3f, 0, 12, 10, 19, false},   // along +x
      {10.5f, 10.3f, 180, 8, 10, 44, false},  // along -x: mirrored
      {10.3f, 10.5f, 90, 10, 12, 44, true},   // along +y: dark and mirrored
      {10.3f, 10.5f, 270, 10, 8, 19, true},   // along -y: dark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    ResetWorld();
    Cell(c.wallX, c.wallY) = 'B';
    Frame(c.camX, c.camY, c.angle);
    const uint32_t p = Pixel(200, 150);
    EXPECT_EQ(Dark(p), c.dark);
    EXPECT_EQ(TexColumn(p), c.column);
    EXPECT_EQ(DepthBuffer[200][300], 150);
    EXPECT_EQ(DepthBuffer[200][0], 150);
  }
}

TEST_F(FrameTest, WallSliceHeightAndTextureRows) {
  // A wall 1.5 away, eye at 165: V = 200, S = 137, so rows 87..287 show the wall.
  Cell(12, 10) = 'B';
  Frame(10.5f, 10.3f, 0);
  EXPECT_EQ(EyeHeight, 165);
  EXPECT_EQ(Pixel(200, 86), CeilingColor);
  EXPECT_EQ(Pixel(200, 87), WallTextures['B'].Pixels[19][0]);
  EXPECT_EQ(Pixel(200, 287), WallTextures['B'].Pixels[19][63]);
  EXPECT_EQ(Pixel(200, 288), FloorColor);
}

TEST_F(FrameTest, BorderWallIsOpenSpaceButKeepsItsDepth) {
  Frame(10.5f, 10.5f, 0);  // an empty map: every ray ends on the '[' ring
  EyeHeight = 20;          // the split does not follow the eye
  CastWalls();
  for (int col : {0, 200, 399}) {
    for (int y = 0; y < 300; ++y)
      ASSERT_EQ(Pixel(col, y), y <= 150 ? CeilingColor : FloorColor) << col << "," << y;
  }
  EXPECT_EQ(DepthBuffer[200][300], 5250);  // 52.5 cells to x = 63
  EXPECT_EQ(DepthBuffer[200][299], 5250);
  EXPECT_EQ(WallDepths[200], 5250);
  EXPECT_GE(FarthestWall, 52.5f);
}

TEST_F(FrameTest, CameraInsideAWallSeesOutAndTheCellComesBack) {
  Cell(12, 10) = 'B';
  Cell(20, 10) = 'B';
  Frame(12.5f, 10.5f, 0);
  EXPECT_EQ(Cell(12, 10), 'B');
  EXPECT_EQ(DepthBuffer[200][300], 750);      // the wall at x = 20
  EXPECT_EQ(TexColumn(Pixel(200, 150)), 31);  // just short of the face's middle
  // Once the camera has left it, the cell is a wall again for the next frame's rays.
  Frame(10.5f, 10.5f, 0);
  EXPECT_EQ(DepthBuffer[200][300], 150);
}

TEST_F(FrameTest, ARayThroughACornerStepsInYFirst) {
  // From here, at angle 13, column 340's ray meets the corner of cell (10, 10) with sideX
  // exactly equal to sideY: it steps into (10, 11), never into (11, 10).
  struct Case {
    int wallX, wallY;
    bool stops;
  } cases[] = {{10, 11, true}, {11, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wallX << "," << c.wallY);
    ResetWorld();
    Cell(c.wallX, c.wallY) = 'B';
    Frame(10.265625f, 10.296875f, 13);
    if (c.stops) {
      EXPECT_TRUE(Dark(Pixel(340, 150)));    // met along y
      EXPECT_EQ(DepthBuffer[340][300], 87);  // (11 - 10.296875) / 0.8047
    } else {
      EXPECT_GT(DepthBuffer[340][300], 1000);  // on to the border
    }
  }
}

TEST_F(FrameTest, WallCloserThanAThousandthFillsTheWholeColumn) {
  Cell(12, 10) = 'B';
  Frame(11.9995f, 10.5f, 0);
  EXPECT_EQ(DepthBuffer[200][300], 0);
  std::set<int> rows;
  for (int y = 0; y < 300; ++y) {
    const uint32_t p = Pixel(200, y);
    ASSERT_EQ(p & 0xFF, 0x80u) << y;  // texture, never ceiling or floor
    rows.insert(int(p >> 8 & 0xFF));
  }
  EXPECT_LE(rows.size(), 2u);  // 300 rows of a 300000-row slice: a thin band
}

TEST_F(FrameTest, RaysThatWouldLeaveTheGridEndAsBorder) {
  // An unplaced slot sits at (0, 0); nothing outside MapGrid may be read, and every ray
  // must end. Under the sanitizer build a stray read is a failure of its own.
  struct Case {
    float x, y;
    uint16_t angle;
  } cases[] = {{0, 0, 0}, {0, 0, 225}, {63.5f, 63.5f, 45}, {63.99f, 32, 0}, {64, 10, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " @" << c.angle);
    ResetWorld();
    std::vector<uint8_t> before(MapGrid, MapGrid + sizeof MapGrid);
    Frame(c.x, c.y, c.angle);
    EXPECT_EQ(std::memcmp(before.data(), MapGrid, sizeof MapGrid), 0);
    for (int col = 0; col < 400; col += 57)
      for (int y = 0; y < 300; ++y)
        ASSERT_EQ(Pixel(col, y), y <= 150 ? CeilingColor : FloorColor) << col << "," << y;
  }
}

TEST_F(FrameTest, UnplacedViewBeforeTheFirstSnapshotDrawsFromTheZeroSlot) {
  ViewIndex = 0;
  UpdateCamera();
  CastWalls();
  EXPECT_EQ(CamX, 0.0f);
  EXPECT_EQ(Cell(0, 0), '[');
  EXPECT_EQ(Pixel(399, 299), FloorColor);
}

TEST_F(FrameTest, DeadViewSinksAndTurnsRedThenRecovers) {
  PlaceViewer(10.5f, 10.5f, 20);
  LocalAngle = 10;
  UpdateCamera();
  EXPECT_EQ(ViewAngle, 10);  // own, alive: the mouse's angle
  Clients[1].State = 2;
  std::vector<int> eye;
  for (int i = 0; i < 28; ++i) {
    UpdateCamera();
    eye.push_back(EyeHeight);
  }
  std::vector<int> expected;
  for (int h = 159; h >= 21; h -= 6) expected.push_back(h);
  while (expected.size() < eye.size()) expected.push_back(20);
  EXPECT_EQ(eye, expected);
  EXPECT_EQ(ViewAngle, 20);  // dead: the snapshot's angle
  for (int i = 0; i < 40; ++i) UpdateCamera();
  EXPECT_EQ(TintR, 255);
  EXPECT_EQ(TintG, 131);
  EXPECT_EQ(TintB, 131);

  // Still tinted from elsewhere, a living view climbs back by 2 per frame...
  Clients[1].State = 3;
  Clients[1].PrevState = 3;
  TintR = 200;
  UpdateCamera();
  EXPECT_EQ(EyeHeight, 165);
  EXPECT_EQ(TintR, 202);
  EXPECT_EQ(TintG, 133);
  // ...but coming back from death clears it at once.
  Clients[1].PrevState = 2;
  UpdateCamera();
  EXPECT_EQ(TintR, 255);
  EXPECT_EQ(TintG, 255);
}

TEST_F(FrameTest, ViewAngleFollowsTheMouseOnlyForTheOwnLivingView) {
  struct Case {
    const char* what;
    uint8_t viewIndex, state;
    uint16_t angle;
  } cases[] = {
      {"own, alive: the mouse's angle truncated", 1, 3, 10},
      {"own, firing", 1, 4, 10},
      {"own, dead: the snapshot's angle", 1, 2, 20},
      {"another player's view", 2, 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceViewer(10.5f, 10.5f, 20);
    Clients[2] = Clients[1];
    Clients[2].Angle = 30;
    LocalAngle = 10.7f;
    ViewIndex = c.viewIndex;
    Clients[c.viewIndex].State = c.state;
    UpdateCamera();
    EXPECT_EQ(ViewAngle, c.angle);
  }
  // Degrees become radians by the decimal factor 0.0174532925, a little short of pi / 180:
  // at 90 degrees the direction keeps a trace of x.
  PlaceViewer(10.5f, 10.5f, 90);
  UpdateCamera();
  EXPECT_EQ(DirY, 1.0f);
  EXPECT_NEAR(DirX, 1.7948966e-9, 1e-15);
}

TEST_F(FrameTest, InitFrameBufferSharesTheMemoryWithTheImage) {
  EXPECT_EQ(FrameImage.constBits(), reinterpret_cast<const uchar*>(FrameBits));
  EXPECT_EQ(FrameImage.format(), QImage::Format_RGB32);
  EXPECT_EQ(PixelIndex[399 * 300 + 299], 399 + 299 * 400);
  EXPECT_EQ(PixelIndex[1 * 300 + 2], 1 + 2 * 400);
  EXPECT_EQ(ViewRect.Right, 399);
  EXPECT_EQ(ViewRect.Bottom, 299);
  FrameBits[5 + 7 * 400] = 0x123456;
  EXPECT_EQ(FrameImage.pixel(5, 7) & 0xFFFFFF, 0x123456u);
}

TEST_F(FrameTest, AStillCameraKeepsItsWallsAndAnyChangeCastsThemAgain) {
  // Whatever changed since the frame before, the walls must come out as a camera arriving
  // fresh sees them; a camera that stayed gets every pixel and depth written again.
  struct TState {
    float x = 10.5f, y = 10.3f;
    uint16_t angle = 10;
    uint8_t eye = 165;
    bool wall = true;  // the wall nearest ahead
    uint16_t width = 64, height = 64;
  };
  struct TCast {
    std::vector<uint32_t> frame;
    std::vector<uint16_t> depths;
    float farthest;
    bool operator==(const TCast&) const = default;
  };
  const auto cast = [this](const TState& s) {
    for (int y = 9; y <= 11; ++y) Cell(13, y) = 'B';
    Cell(12, 10) = s.wall ? 'B' : ' ';
    WallTextures['B'].Width = s.width;
    WallTextures['B'].Height = s.height;
    PlaceViewer(s.x, s.y, s.angle);
    UpdateCamera();
    EyeHeight = s.eye;
    CastWalls();
    return TCast{std::vector<uint32_t>(FrameBits, FrameBits + ViewWidth * ViewHeight),
                 std::vector<uint16_t>(&DepthBuffer[0][0], &DepthBuffer[0][0] + 400 * 301),
                 FarthestWall};
  };
  const TState before;
  struct Case {
    const char* what;
    TState after;
  } cases[] = {
      {"nothing", before},
      {"x", {.x = 10.6f}},
      {"y", {.y = 10.4f}},
      {"angle", {.angle = 11}},
      {"eye", {.eye = 100}},
      {"map", {.wall = false}},
      {"texture width", {.width = 32}},
      {"texture height", {.height = 32}},
  };
  const TCast first = cast(before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TState elsewhere{.x = 30.5f, .y = 30.5f};  // cast before each, so the next is fresh
    cast(elsewhere);
    const TCast fresh = cast(c.after);
    if (std::strcmp(c.what, "nothing") != 0) {
      EXPECT_FALSE(fresh == first);  // the change shows
    }
    cast(elsewhere);
    cast(before);
    std::fill(FrameBits, FrameBits + ViewWidth * ViewHeight, 0x123456u);
    std::memset(DepthBuffer, 0xA5, sizeof DepthBuffer);
    FarthestWall = -1.0f;
    EXPECT_TRUE(cast(c.after) == fresh);
  }
}

}  // namespace
