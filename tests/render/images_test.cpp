/*
 * Checks how picture files become wall textures, sprites and heads-up pictures. The tests write
 * small bitmaps under the names the loader looks for, call LoadSpriteImage for one sprite or
 * LoadImages for the whole set, and then read the shared image arrays, the positions derived from
 * picture sizes and the lines logged to the headless window. Much depends on the loading order,
 * since a sprite without a usable file takes over what the sprite before it left.
 */
#include <QImage>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "render/images.h"
#include "render_fixture.h"
#include "shell/link.h"

namespace {

class ImagesTest : public RenderTest {};

// Compares whole lines, so the expected text must be exact. Lines stay in the list until a test
// clears it.
bool Logged(const std::string& line) {
  const auto& items = HeadlessWindow().Items;
  return std::find(items.begin(), items.end(), line) != items.end();
}

// The lift of a magenta-keyed sprite is 3.75 for each row it falls short of 64: 32 rows give 32 *
// 3.75 = 120, and 10 rows give 202.5, stored as 202. The key must match exactly, so 0xFE00FF gives
// no lift. The 80-row picture is first cut to 64 and so gets 0.
TEST_F(ImagesTest, MagentaKeyLiftsTheSpriteUnderTheCeiling) {
  struct Case {
    int height;
    uint32_t key;
    uint8_t lift;
  } cases[] = {
      {64, 0xFF00FF, 0},  {32, 0xFF00FF, 120}, {10, 0xFF00FF, 202},
      {1, 0xFF00FF, 236}, {32, 0xFE00FF, 0},   {80, 0xFF00FF, 0},  // 80 rows are cut to 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " rows, key " << std::hex << c.key);
    WriteBmp("sprites\\t.bmp", SolidImage(5, c.height, c.key));
    TSpriteImage image{};
    LoadSpriteImage("sprites\\t.bmp", image);
    EXPECT_EQ(image.Pixels[0][0], c.key);
    EXPECT_EQ(image.Width, 5);
    EXPECT_EQ(image.Height, std::min(c.height, 64));
    EXPECT_EQ(image.Lift, c.lift);
  }
}

TEST_F(ImagesTest, MissingSpriteFileKeepsPixelsAndSizeButRecomputesLift) {
  TSpriteImage image{};
  image.Pixels[0][0] = 0xFF00FF;
  image.Pixels[1][2] = 0x123456;
  image.Width = 7;
  image.Height = 32;
  // A stale value that must not survive: the lift is worked out from the kept height and corner
  // pixel, so 32 rows under a magenta corner give 120 even without a file.
  image.Lift = 9;
  LoadSpriteImage("sprites\\none.bmp", image);
  EXPECT_EQ(image.Width, 7);
  EXPECT_EQ(image.Pixels[1][2], 0x123456u);
  EXPECT_EQ(image.Lift, 120);

  TSpriteImage empty{};
  LoadSpriteImage("sprites\\none.bmp", empty);
  // A size of zero becomes 1 by 1, so that an image never loaded still has a pixel to draw.
  EXPECT_EQ(empty.Width, 1);
  EXPECT_EQ(empty.Height, 1);
  EXPECT_EQ(empty.Lift, 0);
}

TEST_F(ImagesTest, WallTexturesAreCutTo128ColumnsAndDarkened) {
  QImage wide = SolidImage(200, 50, 0x204060);
  wide.setPixel(0, 0, 0xFFFF0000);     // red
  wide.setPixel(127, 49, 0xFF0A0B0C);  // last column that is read
  // Each channel is halved on its own: 0x81 becomes 0x40. Shifting the whole word without masking
  // would carry the low bits of red and green into the top of the next channel and give 0x40C0C0.
  wide.setPixel(5, 7, 0xFF818181);     // odd channels lose their low bit when darkened
  WriteBmp("sprites\\wB.bmp", wide);
  LoadImages();

  const TWallTexture& t = WallTextures['B'];
  EXPECT_EQ(t.Width, 128);
  EXPECT_EQ(t.Height, 50);
  EXPECT_EQ(t.Pixels[0][0], 0x00FF0000u);
  EXPECT_EQ(t.DarkPixels[0][0], 0x007F0000u);
  EXPECT_EQ(t.Pixels[127][49], 0x000A0B0Cu);
  EXPECT_EQ(t.Pixels[5][7], 0x00818181u);
  EXPECT_EQ(t.DarkPixels[5][7], 0x00404040u);
  EXPECT_EQ(t.Pixels[64][20], 0x00204060u);
  EXPECT_EQ(t.DarkPixels[64][20], 0x00102030u);
  EXPECT_EQ(t.Pixels[0][50], 0u);  // rows past the file stay empty

  // A missing texture is a black 1 x 1 and says nothing.
  EXPECT_EQ(WallTextures['A'].Width, 1);
  EXPECT_EQ(WallTextures['A'].Height, 1);
  EXPECT_EQ(WallTextures['A'].Pixels[0][0], 0u);
  // Unlike a missing heads-up picture, a missing wall texture adds no line to the log.
  EXPECT_FALSE(Logged("sprites\\wA.bmp not found!"));
}

TEST_F(ImagesTest, MissingSpriteFilesInheritThePreviousFileOfTheOrder) {
  // Only 'b' and 'd' exist: 'a' comes before any file and is invisible, 'c' looks like
  // 'b', and everything after 'd' (skins, effects, items) looks like 'd'.
  QImage b = SolidImage(8, 16, 0xFF00FF);
  b.setPixel(3, 3, 0xFF00FF00);
  WriteBmp("sprites\\db.bmp", b);
  WriteBmp("sprites\\dd.bmp", SolidImage(4, 4, 0x0000FF));
  LoadImages();

  const TSpriteImage& a = DecorImages['a'];
  EXPECT_EQ(a.Width, 1);
  EXPECT_EQ(a.Height, 1);
  EXPECT_EQ(a.Pixels[0][0], 0u);

  EXPECT_EQ(DecorImages['b'].Lift, 180);  // 16 magenta-keyed rows hang
  // The comparison covers the whole struct, so the size, the lift and the pixels beyond the
  // picture's edge are inherited too.
  EXPECT_EQ(std::memcmp(&DecorImages['c'], &DecorImages['b'], sizeof(TSpriteImage)), 0);
  // 'd' was read over the scratch image that still held 'b': only its 4 x 4 changed.
  const TSpriteImage& d = DecorImages['d'];
  EXPECT_EQ(d.Width, 4);
  // The lift is worked out anew from the corner that 'd' brought, which is not magenta, so the 180
  // of 'b' does not carry over.
  EXPECT_EQ(d.Lift, 0);
  EXPECT_EQ(d.Pixels[3][3], 0x0000FFu);
  EXPECT_EQ(d.Pixels[7][15], 0xFF00FFu);
  // The last skin, effect and item are checked, which shows that the picture is handed on through
  // all three sets to their ends.
  EXPECT_EQ(std::memcmp(&SkinImages[3][29], &d, sizeof(TSpriteImage)), 0);
  EXPECT_EQ(std::memcmp(&EffectImages[2][3], &d, sizeof(TSpriteImage)), 0);
  EXPECT_EQ(std::memcmp(&ItemImages['9'], &d, sizeof(TSpriteImage)), 0);
}

TEST_F(ImagesTest, LoadImagesGoesThroughTheSetsInItsOrder) {
  // One file at the start of each later sprite set: every missing file shows the last file
  // read before it, which tells the order of the sets and of the loops within them.
  const uint32_t a = 0x0000AA, b = 0x00BB00, c = 0xCC0000, d = 0x00DDDD;
  WriteBmp("sprites\\dc.bmp", SolidImage(3, 3, a));
  WriteBmp("sprites\\skin_1_0.bmp", SolidImage(3, 3, b));
  WriteBmp("sprites\\e0_1.bmp", SolidImage(3, 3, c));
  WriteBmp("sprites\\it3.bmp", SolidImage(3, 3, d));
  LoadImages();
  // Each pair around a file pins down one step of the order. SkinImages[0][29] still shows a while
  // SkinImages[1][0] shows b, so all of skin 0 is read before skin 1. In the same way
  // EffectImages[0][1] comes after EffectImages[0][0] and before EffectImages[1][0].
  struct Case {
    const char* what;
    const TSpriteImage& image;
    uint32_t colour;
  } cases[] = {
      {"da", DecorImages['a'], 0},       {"db", DecorImages['b'], 0},
      {"dz", DecorImages['z'], a},       {"skin_0_29", SkinImages[0][29], a},
      {"skin_1_0", SkinImages[1][0], b}, {"skin_3_29", SkinImages[3][29], b},
      {"e0_0", EffectImages[0][0], b},   {"e0_1", EffectImages[0][1], c},
      {"e1_0", EffectImages[1][0], c},   {"it2", ItemImages['2'], c},
      {"it3", ItemImages['3'], d},       {"it9", ItemImages['9'], d},
  };
  for (const Case& k : cases) EXPECT_EQ(k.image.Pixels[0][0], k.colour) << k.what;

  // The heads-up files come in their own order: faces, panel, guns, icons.
  std::vector<std::string> expected;
  for (int t = 0; t < 4; ++t) expected.push_back("sprites\\hud_skin_" + std::to_string(t) + ".bmp");
  expected.push_back("sprites\\hudpanel.bmp");
  for (int w = 1; w <= 5; ++w)
    for (int p = 0; p < 2; ++p)
      expected.push_back("sprites\\hud_g" + std::to_string(w) + "_" + std::to_string(p) + ".bmp");
  for (int w = 1; w <= 5; ++w) expected.push_back("sprites\\hud_w" + std::to_string(w) + ".bmp");
  for (std::string& line : expected) line += " not found!";
  // The whole list is compared, so the many missing walls and sprites may not have added a line:
  // just the 20 heads-up files are reported.
  EXPECT_EQ(HeadlessWindow().Items, expected);
  // Missing files are a start-up problem: they go to the log file too.
  EXPECT_NE(ReadFileBytes("outlog.txt").find("sprites\\hudpanel.bmp not found!"),
            std::string::npos);
}

// PanelY is 120 less the panel's height, and the face, text and icon lie 14, 13 and 6 below it. A
// panel taller than 120 makes this wrap: 120 - 130 = -10 is stored as 65526 in 16 bits, the face
// comes back round to 4, the text to 3, and the icon's -4 becomes 252 in 8 bits.
TEST_F(ImagesTest, HudPositionsFollowThePanelAndTheFiringGunWithWrap) {
  struct Case {
    int panelHeight;  // 0: no panel file
    uint16_t panelY, faceY;
    uint8_t textY, iconY;
  } cases[] = {
      {0, 119, 133, 132, 125},
      {130, 65526, 4, 3, 252},
      {140, 65516, 65530, 249, 242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panelHeight);
    ScratchDir dir;
    WriteBmp("sprites\\hud_g2_0.bmp", SolidImage(90, 20, 0x111111));
    WriteBmp("sprites\\hud_g2_1.bmp", SolidImage(41, 50, 0x222222));
    if (c.panelHeight) WriteBmp("sprites\\hudpanel.bmp", SolidImage(320, c.panelHeight, 0x333333));
    // Without this, the missing-panel line of the first case would still be found in the later
    // ones.
    HeadlessWindow().Items.clear();
    LoadImages();

    EXPECT_EQ(PanelBitmap.height(), c.panelHeight ? c.panelHeight : 1);
    EXPECT_EQ(PanelY, c.panelY);
    EXPECT_EQ(FaceX, 278);
    EXPECT_EQ(FaceY, c.faceY);
    const uint8_t xs[5] = {10, 59, 116, 168, 218};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(HudPos[k].X, xs[k]);
      EXPECT_EQ(HudPos[k].Y, k < 4 ? c.textY : c.iconY);
    }
    // The gun is centred on x = 160 and stands on the bottom edge by the firing picture's size:
    // 160 - 41 / 2 = 140 and 120 - 50 = 70. The resting picture of 90 by 20 would have given 115
    // and 100.
    EXPECT_EQ(GunX[2], 140);
    EXPECT_EQ(GunY[2], 70);
    EXPECT_EQ(GunX[1], 160);  // a missing gun is 1 x 1
    EXPECT_EQ(GunY[1], 119);
    EXPECT_EQ(Logged("sprites\\hudpanel.bmp not found!"), c.panelHeight == 0);
    EXPECT_TRUE(Logged("sprites\\hud_g1_0.bmp not found!"));
    EXPECT_FALSE(Logged("sprites\\hud_g2_1.bmp not found!"));
  }
}

