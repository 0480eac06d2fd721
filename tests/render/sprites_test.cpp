#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/buffers.h"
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

// Drawn pixel by pixel after the algorithm, in the given order, into frame and depth.
void DrawOneByOne(uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y,
                  std::vector<uint32_t>& frame, std::vector<uint16_t>& depth) {
  using LD = long double;
  const float dx = x - CamX, dy = y - CamY;
  const float invDet = float(1.0L / (LD(PlaneX) * DirY - LD(DirX) * PlaneY));
  const float d = float((-LD(PlaneY) * dx + LD(PlaneX) * dy) * invDet);
  if (d <= 0.01L || d >= FarthestWall) return;
  const float across = float((LD(DirY) * dx - LD(DirX) * dy) * invDet);
  const int h = int(LD(int(EyeHeight) - int(lift)) / d * 1.25L);
  const int screenX = int((LD(across) / d + 1) * 200), bottom = h + 150;
  const int spriteW = int(LD(image.Width) / d * 25 / 6) + 1, half = spriteW / 2;
  const int spriteH = int(LD(image.Height) / d * 4.6875L) + 1;
  if (screenX <= -half || screenX >= half + 400 || bottom <= 0 || bottom >= spriteH + 300) return;
  const uint16_t sdepth = uint16_t(int64_t(d * 100.0L));
  const int x0 = std::max(screenX - half, 0), x1 = std::min(screenX + half - 1, 399);
  const int y0 = std::max(bottom - spriteH, 0), y1 = std::min(bottom - 1, 299);
  float stepU = float(image.Width) / float(spriteW);
  const float stepV = float(image.Height) / float(spriteH);
  float u = screenX - half < 0 ? float(half - screenX) * stepU : 0.0f;
  if (mirror) stepU = -stepU, u = float(LD(image.Width) - u - 1);
  const float vStart = bottom - spriteH < 0 ? float(spriteH - bottom) * stepV : 0.0f;
  for (int col = x0; col <= x1; ++col, u = u + stepU) {
    if (sdepth >= depth[col * 301 + 300]) continue;
    float v = vStart;
    for (int row = y0; row <= y1; ++row, v = v + stepV) {
      const uint32_t p = image.Pixels[int(u)][int(v)];
      if (sdepth < depth[col * 301 + row] && p != image.Pixels[0][0]) {
        frame[col + row * 400] = p;
        depth[col * 301 + row] = sdepth;
      }
    }
  }
}

