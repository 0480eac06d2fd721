// The generated pictures and sounds, read back through the client's own loaders from the
// run folder, and the generator's promise to write the same bytes every time.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "platform/files.h"
#include "render/images.h"
#include "shell/link.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

// Every file the client opens at start-up, in its own (backslash) form.
std::vector<std::string> ClientFiles() {
  // The list comes to 233 names, 214 pictures and 19 sounds. The generator test expects exactly
  // this count plus ten, so a new asset has to be added here as well.
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("sprites\\w") + c + ".bmp");
  for (char c = 'a'; c <= 'z'; ++c) names.push_back(std::string("sprites\\d") + c + ".bmp");
  for (int t = 0; t < 4; ++t) {
    // Thirty frames a team, as AnimatePlayer numbers them: 0..19 walking, 20..24 firing, 25..29
    // falling.
    for (int f = 0; f < 30; ++f)
      names.push_back("sprites\\skin_" + std::to_string(t) + "_" + std::to_string(f) + ".bmp");
    names.push_back("sprites\\hud_skin_" + std::to_string(t) + ".bmp");
  }
  for (int k = 0; k < 3; ++k)
    for (int f = 0; f < 4; ++f)
      names.push_back("sprites\\e" + std::to_string(k) + "_" + std::to_string(f) + ".bmp");
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("sprites\\it") + c + ".bmp");
  names.push_back("sprites\\hudpanel.bmp");
  for (int w = 1; w <= 5; ++w) {
    names.push_back("sprites\\hud_g" + std::to_string(w) + "_0.bmp");
    names.push_back("sprites\\hud_g" + std::to_string(w) + "_1.bmp");
    names.push_back("sprites\\hud_w" + std::to_string(w) + ".bmp");
  }
  for (const char* s :
       {"snd_ammo", "snd_chat", "snd_health", "snd_armor", "snd_score", "snd_spawn", "snd_g1",
        "snd_g2", "snd_g3", "snd_g4", "snd_g5", "snd_skinD0", "snd_skinP0", "snd_skinD1",
        "snd_skinP1", "snd_skinD2", "snd_skinP2", "snd_skinD3", "snd_skinP3"})
    names.push_back(std::string("sounds\\") + s + ".wav");
  return names;
}

// One start-up's worth of loading for the whole program: a scratch working folder that
// sees the run folder's sprites and sounds, and OpenAL Soft mixing into a file there, so
// that buffers are real without a sound card.
class AssetsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes first, because the links, the configuration and the loaders' relative paths below all
    // depend on the working folder it provides.
    scratch_ = std::make_unique<ScratchDir>();
    fs::create_directory_symlink(BuiltGameDir() / "sprites", "sprites");
    fs::create_directory_symlink(BuiltGameDir() / "sounds", "sounds");
    WriteFileBytes("alsoft.conf", "[general]\nchannels = stereo\n[wave]\nfile = " +
                                      (scratch_->Path() / "mix.wav").string() + "\n");
    // Both variables must be set before SoundInit, since OpenAL Soft reads its configuration when
    // it is first used.
    setenv("ALSOFT_CONF", (scratch_->Path() / "alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    SetWindowLink(nullptr);
    // Emptied before loading, so the lines found later by the start-up test come from this one
    // load.
    HeadlessWindow().Items.clear();
    SoundInit();
    LoadImages();
  }
  static void TearDownTestSuite() {
    // The sound output is closed while the folder with its mix file still exists; only then is the
    // folder let go.
    SoundShutdown();
    scratch_.reset();
  }

  static std::unique_ptr<ScratchDir> scratch_;
};
std::unique_ptr<ScratchDir> AssetsTest::scratch_;

bool IsKey(const TSpriteImage& img, int x, int y) {
  // The top left pixel stands for the key colour, so a picture must leave that corner undrawn.
  // Pixels are indexed column first.
  return img.Pixels[x][y] == img.Pixels[0][0];
}