TEST_F(ImagesTest, GunPicturesDropTheirCornerColour) {
  QImage gun = SolidImage(6, 4, 0x00FF00);
  gun.setPixel(2, 2, 0xFF804020);
  WriteBmp("sprites\\hud_g3_1.bmp", gun);
  LoadImages();
  const QImage& g = GunBitmaps[3][1];
  EXPECT_EQ(qAlpha(g.pixel(0, 0)), 0);
  // The far corner has the same colour as the top-left pixel and is clear too: the key applies to
  // the whole picture, not just to the place it is read from.
  EXPECT_EQ(qAlpha(g.pixel(5, 3)), 0);
  EXPECT_EQ(g.pixel(2, 2), 0xFF804020u);
}

TEST_F(ImagesTest, UnusableFilesAreReportedAndTreatedAsMissing) {
  WriteBmp("sprites\\da.bmp", SolidImage(3, 2, 0x123456));
  // Three ways for a file to exist and still be no picture: a signature with no valid header, no
  // bytes at all, and a folder under the file's name.
  WriteFileBytes("sprites/wC.bmp", "BM but nothing else");
  WriteFileBytes("sprites/db.bmp", "");
  std::filesystem::create_directory("sprites/hudpanel.bmp");
  LoadImages();
  for (const char* name : {"sprites\\wC.bmp", "sprites\\db.bmp", "sprites\\hudpanel.bmp"})
    EXPECT_TRUE(Logged(std::string(name) + " not a usable image!")) << name;
  EXPECT_FALSE(Logged("sprites\\hudpanel.bmp not found!")) << "one line per file";
  EXPECT_EQ(WallTextures['C'].Width, 1) << "a missing texture: 1 by 1, black";
  EXPECT_EQ(WallTextures['C'].Pixels[0][0], 0u);
  EXPECT_EQ(DecorImages['b'].Width, 3) << "a missing sprite inherits the one before";
  EXPECT_EQ(DecorImages['b'].Pixels[0][0], 0x123456u);
  EXPECT_EQ(PanelBitmap.size(), QSize(1, 1));
  EXPECT_EQ(PanelY, 119);
}

