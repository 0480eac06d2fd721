// The fast caster draws into a column-major scratch picture copied over in blocks, and the
// fast sprite drawer works out its texture rows and columns once per sprite. Here a plain,
// slow caster and sprite drawer, written step by step after the algorithm (one pixel at a
// time through PixelIndex, depths read and written where they are tested), draw the same
// random scenes: every pixel and every depth of the two must be the same.
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/buffers.h"
#include "render/caster.h"
#include "render/images.h"
#include "render/sprites.h"
#include "render_fixture.h"
#include "shell/state.h"
#include "world/map.h"

namespace {

using LD = long double;

// Both buffers are refilled for each scene. PlainFrame lies row after row, as the comparison reads
// it with col + row * 400, while the casting loop goes down columns and relies on PixelIndex to
// translate.
uint32_t PlainFrame[ViewWidth * ViewHeight];
// Entry 300 of a column, just past the last row, keeps the wall's depth. Sprites overwrite rows 0
// to 299 but leave that entry alone.
uint16_t PlainDepth[ViewWidth][ViewHeight + 1];
float PlainFarthest, PlainPlaneX, PlainPlaneY;
float PlainCameraX[ViewWidth];

// The '[' returned outside the grid is what stops a ray in an open map, so the walk below ends
// only while WallTiles holds '['.
uint8_t PlainCell(int x, int y) {
  if (x < 0 || y < 0 || x > 63 || y > 63) return '[';  // beyond the grid: border
  return MapGrid[x * 64 + y];
}

// Walks one ray per column from cell to cell until it meets a wall, then turns the distance into a
// depth and a textured slice. Sums run in long double and are narrowed to float at each store; the
// test compares exactly, so moving a narrowing can change the result.
void PlainCastWalls() {
  const int mapX0 = int(CamX), mapY0 = int(CamY);
  PlainFarthest = 0;
  PlainPlaneX = float(-LD(DirY) * PlaneScale);
  PlainPlaneY = float(LD(DirX) * PlaneScale);
  float cameraX = -1.0f;
  const bool inGrid = mapX0 >= 0 && mapY0 >= 0 && mapX0 < 64 && mapY0 < 64;
  uint8_t saved = 0;
  if (inGrid) {
    saved = MapGrid[mapX0 * 64 + mapY0];
    // A camera inside a wall would end every ray in its first cell, so that cell is blanked for
    // the walk and put back after the last column.
    if (WallTiles.Has(saved)) MapGrid[mapX0 * 64 + mapY0] = ' ';
  }
  for (int col = 0; col < 400; ++col) {
    PlainCameraX[col] = cameraX;
    float rayDirX = float(LD(PlainPlaneX) * cameraX + DirX);
    float rayDirY = float(LD(PlainPlaneY) * cameraX + DirY);
    // Both components are divided by further down, so an exact zero is replaced by a tiny positive
    // value.
    if (rayDirY == 0) rayDirY = float(0.00001L);
    if (rayDirX == 0) rayDirX = float(0.00001L);
    int mapX = mapX0, mapY = mapY0;
    const float sqX = float(LD(rayDirX) * rayDirX), sqY = float(LD(rayDirY) * rayDirY);
    // Ray length between two grid lines of the same axis: for a ray going 4 in x and 3 in y, about
    // 1.25 per x step and 1.67 per y step.
    const float deltaX = SqrtApprox(float(LD(sqY) / sqX + 1));
    const float deltaY = SqrtApprox(float(LD(sqX) / sqY + 1));
    int stepX, stepY;
    float sideX, sideY;
    if (rayDirX < 0) {
      stepX = -1;
      // Length to the first grid line: from CamX 10.25 it is a quarter of deltaX going down, three
      // quarters going up.
      sideX = float((LD(CamX) - mapX) * deltaX);
    } else {
      stepX = 1;
      sideX = float((LD(mapX) + 1 - CamX) * deltaX);
    }
    if (rayDirY < 0) {
      stepY = -1;
      sideY = float((LD(CamY) - mapY) * deltaY);
    } else {
      stepY = 1;
      sideY = float((LD(mapY) + 1 - CamY) * deltaY);
    }
    int side = 0;
    while (!WallTiles.Has(PlainCell(mapX, mapY))) {
      // The nearer grid line is crossed first, and a tie goes to y. The last crossing decides
      // which face was hit, and so the shading and the texture column.
      if (sideX < sideY) {
        sideX = float(LD(sideX) + deltaX);
        mapX += stepX;
        side = 0;
      } else {
        sideY = float(LD(sideY) + deltaY);
        mapY += stepY;
        side = 1;
      }
    }
    const uint8_t hit = PlainCell(mapX, mapY);
    // Going down an axis, the face met is the cell's upper edge, hence the added 1: from CamY 10.5
    // to cell 7 with rayDirY -1, (7 - 10.5 + 1) / -1 gives 2.5.
    float dist = side == 1 ? float((LD(mapY) - CamY + (1 - stepY) / 2) / rayDirY)
                           : float((LD(mapX) - CamX + (1 - stepX) / 2) / rayDirX);
    // Keeps the divisions below finite when the camera touches a face or stands outside the grid,
    // where the distance can be zero or negative.
    if (dist < 0.001L) dist = float(0.001L);
    if (dist > PlainFarthest) PlainFarthest = dist;
    const int S = int(LD(EyeHeight) / dist * 1.25L);
    // Hundredths of a cell, so 2.5 becomes 250. Sprites use the same scale, which makes the two
    // comparable.
    const uint16_t depth = uint16_t(int64_t(LD(dist) * 100));
    PlainDepth[col][300] = depth;
    if (hit == '[') {
      for (int y = 0; y < 300; ++y) {
        PlainDepth[col][y] = depth;
        // The border has no texture: ceiling down to row 150 and floor below it. It still sets
        // depths and so hides sprites behind it.
        PlainFrame[PixelIndex[col * 300 + y]] = y <= 150 ? CeilingColor : FloorColor;
      }
    } else {
      const TWallTexture& T = WallTextures[hit];
      // With EyeHeight 165 and distance 2, V is 150 and S is 103, so the slice runs from row 103
      // to row 253.
      const int V = int(300.0L / dist);
      const int top = 150 - V + S;
      int bottom = top + V;
      if (bottom > 299) bottom = 299;
      int first = top;
      if (first < 0) first = 0;
      float wallX = side == 1 ? float(CamX + LD(dist) * rayDirX) : float(CamY + LD(dist) * rayDirY);
      // Only the fraction within the cell matters: it picks the texture column.
      wallX = float(LD(wallX) - int64_t(wallX));
      int texX = int(LD(T.Width) * wallX);
      if ((side == 1 && rayDirY > 0) || (side == 0 && rayDirX < 0)) texX = T.Width - texX - 1;
      // The slice covers V + 1 rows, both ends included. Dividing by that keeps the last row
      // inside the texture: height 64 and V 150 reach 150 * 64 / 151, which is row 63.
      const float texStep = float(LD(T.Height) / (V + 1));
      // Rows cut off above the view still use up texture: with top at -38 the slice starts 38
      // steps in.
      float texPos = top < 0 ? float(LD(-top) * texStep) : 0.0f;
      for (int y = 0; y < 300; ++y) {
        PlainDepth[col][y] = depth;
        uint32_t& p = PlainFrame[PixelIndex[col * 300 + y]];
        if (y < first) {
          p = CeilingColor;
        } else if (y > bottom) {
          p = FloorColor;
        } else {
          const int texY = int(texPos);
          EXPECT_LT(texY, T.Height);
          p = side == 1 ? T.DarkPixels[texX][texY] : T.Pixels[texX][texY];
          texPos = float(LD(texPos) + texStep);
        }
      }
    }
    // Added up with rounding at each column, not computed from col, because the test compares
    // these running values exactly. The last column is near 0.995, not 1.
    cameraX = float(LD(cameraX) + 0.005L);
  }
  if (inGrid) MapGrid[mapX0 * 64 + mapY0] = saved;
}

// Turns the sprite's position into a depth and a sideways offset, then scales, clips and draws it.
// PlainCastWalls must have run for the same camera, since its plane, farthest distance and depths
// are used here.
void PlainDrawSprite(uint8_t lift, const TSpriteImage& image, bool mirror, float x, float y) {
  const float dx = float(LD(x) - CamX), dy = float(LD(y) - CamY);
  const float invDet = float(1.0L / (LD(PlainPlaneX) * DirY - LD(DirX) * PlainPlaneY));
  const float depth = float((-LD(PlainPlaneY) * dx + LD(PlainPlaneX) * dy) * invDet);
  // Drops sprites behind or almost at the camera, which also protects the divisions by depth, and
  // those no nearer than the farthest wall.
  if (depth <= 0.01L || depth >= PlainFarthest) return;
  const float across = float((LD(DirY) * dx - LD(DirX) * dy) * invDet);
  // Rows from the horizon down to the lower edge, negative when the lift exceeds the eye height.
  // Eye 165, lift 48 and depth 2 give 73.
  const int h = int(LD(int(EyeHeight) - int(lift)) / depth * 1.25L);
  const int screenX = int((LD(across) / depth + 1) * 200);
  const int bottom = h + 150;
  // The added 1 keeps the size, a divisor later on, above zero. Width 64 at depth 2 gives 134
  // columns.
  const int spriteW = int(LD(image.Width) / depth * 25 / 6) + 1;
  const int half = spriteW / 2;
  const int spriteH = int(LD(image.Height) / depth * 4.6875L) + 1;
  if (screenX <= -half || screenX >= half + 400 || bottom <= 0 || bottom >= spriteH + 300) return;
  const uint16_t sdepth = uint16_t(int64_t(LD(depth) * 100));
  int x0 = screenX - half, x1 = screenX + half - 1, y0 = bottom - spriteH, y1 = bottom - 1;
  if (x0 < 0) x0 = 0;
  if (x1 > 399) x1 = 399;
  if (y0 < 0) y0 = 0;
  if (y1 > 299) y1 = 299;
  float stepU = float(LD(image.Width) / spriteW);
  const float stepV = float(LD(image.Height) / spriteH);
  float u = screenX - half < 0 ? float(LD(half - screenX) * stepU) : 0.0f;
  if (mirror) {
    stepU = -stepU;
    // Mirrored columns count down from Width - 1. The last u may fall slightly below zero, as 63 -
    // 133 * 64 / 134 is about -0.52, and the cast still truncates it to column 0.
    u = float(LD(image.Width) - u - 1);
  }
  const float vStart = bottom - spriteH < 0 ? float(LD(spriteH - bottom) * stepV) : 0.0f;
  // A sprite one column wide has half 0, which puts x1 before x0, so nothing is drawn.
  if (x1 < x0) return;
  for (int col = x0; col <= x1; ++col) {
    const int tc = int(u);
    // The wall hides the whole column, equal depth included. u must still advance for the next
    // one.
    if (sdepth < PlainDepth[col][300]) {
      EXPECT_TRUE(tc >= 0 && tc < image.Width) << tc;
      float v = vStart;
      for (int row = y0; row <= y1; ++row) {
        if (sdepth < PlainDepth[col][row]) {
          const int tr = int(v);
          EXPECT_TRUE(tr >= 0 && tr < image.Height) << tr;
          const uint32_t p = image.Pixels[tc][tr];
          // The corner pixel's colour is the transparent key: matching pixels leave both frame and
          // depth untouched.
          if (p != image.Pixels[0][0]) {
            PlainFrame[PixelIndex[col * 300 + row]] = p;
            // Since the depth test is strict, a later sprite of equal depth loses to the one
            // already drawn.
            PlainDepth[col][row] = sdepth;
          }
        }
        v = float(LD(v) + stepV);
      }
    }
    u = float(LD(u) + stepU);
  }
}

// The order of the four groups, and of the slots within them, decides which of two equally deep
// sprites stays visible, so it must match DrawSprites.
void PlainDrawSprites() {
  for (int i = 1; i <= 128; ++i)
    if (Statics[i].Kind != 0) {
      const TSpriteImage& img = DecorImages[uint8_t(Statics[i].Kind)];
      PlainDrawSprite(img.Lift, img, false, Statics[i].X, Statics[i].Y);
    }
  for (int i = 1; i <= 64; ++i)
    if (Items[i].Present) {
      const TSpriteImage& img = ItemImages[uint8_t(Items[i].Kind)];
      PlainDrawSprite(img.Lift, img, false, Items[i].X, Items[i].Y);
    }
  for (int i = 1; i <= 24; ++i)
    if (i != ViewIndex && Clients[i].State > 1) {
      const TSpriteImage& img = SkinImages[Clients[i].Team][Clients[i].Frame];
      PlainDrawSprite(img.Lift, img, Clients[i].Mirror, Clients[i].FX, Clients[i].FY);
    }
  for (int e = 0; e < 64; ++e)
    if (Effects[e].Frame < 4)
      PlainDrawSprite(Effects[e].Lift, EffectImages[Effects[e].Kind][Effects[e].Frame], false,
                      Effects[e].X, Effects[e].Y);
}

// Builds random scenes from one fixed seed. Each helper draws from the same generator, so adding
// or moving a draw changes every scene after it.
class PlainRendererTest : public RenderTest {
 protected:
  std::mt19937 rng{20261220};

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  bool Chance(int percent) { return Int(0, 99) < percent; }