// Columns and rows holding anything but the key colour.
struct TBox {
  // Starts inside out, so the first drawn pixel sets all four edges. If nothing is drawn, X1 and
  // Y1 stay -1, which the tests check before they rely on the box.
  int X0 = 64, Y0 = 64, X1 = -1, Y1 = -1;
  int Width() const { return X1 - X0 + 1; }
  int Height() const { return Y1 - Y0 + 1; }
};
TBox Drawn(const TSpriteImage& img) {
  TBox b;
  for (int x = 0; x < img.Width; ++x)
    for (int y = 0; y < img.Height; ++y)
      if (!IsKey(img, x, y)) {
        b.X0 = std::min(b.X0, x);
        b.Y0 = std::min(b.Y0, y);
        b.X1 = std::max(b.X1, x);
        b.Y1 = std::max(b.Y1, y);
      }
  return b;
}

bool SamePicture(const TSpriteImage& a, const TSpriteImage& b) {
  // Sizes are compared first, and then only the pixels inside the picture; whatever the fixed
  // table holds beyond them does not count.
  if (a.Width != b.Width || a.Height != b.Height) return false;
  for (int x = 0; x < a.Width; ++x)
    for (int y = 0; y < a.Height; ++y)
      if (a.Pixels[x][y] != b.Pixels[x][y]) return false;
  return true;
}

std::string Where(const char* table, int a, int b = -1) {
  std::string where = std::string(table) + " " + std::to_string(a);
  // A negative b is left out: skin, 2 and 14 give "skin 2_14", while two arguments give only the
  // first number.
  if (b >= 0) where += "_" + std::to_string(b);
  return where;
}

TEST_F(AssetsTest, StartUpFindsEveryFileAndLogsNothingMissing) {
  for (const std::string& name : ClientFiles()) EXPECT_TRUE(FileExists(name)) << name;
  // The loaders report a missing or unusable file as a line in this list rather than by failing,
  // so the test searches the text.
  for (const std::string& line : HeadlessWindow().Items) {
    EXPECT_EQ(line.find(" not found!"), std::string::npos) << line;
    EXPECT_EQ(line.find("not a usable sound"), std::string::npos) << line;
  }
  EXPECT_FALSE(fs::exists("outlog.txt")) << ReadFileBytes("outlog.txt");
}

TEST_F(AssetsTest, SpriteFilesFitTheTablesUncut) {
  // The loader silently cuts larger pictures, so the files themselves are measured.
  for (const std::string& name : ClientFiles()) {
    // The HUD pictures are left out here because they have limits of their own, checked in the HUD
    // test.
    if (name.rfind("sprites\\", 0) != 0 || name.find("hud") != std::string::npos) continue;
    QImage img(QString::fromStdString(HostPath(name)));
    ASSERT_FALSE(img.isNull()) << name;
    // Names beginning with w are walls, which may be up to 128 pixels a side; the other sprites
    // may have 64.
    const int limit = name.rfind("sprites\\w", 0) == 0 ? 128 : 64;
    EXPECT_LE(img.width(), limit) << name;
    EXPECT_LE(img.height(), limit) << name;
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    // The tables are indexed by the character code itself, so 'A' is entry 65, not 0.
    EXPECT_EQ(WallTextures[int(c)].Width, 64) << c;
    EXPECT_EQ(WallTextures[int(c)].Height, 64) << c;
  }
  for (int t = 0; t < 4; ++t)
    for (int f = 0; f < 30; ++f) {
      EXPECT_EQ(SkinImages[t][f].Width, 64) << Where("skin", t, f);
      EXPECT_EQ(SkinImages[t][f].Height, 64) << Where("skin", t, f);
    }
}

