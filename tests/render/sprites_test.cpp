#include <cmath>
#include <cstring>

#include "render/frame.h"
#include "render/images.h"
#include "render/sprites.h"
#include "render_fixture.h"
#include "shell/state.h"
#include "world/map.h"

namespace {

constexpr uint16_t Open = 0xFFFF;

class SpritesTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Looking along +x from (10.5, 10.5) with nothing in the way.
    CamX = CamY = 10.5f;
    DirX = 1.0f;
    DirY = 0.0f;
    PlaneX = -0.0f;
    PlaneY = 0.85f;
    EyeHeight = 165;
    FarthestWall = 100.0f;
    std::fill(&DepthBuffer[0][0], &DepthBuffer[0][0] + sizeof DepthBuffer / 2, Open);
    std::memset(FrameBits, 0, ViewWidth * ViewHeight * 4);
    // Red tells the texture column + 1, green the row + 1; the corner (the key) is 0.
    Coded.Width = Coded.Height = 64;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y)
        Coded.Pixels[x][y] = uint32_t(x + 1) << 16 | uint32_t(y + 1) << 8;
    Coded.Pixels[0][0] = 0;
  }

  struct Box {
    int left = 999, right = -1, top = 999, bottom = -1;
  };
  // The bounding box of the pixels whose depth the last sprites set.
  static Box Drawn() {
    Box b;
    for (int x = 0; x < ViewWidth; ++x)
      for (int y = 0; y < ViewHeight; ++y)
        if (DepthBuffer[x][y] != Open) {
          b.left = std::min(b.left, x), b.right = std::max(b.right, x);
          b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        }
    return b;
  }
  static int TexColumn(uint32_t p) { return int(p >> 16) - 1; }
  static int TexRow(uint32_t p) { return int(p >> 8 & 0xFF) - 1; }

  TSpriteImage Coded{};
};

TEST_F(SpritesTest, StandingSpriteTwoCellsAhead) {
  DrawSprite(0, Coded, false, 12.5f, 10.5f);
  // depth 1.9999999: spriteW 134 (half 67), spriteH 151, h 103, bottom 253.
  const Box b = Drawn();
  EXPECT_EQ(b.left, 133);
  EXPECT_EQ(b.right, 266);
  EXPECT_EQ(b.top, 102);
  EXPECT_EQ(b.bottom, 252);
  EXPECT_EQ(DepthBuffer[200][200], 199);
  EXPECT_EQ(TexColumn(Pixel(133, 150)), 0);
  EXPECT_EQ(TexColumn(Pixel(266, 150)), 63);
  EXPECT_EQ(TexRow(Pixel(200, 102)), 0);
  EXPECT_EQ(TexRow(Pixel(200, 252)), 63);
  // The key pixel (texture 0, 0) changes neither the frame nor the depth.
  EXPECT_EQ(Pixel(133, 102), 0u);
  EXPECT_EQ(DepthBuffer[133][102], Open);
}

TEST_F(SpritesTest, MirrorAndLeftClippingPickTheTextureColumn) {
  struct Case {
    float y;
    bool mirror;
    int firstColumn, firstTex, lastTex;
  } cases[] = {
      {10.5f, false, 133, 0, 63},
      {10.5f, true, 133, 63, 0},
      // screenX 23, half 67: the sprite starts 44 columns off the left edge.
      {9.0f, false, 0, 21, 63},
      {9.0f, true, 0, 41, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << (c.mirror ? " mirrored" : ""));
    std::fill(&DepthBuffer[0][0], &DepthBuffer[0][0] + sizeof DepthBuffer / 2, Open);
    DrawSprite(0, Coded, c.mirror, 12.5f, c.y);
    const Box b = Drawn();
    EXPECT_EQ(b.left, c.firstColumn);
    EXPECT_EQ(TexColumn(Pixel(b.left, 150)), c.firstTex);
    EXPECT_EQ(TexColumn(Pixel(b.right, 150)), c.lastTex);
  }
}