  void RandomTextures() {
    for (int c = 'A'; c <= 'Z'; ++c) {
      TWallTexture& t = WallTextures[c];
      const int kind = Int(0, 9);
      t.Width = uint16_t(kind == 0 ? 1 : kind == 1 ? 128 : Int(1, 128));
      t.Height = uint16_t(kind == 0 ? 1 : kind == 2 ? 128 : Int(1, 128));
      for (int x = 0; x < t.Width; ++x)
        for (int y = 0; y < t.Height; ++y) {
          t.Pixels[x][y] = uint32_t(rng()) & 0xFFFFFF;
          // Halves each channel; the mask drops the bit shifted in from the channel above, so
          // 0x000100 becomes 0 and not 0x000080.
          t.DarkPixels[x][y] = (t.Pixels[x][y] >> 1) & 0x7F7F7F;
        }
    }
  }

  void RandomSprite(TSpriteImage& img) {
    const int kind = Int(0, 9);
    img.Width = uint8_t(kind == 0 ? 1 : kind == 1 ? 64 : Int(1, 64));
    img.Height = uint8_t(kind == 0 ? 1 : kind == 1 ? 64 : Int(1, 64));
    const uint32_t key = Chance(30) ? 0xFF00FF : uint32_t(rng()) & 0xFFFFFF;
    for (int x = 0; x < img.Width; ++x)
      for (int y = 0; y < img.Height; ++y)
        img.Pixels[x][y] = Chance(25) ? key : uint32_t(rng()) & 0xFFFFFF;
    img.Pixels[0][0] = key;
    // Magenta-keyed pictures hang: height 16 gives lift 180, height 64 gives 0. Other keys stand
    // on the floor.
    img.Lift = key == 0xFF00FF ? uint8_t(int(240.0L - 3.75L * img.Height)) : 0;
  }