TEST_F(SpritesTest, DrawSpritesOnAnyDepthsDrawsWhatOneByOneDoes) {
  // Depths that vary down the columns (not only the caster's one per column), crowds of
  // overlapping and equally deep sprites, and keys inside the pictures: every pixel and
  // depth must come out as the sprites drawn one by one in their order make them.
  std::mt19937 rng(20261220);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&rng](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  auto picture = [&](TSpriteImage& img) {
    img.Width = uint8_t(pick(1, 64));
    img.Height = uint8_t(pick(1, 64));
    const uint32_t key = uint32_t(pick(0, 3));
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y)
        img.Pixels[x][y] = pick(0, 3) == 0 ? key : uint32_t(rng()) & 0xFFFFFF;
    img.Pixels[0][0] = key;
    img.Lift = uint8_t(pick(0, 3) == 0 ? pick(0, 200) : 0);
  };
  for (int c = 'a'; c <= 'z'; ++c) picture(DecorImages[c]);
  for (int c = '0'; c <= '9'; ++c) picture(ItemImages[c]);
  for (auto& team : SkinImages)
    for (TSpriteImage& img : team) picture(img);
  for (auto& kind : EffectImages)
    for (TSpriteImage& img : kind) picture(img);
  for (int scene = 0; scene < 40; ++scene) {
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    // A few distances only, so that many sprites share a depth and the depths below
    // can be made right at theirs.
    float ahead[6];
    for (float& a : ahead) a = pick(0, 5) == 0 ? real(10.3f, 10.6f) : real(10.6f, 40.0f);
    auto place = [&](float& x, float& y) {
      x = ahead[pick(0, 5)];
      y = 10.5f + (x - 10.5f) * real(-1.0f, 1.0f);
    };
    for (int i = 1; i <= MaxStatics; ++i) {
      Statics[i].Kind = pick(0, 2) == 0 ? 0 : char('a' + pick(0, 25));
      place(Statics[i].X, Statics[i].Y);
    }
    for (int i = 1; i <= MaxItems; ++i) {
      Items[i] = {char('0' + pick(0, 9)), pick(0, 1) == 0, 0, 0};
      place(Items[i].X, Items[i].Y);
    }
    ViewIndex = uint8_t(pick(1, MaxClients));
    for (int i = 1; i <= MaxClients; ++i) {
      TClient& c = Clients[i];
      c.State = uint8_t(pick(0, 4));
      c.Team = uint8_t(pick(0, 3));
      c.Frame = uint8_t(pick(0, 29));
      c.Mirror = pick(0, 1) == 1;
      place(c.FX, c.FY);
      if (i > 1 && pick(0, 3) == 0) c.FX = Clients[i - 1].FX, c.FY = Clients[i - 1].FY;
    }
    for (TEffect& e : Effects) {
      e = {0, 0, uint8_t(pick(0, 6)), uint8_t(pick(0, 2)),
           uint8_t(pick(0, 3) == 0 ? pick(0, 255) : 0)};
      place(e.X, e.Y);
    }
    // Depths right at the sprites' own and just beside them, as well as any others.
    std::vector<uint16_t> near;
    for (float a : ahead)
      for (int off = -2; off <= 2; ++off)
        near.push_back(uint16_t(int64_t((a - CamX) * 100.0L) + off));
    auto some = [&] {
      const int r = pick(0, 9);
      return r < 5   ? near[size_t(pick(0, int(near.size()) - 1))]
             : r < 9 ? uint16_t(pick(100, 3000))
                     : uint16_t(rng());
    };
    for (int x = 0; x < ViewWidth; ++x) {
      DepthBuffer[x][300] = pick(0, 2) == 0 ? some() : uint16_t(pick(2000, 4000));
      for (int y = 0; y < ViewHeight; ++y) DepthBuffer[x][y] = DepthBuffer[x][300];
    }
    // Blocks of 8 x 8 whose deepest depth is one of those, others of any depths.
    for (int by = 0; by < ViewHeight; by += 8)
      for (int bx = 0, top = some(); bx < ViewWidth; bx += 8) {
        const int kind = pick(0, 2) == 0 ? pick(0, 3) : 1;
        if (pick(0, 3) == 0) top = some();
        for (int x = bx; x < bx + 8; ++x)
          for (int y = by; y < std::min(by + 8, ViewHeight); ++y)
            if (kind == 1)
              DepthBuffer[x][y] = uint16_t(pick(0, 3) == 0 ? pick(0, top) : top);
            else if (kind == 2)
              DepthBuffer[x][y] = some();
      }
    for (int i = 0; i < ViewWidth * ViewHeight; ++i) FrameBits[i] = uint32_t(rng()) & 0xFFFFFF;

    std::vector<uint32_t> frame(FrameBits, FrameBits + ViewWidth * ViewHeight);
    std::vector<uint16_t> depth(&DepthBuffer[0][0], &DepthBuffer[0][0] + 400 * 301);
    for (int i = 1; i <= MaxStatics; ++i)
      if (Statics[i].Kind != 0) {
        const TSpriteImage& img = DecorImages[uint8_t(Statics[i].Kind)];
        DrawOneByOne(img.Lift, img, false, Statics[i].X, Statics[i].Y, frame, depth);
      }
    for (int i = 1; i <= MaxItems; ++i)
      if (Items[i].Present) {
        const TSpriteImage& img = ItemImages[uint8_t(Items[i].Kind)];
        DrawOneByOne(img.Lift, img, false, Items[i].X, Items[i].Y, frame, depth);
      }
    for (int i = 1; i <= MaxClients; ++i)
      if (i != ViewIndex && Clients[i].State > 1) {
        const TClient& c = Clients[i];
        const TSpriteImage& img = SkinImages[c.Team][c.Frame];
        DrawOneByOne(img.Lift, img, c.Mirror, c.FX, c.FY, frame, depth);
      }
    for (const TEffect& e : Effects)
      if (e.Frame < 4)
        DrawOneByOne(e.Lift, EffectImages[e.Kind][e.Frame], false, e.X, e.Y, frame, depth);
    DrawSprites();
    for (int x = 0; x < ViewWidth; ++x)
      for (int y = 0; y <= ViewHeight; ++y) {
        ASSERT_EQ(DepthBuffer[x][y], depth[x * 301 + y]) << "depth " << x << "," << y;
        if (y < ViewHeight) {
          ASSERT_EQ(Pixel(x, y), frame[x + y * 400]) << "pixel " << x << "," << y;
        }
      }
  }
}

}  // namespace