TEST_F(AssetsTest, WallTexturesRepeatSideBySideWithoutASeam) {
  // Walls repeat along their width: the step from the last column to the first must be no
  // harder an edge than the picture has anywhere inside (a joint, a frame), so no wall shows
  // a line of its own where two cells meet.
  auto step = [](const TWallTexture& t, int a, int b) {
    // Adds up the differences of the three colour channels down two columns and averages them per
    // row: columns that differ by 10 in every channel give 30.
    long sum = 0;
    for (int y = 0; y < t.Height; ++y)
      for (int shift : {0, 8, 16}) {
        int pa = (t.Pixels[a][y] >> shift) & 0xFF, pb = (t.Pixels[b][y] >> shift) & 0xFF;
        sum += std::abs(pa - pb);
      }
    return double(sum) / t.Height;
  };
  std::set<std::vector<uint32_t>> seen;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const TWallTexture& t = WallTextures[int(c)];
    double hardest = 0;
    for (int x = 0; x + 1 < t.Width; ++x) hardest = std::max(hardest, step(t, x, x + 1));
    // The seam may exceed the hardest inner edge by five percent plus 2, so with an inner edge of
    // 40 it may reach 44. The 2 leaves a nearly flat picture some room.
    EXPECT_LE(step(t, t.Width - 1, 0), hardest * 1.05 + 2) << c;
    std::vector<uint32_t> pixels(&t.Pixels[0][0], &t.Pixels[0][0] + 128 * 128);
    // Inserting fails for pixels already in the set, so each wall is compared with all earlier
    // ones without a second loop.
    EXPECT_TRUE(seen.insert(pixels).second) << c << " repeats another wall";
  }
}

TEST_F(AssetsTest, HangingLampsAreLiftedAndEverythingElseStandsOnTheFloor) {
  for (char c = 'a'; c <= 'z'; ++c) {
    const TSpriteImage& img = DecorImages[int(c)];
    SCOPED_TRACE(std::string("decoration ") + c);
    // Only decorations a and c hang. They are also expected to have a different key colour from
    // the standing ones, which is read from the corner pixel.
    const bool hangs = c == 'a' || c == 'c';
    EXPECT_EQ(img.Pixels[0][0], hangs ? 0xFF00FFu : 0x00FFFFu);
    TBox b = Drawn(img);
    ASSERT_GE(b.X1, 0) << "nothing drawn";
    if (hangs) {
      EXPECT_GT(img.Lift, 0);
      // Row 0 must hold something drawn, although its first pixel is the key colour; a gap above
      // would leave the lamp floating below the ceiling.
      EXPECT_EQ(b.Y0, 0) << "must start at the ceiling";
    } else {
      EXPECT_EQ(img.Lift, 0);
      EXPECT_EQ(b.Y1, img.Height - 1) << "must touch the floor";
    }
  }
  for (char c = '0'; c <= '9'; ++c) {
    const TSpriteImage& img = ItemImages[int(c)];
    EXPECT_EQ(img.Lift, 0) << c;
    // An empty picture fails here too, because its Y1 stays -1.
    EXPECT_EQ(Drawn(img).Y1, img.Height - 1) << "pickup " << c;
    EXPECT_LE(img.Height, 24) << "pickup " << c << " is meant to be small";
  }
}

TEST_F(AssetsTest, SkinsWalkFireAndFallInFourDifferentUniforms) {
  for (int t = 0; t < 4; ++t) {
    for (int f = 0; f < 30; ++f) {
      const TSpriteImage& img = SkinImages[t][f];
      SCOPED_TRACE(Where("skin", t, f));
      EXPECT_EQ(img.Lift, 0);
      TBox b = Drawn(img);
      ASSERT_GE(b.X1, 0);
      EXPECT_EQ(b.Y1, 63) << "feet (or the body) on the bottom row";
      // From frame 25 on the figure is falling, so its height is no longer checked.
      if (f < 25) {
        EXPECT_GT(b.Height(), 40) << "a standing figure";
      }
      // Looking only at lower team numbers compares each pair of teams once, always at the same
      // frame.
      for (int u = 0; u < t; ++u)
        EXPECT_FALSE(SamePicture(img, SkinImages[u][f])) << "same as team " << u;
    }
    for (int s = 0; s < 5; ++s) {
      // The four steps of a sector and its firing pose all differ.
      for (int a = 0; a < 4; ++a) {
        // Starting b after a gives the six pairs of the four steps. For sector 3 these are frames
        // 12..15, and the firing pose compared with each of them is 23.
        for (int b = a + 1; b < 4; ++b)
          EXPECT_FALSE(SamePicture(SkinImages[t][4 * s + a], SkinImages[t][4 * s + b]))
              << Where("skin", t, 4 * s + a) << " and step " << b;
        EXPECT_FALSE(SamePicture(SkinImages[t][4 * s + a], SkinImages[t][20 + s]))
            << Where("skin", t, 20 + s);
      }
    }
    // AnimatePlayer stops at frame 29, so this is the picture that stays on the floor; it must be
    // more than twice as wide as it is high.
    TBox lying = Drawn(SkinImages[t][29]);
    EXPECT_GT(lying.Width(), 2 * lying.Height()) << "team " << t << " ends lying down";
  }
}