  void RandomImages() {
    RandomTextures();
    for (int c = 'a'; c <= 'z'; ++c) RandomSprite(DecorImages[c]);
    for (int c = '0'; c <= '9'; ++c) RandomSprite(ItemImages[c]);
    for (auto& team : SkinImages)
      for (TSpriteImage& img : team) RandomSprite(img);
    for (auto& kind : EffectImages)
      for (TSpriteImage& img : kind) RandomSprite(img);
  }

  void RandomMap() {
    ResetWorld();
    const int walls = Int(0, 400);
    for (int i = 0; i < walls; ++i) {
      const int r = Int(0, 19);
      Cell(Int(1, 62), Int(1, 62)) = uint8_t(r == 0   ? '['
                                             : r == 1 ? 'a' + Int(0, 25)
                                                      : 'A' + Int(0, 25));
    }
    if (Chance(20))
      for (int i = 0; i < 64; ++i) Cell(i, 0) = Cell(0, i) = uint8_t('A' + Int(0, 25));
  }

  // A camera somewhere useful: open floor, a map-unit position, up against a wall face
  // (closer than a thousandth), inside a wall, or on the grid's outer edge.
  void RandomCamera() {
    const int where = Int(0, 9);
    float x = Real(1.0f, 63.0f), y = Real(1.0f, 63.0f);
    if (where == 0) {
      x = float(LD(Int(65, 4031)) / 64);
      y = float(LD(Int(65, 4031)) / 64);
    } else if (where == 1 || where == 2) {
      const int cx = Int(2, 61), cy = Int(2, 61);
      Cell(cx, cy) = uint8_t('A' + Int(0, 25));
      const float gap = Real(0.0f, 0.002f);
      x = Chance(50) ? cx - gap : cx + 1 + gap;
      y = cy + Real(0.0f, 1.0f);
      // Swapping the axes tests the other pair of faces. The old cell is cleared before the new
      // one is set, so a wall with cx equal to cy survives.
      if (Chance(50)) std::swap(x, y), Cell(cx, cy) = ' ', Cell(cy, cx) = 'B';
    } else if (where == 3) {
      const int cx = Int(1, 62), cy = Int(1, 62);
      Cell(cx, cy) = 'C';
      x = cx + Real(0.0f, 1.0f);
      y = cy + Real(0.0f, 1.0f);
    } else if (where == 4) {
      // 64.0 falls in cell 64, outside the grid, where no cell is blanked.
      const float edge[] = {0.0f, 0.0f, 63.99f, 64.0f, 0.5f};
      x = edge[Int(0, 4)];
      y = Chance(50) ? edge[Int(0, 4)] : Real(0.0f, 64.0f);
      if (Chance(50)) std::swap(x, y);
    }
    PlaceViewer(x, y, 0);
    Clients[1].Angle = uint16_t(Chance(80) ? Int(0, 359) : Int(0, 65535));
    Clients[1].State = 2;  // the snapshot's angle, any 16-bit value
    Clients[1].PrevState = 2;
    UpdateCamera();
    // Set after UpdateCamera, so this value is the one both casters read.
    EyeHeight = uint8_t(Chance(50) ? 165 : Int(20, 165));
  }