// A 4 x 3 bitmap of 32 bits with an alpha mask (a version 4 header): every pixel 0x804020
// with alpha 0, the top-left one 0x102030.
std::string ClearBmp() {
  // Bitmap fields are little-endian, so the low byte goes first here, and u32 puts the low half
  // first.
  const auto u16 = [](uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
  const auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  std::string pixels;
  for (int row = 2; row >= 0; --row)  // bottom-up
    for (int x = 0; x < 4; ++x) pixels += u32(x == 0 && row == 0 ? 0x00102030u : 0x00804020u);
  std::string info = u32(108) + u32(4) + u32(3) + u16(1) + u16(32) + u32(3) +
                     u32(static_cast<uint32_t>(pixels.size())) + u32(2835) + u32(2835) + u32(0) +
                     u32(0) + u32(0x00FF0000u) + u32(0x0000FF00u) + u32(0x000000FFu) +
                     u32(0xFF000000u);
  // The fields above fill 56 bytes. The rest of the 108-byte header is zero, and without it the
  // pixels would not start at the offset of 122 given in the file header.
  info.resize(108, '\0');
  const uint32_t offset = 14 + 108;
  return "BM" + u32(offset + static_cast<uint32_t>(pixels.size())) + u32(0) + u32(offset) + info +
         pixels;
}

TEST_F(ImagesTest, AnAlphaChannelInAFileHidesNoPixel) {
  // Only the colour keys make pixels clear.
  WriteBmp("sprites\\x.bmp", SolidImage(1, 1, 0));  // makes the folder
  for (const char* name : {"sprites/hud_g2_1.bmp", "sprites/hudpanel.bmp", "sprites/da.bmp"})
    WriteFileBytes(name, ClearBmp());
  // Guards the test itself: if Qt found no alpha in this file, the checks below would pass without
  // proving anything.
  const QImage asQtReadsIt("sprites/da.bmp");
  ASSERT_TRUE(asQtReadsIt.hasAlphaChannel());
  ASSERT_EQ(qAlpha(asQtReadsIt.pixel(2, 2)), 0) << "the file's alpha is there to be ignored";
  LoadImages();
  EXPECT_EQ(GunBitmaps[2][1].pixel(2, 2), 0xFF804020u) << "drawn, though its alpha was 0";
  // The corner is 0x102030 and the rest 0x804020, so the colour key clears this pixel alone and
  // leaves (2, 2) to show what became of the file's alpha.
  EXPECT_EQ(qAlpha(GunBitmaps[2][1].pixel(0, 0)), 0) << "the gun's colour key stays clear";
  EXPECT_EQ(PanelBitmap.pixel(2, 2), 0xFF804020u);
  EXPECT_EQ(DecorImages['a'].Pixels[2][2], 0x804020u);
}

}  // namespace