// A uniform close to the grey of the default floor melts into it, and most of a soldier is
// seen against the floor: hardly any of his pixels may look like it.
TEST_F(AssetsTest, SoldiersStandOutFromTheFloor) {
  auto floorLike = [](uint32_t p) {
    int d = 0;
    // Sums how far the three channels lie from the floor's grey of 118. A grey of 128 is 30 away
    // and counts as floor-like; 132 is 42 away and does not.
    for (int shift : {0, 8, 16}) d += std::abs(int((p >> shift) & 255) - 0x76);
    return d < 40;
  };
  for (int t = 0; t < 4; ++t)
    for (int f : {0, 8, 16}) {
      const TSpriteImage& img = SkinImages[t][f];
      int drawn = 0, like = 0;
      for (int x = 0; x < img.Width; ++x)
        for (int y = 0; y < img.Height; ++y)
          if (!IsKey(img, x, y)) {
            ++drawn;
            // The bool adds 1 for a floor-like pixel. The share is taken of drawn pixels only, so
            // the background around the figure cannot dilute it.
            like += floorLike(img.Pixels[x][y]);
          }
      ASSERT_GT(drawn, 0);
      EXPECT_LT(like * 100 / drawn, 5) << Where("skin", t, f);
    }
}

TEST_F(AssetsTest, EffectsAreSmallAndDrawnLow) {
  for (int k = 0; k < 3; ++k)
    for (int f = 0; f < 4; ++f) {
      const TSpriteImage& img = EffectImages[k][f];
      SCOPED_TRACE(Where("effect", k, f));
      TBox b = Drawn(img);
      ASSERT_GE(b.X1, 0);
      EXPECT_GT(b.Y1, img.Height / 2) << "drawn in the lower half";
      // The two hit effects have to stay small; the spawn effect, kind 2, is bound only by the
      // general sprite limit of 64.
      if (k < 2) {
        EXPECT_LE(std::max(img.Width, img.Height), 24);
      }
    }
}

TEST_F(AssetsTest, HudPicturesFitTheirPlacesAndHaveNoWhite) {
  auto noWhite = [](const QImage& img, const std::string& what) {
    // Alpha is masked off, so a transparent white pixel counts as well. The first one found ends
    // the search, which keeps it to one failure per picture.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
          ADD_FAILURE() << what << " is white at " << x << "," << y;
          return;
        }
  };
  EXPECT_EQ(PanelBitmap.width(), 320);
  EXPECT_GE(PanelBitmap.height(), 30);
  EXPECT_LE(PanelBitmap.height(), 46);  // the four numbers and the face window fit on it
  noWhite(PanelBitmap, "panel");
  for (int t = 0; t < 4; ++t) {
    const QImage& face = FaceBitmaps[t];
    // Position plus size must stay within 320 by 120, so the face is not cut off at the right or
    // the bottom.
    EXPECT_LE(FaceX + face.width(), 320) << "face " << t;
    EXPECT_LE(FaceY + face.height(), 120) << "face " << t;
    noWhite(face, "face " + std::to_string(t));
    for (int u = 0; u < t; ++u) EXPECT_NE(face, FaceBitmaps[u]) << "faces " << t << "," << u;
  }
  for (int w = 1; w <= 5; ++w) {
    const QImage& icon = WeaponIcons[w];
    // The icon may end exactly where the face begins, but not overlap it.
    EXPECT_LE(HudPos[4].X + icon.width(), FaceX) << "icon " << w << " runs into the face";
    EXPECT_LE(HudPos[4].Y + icon.height(), 120) << "icon " << w;
    noWhite(icon, "icon " + std::to_string(w));
    for (int p = 0; p < 2; ++p) {
      const QImage& gun = GunBitmaps[w][p];
      SCOPED_TRACE(Where("gun", w, p));
      EXPECT_GE(gun.height(), 60);
      // Drawn above the panel from GunY - panel height: its top must stay on the overlay.
      EXPECT_GE(int(GunY[w]) - PanelBitmap.height(), 0);
      // GunY has one value per weapon, so both pictures need the same size to stand in the same
      // place.
      EXPECT_EQ(gun.size(), GunBitmaps[w][1].size());
      EXPECT_EQ(qAlpha(gun.pixel(0, 0)), 0) << "the key colour is see-through";
      int bottom = 0;
      // Counts the pixels of the last row that are not fully transparent; one is enough to show
      // that the gun reaches the panel without a gap.
      for (int x = 0; x < gun.width(); ++x) bottom += qAlpha(gun.pixel(x, gun.height() - 1)) != 0;
      EXPECT_GT(bottom, 0) << "stands on the panel's top edge";
      noWhite(gun, "gun");
    }
  }
}