  // Needs the camera in place. It aims within 0.9 radians of the view, with about a tenth of the
  // sprites almost touching the camera and a tenth behind it.
  void PlaceSprite(float& x, float& y) {
    const LD a = LD(ViewAngle) * 0.0174532925L + Real(-0.9f, 0.9f);
    const int r = Int(0, 9);
    const float d = r == 0 ? Real(0.0f, 0.05f) : r == 1 ? Real(-2.0f, 0.0f) : Real(0.05f, 30.0f);
    x = float(CamX + d * std::cos(a));
    y = float(CamY + d * std::sin(a));
  }

  void RandomSprites() {
    for (int i = 1; i <= 128; ++i) {
      Statics[i].Kind = Chance(60) ? char('a' + Int(0, 25)) : 0;
      PlaceSprite(Statics[i].X, Statics[i].Y);
    }
    for (int i = 1; i <= 64; ++i) {
      Items[i].Kind = char('0' + Int(0, 9));
      Items[i].Present = Chance(60);
      PlaceSprite(Items[i].X, Items[i].Y);
    }
    // 0 hides nobody, since the drawing loop starts at slot 1.
    ViewIndex = uint8_t(Int(0, 24));
    for (int i = 1; i <= 24; ++i) {
      TClient& c = Clients[i];
      if (i == 1) continue;  // the camera
      c.State = uint8_t(Int(0, 5));
      c.Team = uint8_t(Int(0, 3));
      c.Frame = uint8_t(Int(0, 29));
      c.Mirror = Chance(50);
      PlaceSprite(c.FX, c.FY);
      if (i > 2 && Chance(10)) c.FX = Clients[i - 1].FX, c.FY = Clients[i - 1].FY;  // a tie
    }
    for (TEffect& e : Effects) {
      e.Frame = uint8_t(Int(0, 8));
      e.Kind = uint8_t(Int(0, 2));
      e.Lift = uint8_t(Chance(30) ? Int(0, 255) : 0);
      PlaceSprite(e.X, e.Y);
    }
  }
};

// Walls are compared before any sprite is drawn, so a caster difference shows up as one.
TEST_F(PlainRendererTest, FastCasterAndSpritesDrawWhatThePlainOnesDraw) {
  RandomImages();
  for (int scene = 0; scene < 300; ++scene) {
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    RandomMap();
    RandomCamera();
    RandomSprites();
    const std::vector<uint8_t> grid(MapGrid, MapGrid + sizeof MapGrid);
    SCOPED_TRACE(testing::Message() << "camera " << CamX << "," << CamY << " angle " << ViewAngle
                                    << " eye " << int(EyeHeight));

    // The two renderers start from different fills, so a pixel or depth that both leave unwritten
    // also fails the comparison.
    std::fill(PlainFrame, PlainFrame + ViewWidth * ViewHeight, 0xABCDEFu);
    std::memset(PlainDepth, 0x5A, sizeof PlainDepth);
    PlainCastWalls();
    ASSERT_EQ(std::memcmp(grid.data(), MapGrid, sizeof MapGrid), 0);

    std::fill(FrameBits, FrameBits + ViewWidth * ViewHeight, 0x123456u);
    std::memset(DepthBuffer, 0xA5, sizeof DepthBuffer);
    CastWalls();
    ASSERT_EQ(std::memcmp(grid.data(), MapGrid, sizeof MapGrid), 0);
    ASSERT_EQ(PlaneX, PlainPlaneX);
    ASSERT_EQ(PlaneY, PlainPlaneY);
    ASSERT_EQ(FarthestWall, PlainFarthest);
    for (int col = 0; col < ViewWidth; ++col)
      ASSERT_EQ(LastRays[col].CameraX, PlainCameraX[col]) << col;

    auto compare = [](const char* stage) {
      for (int col = 0; col < ViewWidth; ++col) {
        ASSERT_EQ(DepthBuffer[col][300], PlainDepth[col][300]) << stage << " wall of " << col;
        for (int row = 0; row < ViewHeight; ++row) {
          ASSERT_EQ(FrameBits[col + row * 400], PlainFrame[col + row * 400])
              << stage << " pixel " << col << "," << row;
          ASSERT_EQ(DepthBuffer[col][row], PlainDepth[col][row])
              << stage << " depth " << col << "," << row;
        }
      }
    };
    compare("walls");
    // A failed ASSERT inside the lambda leaves only the lambda, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;

    PlainDrawSprites();
    DrawSprites();
    compare("sprites");
    if (HasFatalFailure()) return;
  }
}

}  // namespace