TEST_F(SpritesTest, RejectedSpritesTouchNothing) {
  TSpriteImage keyed{};  // 1 x 1 whose only pixel is its own key
  keyed.Width = keyed.Height = 1;
  struct Case {
    const char* what;
    float x, y;
    float farthest;
    const TSpriteImage* image;
  } cases[] = {
      {"within 0.01 of the plane", 10.505f, 10.5f, 100, &Coded},
      {"behind", 8.5f, 10.5f, 100, &Coded},
      {"at the farthest wall", 12.5f, 10.5f, std::nextafter(2.0f, 0.0f), &Coded},
      {"beyond the farthest wall", 12.5f, 10.5f, 1.5f, &Coded},
      {"wholly right of the view", 12.5f, 14.5f, 100, &Coded},
      {"self-keyed, however near", 10.6f, 10.5f, 100, &keyed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FarthestWall = c.farthest;
    DrawSprite(0, *c.image, false, c.x, c.y);
    EXPECT_EQ(Drawn().right, -1);
  }
  for (int i = 0; i < ViewWidth * ViewHeight; ++i) ASSERT_EQ(FrameBits[i], 0u) << i;
}

TEST_F(SpritesTest, VeryNearSpriteStaysInsideItsTexture) {
  // 0.02 ahead a 64-pixel sprite is thousands of columns wide; only the visible part is
  // walked, and its texture coordinates must stay in 0..63 (the sanitizer build checks).
  for (bool mirror : {false, true})
    for (float y : {10.5f, 10.49f, 10.51f}) {
      std::fill(&DepthBuffer[0][0], &DepthBuffer[0][0] + sizeof DepthBuffer / 2, Open);
      DrawSprite(0, Coded, mirror, 10.52f, y);
      const Box b = Drawn();
      EXPECT_EQ(b.left, 0);
      EXPECT_EQ(b.right, 399);
      EXPECT_EQ(b.top, 0);
      for (int x : {0, 399})
        for (int row : {0, b.bottom}) {
          EXPECT_GE(TexColumn(Pixel(x, row)), 0);
          EXPECT_LE(TexColumn(Pixel(x, row)), 63);
        }
    }
}

TEST_F(SpritesTest, DepthTestsAreStrict) {
  // Column 150: the wall is exactly as deep as the sprite, the column is skipped.
  // Column 200: rows 150..159 hold the sprite's own depth (kept), rows 160..169 one more.
  DepthBuffer[150][300] = 199;
  for (int y = 150; y < 160; ++y) DepthBuffer[200][y] = 199;
  for (int y = 160; y < 170; ++y) DepthBuffer[200][y] = 200;
  DrawSprite(0, Coded, false, 12.5f, 10.5f);
  EXPECT_EQ(Pixel(150, 200), 0u);
  EXPECT_EQ(DepthBuffer[150][200], Open);
  EXPECT_EQ(Pixel(151, 200) != 0u, true);
  EXPECT_EQ(Pixel(200, 155), 0u);
  EXPECT_NE(Pixel(200, 165), 0u);
  EXPECT_EQ(DepthBuffer[200][165], 199);
}

TEST_F(SpritesTest, HangingSpriteAboveTheEyeEndsAboveTheHorizon) {
  TSpriteImage hanging{};
  hanging.Width = 64;
  hanging.Height = 16;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 16; ++y) hanging.Pixels[x][y] = 0x00FF00FF;
  hanging.Pixels[10][15] = 0x123456;  // one visible pixel in the lowest row
  for (int x = 0; x < 64; ++x) hanging.Pixels[x][8] = 0x654321;
  DrawSprite(180, hanging, false, 12.5f, 10.5f);
  // h = Trunc(-15 / 2 * 1.25) = -9: the lower edge is row 140, 38 rows tall.
  const Box b = Drawn();
  EXPECT_EQ(b.bottom, 140);
  EXPECT_LT(b.bottom, 150);
  bool lowestRowShown = false;
  for (int x = 0; x < ViewWidth; ++x) lowestRowShown |= Pixel(x, 140) == 0x123456u;
  EXPECT_TRUE(lowestRowShown);
}

TEST_F(SpritesTest, DrawSpritesOrderAndWhoIsDrawn) {
  auto solid = [](TSpriteImage& img, uint32_t c) {
    img.Width = img.Height = 64;
    for (auto& column : img.Pixels)
      for (uint32_t& p : column) p = c;
    img.Pixels[0][0] = 0x0000FF;  // the key differs from the body
  };
  solid(SkinImages[1][0], 0x110000);
  solid(SkinImages[2][0], 0x220000);
  solid(SkinImages[3][29], 0x330000);
  solid(DecorImages['c'], 0x440000);
  solid(ItemImages['5'], 0x550000);
  solid(EffectImages[1][2], 0x660000);
  auto player = [](int slot, uint8_t state, uint8_t team, uint8_t frame, float x, float y) {
    Clients[slot].State = state;
    Clients[slot].Team = team;
    Clients[slot].Frame = frame;
    Clients[slot].FX = x;
    Clients[slot].FY = y;
  };
  // Slots 2 and 3 share a spot: the lower slot is drawn first and stays in front.
  player(2, 3, 1, 0, 12.5f, 9.5f);
  player(3, 4, 2, 0, 12.5f, 9.5f);
  player(4, 1, 2, 0, 16.5f, 11.0f);   // spectator: never drawn
  player(5, 3, 2, 0, 14.5f, 10.0f);   // the viewed player: never drawn
  player(6, 2, 3, 29, 20.5f, 12.5f);  // dead: drawn with its dying frame
  ViewIndex = 5;
  Statics[7] = {20.5f, 14.5f, 'c'};
  Items[3] = {'5', true, 30.5f, 10.5f};
  Items[4] = {'5', false, 16.5f, 10.0f};
  Effects[9] = {13.5f, 12.4f, 2, 1, 0};
  DrawSprites();

  auto colourAt = [](float x, float y) {
    // The centre column of the sprite at (x, y), one row above its lower edge.
    const float dx = x - CamX, dy = y - CamY;
    const int sx = int((dy / 0.85f / dx + 1) * 200);
    const int bottom = int(165 / dx * 1.25) + 150;
    return Pixel(sx, bottom - 3);
  };
  EXPECT_EQ(colourAt(12.5f, 9.5f), 0x110000u);
  EXPECT_EQ(colourAt(20.5f, 12.5f), 0x330000u);
  EXPECT_EQ(colourAt(20.5f, 14.5f), 0x440000u);
  EXPECT_EQ(colourAt(30.5f, 10.5f), 0x550000u);
  EXPECT_EQ(colourAt(13.5f, 12.4f), 0x660000u);
  EXPECT_EQ(colourAt(16.5f, 11.0f), 0u);
  EXPECT_EQ(colourAt(14.5f, 10.0f), 0u);
  EXPECT_EQ(colourAt(16.5f, 10.0f), 0u);
}

TEST_F(SpritesTest, EffectsTakeTheirLiftFromTheEffect) {
  EffectImages[0][0] = Coded;
  EffectImages[0][0].Lift = 0;
  Effects[0] = {12.5f, 10.5f, 0, 0, 48};
  DrawSprites();
  // Lift 48 raises the lower edge by Trunc(48 / 2 * 1.25) = 30 rows over the 252 of lift 0.
  EXPECT_EQ(Drawn().bottom, 222);
}

}  // namespace