TEST_F(AssetsTest, EverySoundIsMono16BitAndGivesABuffer) {
  std::set<std::string> contents;
  for (const std::string& name : ClientFiles()) {
    if (name.rfind("sounds\\", 0) != 0) continue;
    SCOPED_TRACE(name);
    TWaveData wave = ReadWave(HostPath(name));
    EXPECT_EQ(wave.Format, AL_FORMAT_MONO16);
    EXPECT_EQ(wave.Rate, 22050);
    // 22050 / 20 is 1102 samples, and at two bytes each the data must be longer than 2204 bytes.
    EXPECT_GT(wave.Samples.size(), 22050u / 20 * 2) << "at least 50 ms";
    // A plain 44-byte header and nothing after the samples.
    EXPECT_EQ(fs::file_size(HostPath(name)), 44 + wave.Samples.size());
    EXPECT_TRUE(contents.insert(std::string(wave.Samples.begin(), wave.Samples.end())).second)
        << "sounds like another file";
  }
  // Six single sounds, five weapons and two for each of four teams make 19 buffers, one for each
  // sound file in the list.
  std::vector<unsigned> buffers = {SndAmmo, SndChat, SndHealth, SndArmor, SndScore, SndSpawn};
  for (int w = 1; w <= 5; ++w) buffers.push_back(SndWeapon[w]);
  for (int t = 0; t < 4; ++t) buffers.insert(buffers.end(), {SndDeath[t], SndPain[t]});
  for (size_t i = 0; i < buffers.size(); ++i) {
    // Buffer 0 is OpenAL's "no buffer", so it would mean that the file was not loaded. The size is
    // asked for only after this check.
    ASSERT_NE(buffers[i], 0u) << "buffer " << i;
    ALint size = 0;
    alGetBufferi(buffers[i], AL_SIZE, &size);
    EXPECT_GT(size, 0) << "buffer " << i;
  }
}

std::map<std::string, std::string> Generate(const fs::path& dir) {
  // The offscreen platform lets the generator run without a display, and the quotes keep a path
  // with spaces in one piece.
  const std::string command =
      std::string("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '") + VORLEN_ASSETGEN +
      "' '" + dir.string() + "' 2>/dev/null";
  // An EXPECT is used because googletest's ASSERT macros only work in functions that return
  // nothing; the files are still read after a failure.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadFileBytes(entry.path());
  return files;
}

TEST_F(AssetsTest, GeneratorWritesTheSameBytesEveryRun) {
  ScratchDir first;
  const auto a = Generate(first.Path() / "out");
  ScratchDir second;
  const auto b = Generate(second.Path() / "out");
  EXPECT_EQ(a.size(), ClientFiles().size() + 10);  // and the ten help pictures
  EXPECT_TRUE(a.count("help/img/it0.png") && a.count("help/img/it9.png"));
  // Equal counts, together with finding every name of a in b below, prove that both runs wrote the
  // same set of files.
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    ASSERT_TRUE(b.count(name)) << name;
    // Compared as a plain condition, so a failure prints the file's name and not the whole
    // contents of two binary files.
    EXPECT_TRUE(bytes == b.at(name)) << name << " differs between runs";
  }
}

}  // namespace
