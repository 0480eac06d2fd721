/*
 * Checks what DrawHud, UpdateScoreboard and RenderFrame hand to the screen: the tint masked into
 * FrameBits, the overlay painted into HudImage and the score texts given to the window. The tests
 * set shared globals such as Clients, ViewIndex and the tint, call a drawing step, then read back
 * pixels or recorded strings. The overlay fixture writes its pictures as bitmaps and calls
 * LoadImages before anything is drawn. The last test puts in a window of its own to see the order
 * of the calls within one frame.
 */
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "render/buffers.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/images.h"
#include "render_fixture.h"
#include "shell/link.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/weapons.h"

namespace {

class HudTest : public RenderTest {};

TEST_F(HudTest, TintIsABitMaskThatSparesTheLastTwoColumnsAndRows) {
  struct Case {
    uint8_t r, g, b;
    uint32_t inside;
  } cases[] = {
      {255, 255, 255, 0xFFFFFF},  // no tint: only the corner pixel turns black
      {255, 254, 255, 0xFFFEFF},
      {200, 131, 131, 0xC88383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    // A white frame turns into the mask itself, so the expected value is the three tint bytes side
    // by side: 200, 131, 131 give 0xC88383.
    std::fill(FrameBits, FrameBits + ViewWidth * ViewHeight, 0xFFFFFFu);
    // The tint is set by hand and DrawHud called alone, because UpdateCamera moves the tint by
    // itself.
    TintR = c.r, TintG = c.g, TintB = c.b;
    FpsFrames = 1;
    DrawHud();
    // Green at 254 already counts as a tint, so the corner then takes the mask like its neighbours
    // instead of turning black.
    EXPECT_EQ(Pixel(0, 0), c.r == 255 && c.g == 255 ? 0u : c.inside);
    EXPECT_EQ(Pixel(1, 0), c.inside);
    EXPECT_EQ(Pixel(397, 297), c.inside);
    for (int y = 0; y < 300; ++y) {
      ASSERT_EQ(Pixel(398, y), 0xFFFFFFu) << y;
      ASSERT_EQ(Pixel(399, y), 0xFFFFFFu) << y;
    }
    for (int x = 0; x < 400; ++x) {
      ASSERT_EQ(Pixel(x, 298), 0xFFFFFFu) << x;
      ASSERT_EQ(Pixel(x, 299), 0xFFFFFFu) << x;
    }
  }
  // The mask keeps bits, it does not scale: 131 = 0x83 keeps bits 7, 1 and 0 only.
  std::fill(FrameBits, FrameBits + ViewWidth * ViewHeight, 0x7C7C7Cu);
  // 0x7C and 0x83 share no bit, so green and blue drop to 0, while red under 255 keeps its 0x7C.
  TintR = 255, TintG = 131, TintB = 131;
  DrawHud();
  EXPECT_EQ(Pixel(100, 100), 0x7C0000u);
}

// Gives each picture one flat colour, so a single probed pixel tells which picture ended up on
// top; white means that nothing was drawn there.
class OverlayTest : public RenderTest {
 protected:
  static constexpr QRgb Red = 0xFFC00000, Yellow = 0xFFE0E000, Green = 0xFF00A000,
                        Blue = 0xFF0000B0, Cyan = 0xFF00C0C0, Key = 0xFFFF00FF;

  void SetUp() override {
    RenderTest::SetUp();
    WriteBmp("sprites\\hudpanel.bmp", SolidImage(320, 40, Red));
    WriteBmp("sprites\\hud_skin_1.bmp", SolidImage(20, 20, Yellow));
    // The guns' top-left corners hold their key colour: those pixels are not drawn.
    QImage resting = SolidImage(41, 50, Green), firing = SolidImage(41, 50, Blue);
    // On the overlay this block covers (140, 30) to (149, 39), so (141, 31) must stay white while
    // (160, 50) shows the gun.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) resting.setPixel(x, y, Key), firing.setPixel(x, y, Key);
    WriteBmp("sprites\\hud_g2_0.bmp", resting);
    WriteBmp("sprites\\hud_g2_1.bmp", firing);
    WriteBmp("sprites\\hud_w2.bmp", SolidImage(30, 10, Cyan));
    LoadImages();
    // Panel rows 80..119, face at (278, 94), numbers at y 93, icon at (218, 86), and the
    // gun's top-left corner at (140, 70 - 40).
    ViewIndex = SelfIndex = 1;
    TClient& v = Clients[1];
    v.State = 3;
    v.Team = 1;
    v.Weapon = 2;
    v.Frags = 12;
    FpsFrames = 1;
  }

  static QRgb At(int x, int y) { return HudImage.pixel(x, y); }
  static bool AllWhite() {
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 320; ++x)
        if (At(x, y) != 0xFFFFFFFF) return false;
    return true;
  }
  // Searches a box 45 wide and 20 high for the exact font colour. One pure pixel is enough, and a
  // blended edge pixel does not count.
  static bool HasFontColour(int x, int y) {
    for (int j = y; j < y + 20; ++j)
      for (int i = x; i < x + 45; ++i)
        if (At(i, j) == HudFontColor.rgb()) return true;
    return false;
  }
  static QImage Region(int x, int y) { return HudImage.copy(x, y, 50, 24); }
};

TEST_F(OverlayTest, AliveViewDrawsGunPanelFaceIconAndNumbers) {
  DrawHud();
  EXPECT_EQ(At(160, 50), Green);
  EXPECT_EQ(At(141, 31), 0xFFFFFFFFu);  // the gun's own key colour is left out
  EXPECT_EQ(At(5, 85), Red);
  EXPECT_EQ(At(285, 100), Yellow);
  EXPECT_EQ(At(225, 88), Cyan);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(HasFontColour(HudPos[k].X, HudPos[k].Y)) << k;
  EXPECT_EQ(At(5, 75), 0xFFFFFFFFu);

  Clients[1].FireTicks = 3;
  DrawHud();
  EXPECT_EQ(At(160, 50), Blue);
  EXPECT_EQ(At(141, 31), 0xFFFFFFFFu);
  Clients[1].FireTicks = 0;
  DrawHud();
  EXPECT_EQ(At(160, 50), Green);
}

TEST_F(OverlayTest, RestingGunStandsWhereTheFiringOneDoesAndThePanelCoversIt) {
  // A resting picture twice as tall as the firing one still starts at the firing picture's
  // corner (140, 30), so it reaches down into the panel, which is drawn over it.
  QImage tall = SolidImage(41, 100, Green);
  tall.setPixel(0, 0, Key);
  WriteBmp("sprites\\hud_g2_0.bmp", tall);
  LoadImages();
  DrawHud();
  EXPECT_EQ(At(140, 30), 0xFFFFFFFFu);  // its key corner
  EXPECT_EQ(At(141, 30), Green);
  EXPECT_EQ(At(139, 31), 0xFFFFFFFFu);
  // Starting at row 30, the picture is long enough to reach past the last overlay row, 119. It
  // must show down to row 79 and give way to the panel from row 80.
  EXPECT_EQ(At(160, 79), Green);
  EXPECT_EQ(At(160, 80), Red);
  EXPECT_EQ(At(160, 119), Red);
}

TEST_F(OverlayTest, DeadViewHasNoGun) {
  Clients[1].State = 2;
  DrawHud();
  EXPECT_EQ(At(160, 50), 0xFFFFFFFFu);
  EXPECT_EQ(At(160, 85), Red);
  EXPECT_EQ(At(285, 100), Yellow);
  EXPECT_EQ(At(225, 88), Cyan);
}

TEST_F(OverlayTest, SpyViewShowsDashesForTheOwnNumbers) {
  // With slot 1 copied, the two views differ only in whose they are, so any difference in the
  // numbers comes from that.
  Clients[2] = Clients[1];
  ViewIndex = 2;
  Health = 100;
  DrawHud();
  const QImage health = Region(HudPos[1].X, HudPos[1].Y);
  EXPECT_TRUE(HasFontColour(HudPos[1].X, HudPos[1].Y));
  // The panel is one flat colour, so equal dashes make equal regions; real values for health,
  // armour and ammo could differ.
  EXPECT_EQ(Region(HudPos[2].X, HudPos[2].Y), health);
  EXPECT_EQ(Region(HudPos[3].X, HudPos[3].Y), health);

  ViewIndex = 1;
  DrawHud();
  EXPECT_NE(Region(HudPos[1].X, HudPos[1].Y), health);
}

TEST_F(OverlayTest, SpectatorOrAbsentViewLeavesTheOverlayClear) {
  // Something has to be drawn first, or the white overlay below would not prove that DrawHud
  // erases it.
  DrawHud();
  ASSERT_FALSE(AllWhite());
  Clients[1].State = 1;
  DrawHud();
  EXPECT_TRUE(AllWhite());
  ViewIndex = 0;
  DrawHud();
  EXPECT_TRUE(AllWhite());
}

TEST_F(OverlayTest, EveryShownValueThatChangesIsDrawnAnew) {
  // Unchanged inputs leave the overlay as it was; each change below must reach it.
  const std::function<void()> changes[] = {
      [] { Health = 55; },
      [] { Armor = 17; },
      [] { Ammo[WeaponAmmoKind[2]] = 9; },
      [] { Clients[1].Frags = 3; },
      [] { Clients[1].Team = 0; },
      [] { Clients[1].FireTicks = 2; },
      [] { Clients[1].State = 2; },
      [] { WeaponIcons[2] = SolidImage(30, 10, Yellow); },
  };
  // The changes pile up, so their order matters: FireTicks must change while the view is alive,
  // since a dead view has no gun to show it. The last one swaps the icon's picture under the same
  // weapon number, so comparing numbers alone would miss it.
  int k = 0;
  for (const auto& change : changes) {
    DrawHud();
    const QImage before = HudImage.copy();
    DrawHud();
    EXPECT_EQ(HudImage, before) << k;
    change();
    DrawHud();
    EXPECT_NE(HudImage, before) << "change " << k;
    ++k;
  }
}

TEST_F(HudTest, ScoreboardListsEverySlotInOrderWithTeamTotals) {
  auto slot = [](int i, const char* name, uint8_t state, uint8_t team, uint8_t frags,
                 uint8_t ping) {
    Clients[i].Name = name;
    Clients[i].State = state;
    Clients[i].Team = team;
    Clients[i].Frags = frags;
    Clients[i].Ping = ping;
  };
  slot(1, "Ann", 3, 1, 5, 3);
  slot(2, "Bob", 2, 2, 7, 1);
  slot(3, "Gone", 0, 1, 50, 1);
  // Together with Dee's 100 this makes 300 for team 0, which wraps at 256 to the 44 expected
  // below.
  slot(4, "Cy", 3, 0, 200, 0);
  slot(5, "Dee", 4, 0, 100, 2);
  slot(7, "Eve", 1, 3, 9, 4);  // a spectator: listed, counted nowhere
  ViewIndex = 1;
  TeamGame = true;
  UpdateScoreboard();
  const THeadlessWindow& w = HeadlessWindow();
  EXPECT_EQ(w.Score, "score\r5\r7\r200\r100\rspec\r");
  // Pings are shown times 33, so 3 gives 99 and 4 gives 132. Slot 3 has State 0 and is missing
  // from the lists, and its 50 frags from the MU total.
  EXPECT_EQ(w.Ping, "ping\r99\r33\r0\r66\r132\r");
  EXPECT_EQ(w.Names, "name\r MU_Ann \r[SO_Bob]\r[SS_Cy]\r[SS_Dee]\r[OF_Eve]\r");
  EXPECT_EQ(w.Teams, "teams scores:\rSS : 44\rMU : 5\rSO : 7\rOF : 0\r");
  EXPECT_EQ(TeamFrags[0], 44);
  EXPECT_EQ(w.Layouts, 1);

  // Without a team game the names lose their team prefix, but the totals are still written.
  TeamGame = false;
  UpdateScoreboard();
  EXPECT_EQ(w.Names, "name\r Ann \r[Bob]\r[Cy]\r[Dee]\r[Eve]\r");
  EXPECT_EQ(w.Teams, "teams scores:\rSS : 44\rMU : 5\rSO : 7\rOF : 0\r");
}

// Records the order in which the frame talks to the window.
struct TRecordingWindow : THeadlessWindow {
  std::vector<std::string> Calls;
  // The overrides only log and do not forward to the base, so this window is good for checking
  // order, not texts.
  void SetHudVisible(bool v) override { Calls.push_back(v ? "show" : "hide"); }
  void FrameChanged() override { Calls.push_back("frame"); }
  void SetScoreboard(const std::string&, const std::string&, const std::string&,
                     const std::string&) override {
    Calls.push_back("scores");
  }
  void LayoutOverlay() override { Calls.push_back("layout"); }
};

TEST_F(HudTest, RenderFrameRedrawsTheOverlayWhileItIsHidden) {
  PlaceViewer(10.5f, 10.5f, 0);
  TRecordingWindow window;
  SetWindowLink(&window);
  // At 0 the frame also refreshes the scoreboard and the layout, both between hide and show; at 7,
  // below, it skips them.
  FpsFrames = 0;
  RenderFrame();
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"hide", "scores", "layout", "show", "frame"}));
  EXPECT_EQ(Pixel(0, 0), 0u);  // no tint: the corner pixel
  EXPECT_EQ(Pixel(200, 100), CeilingColor);
  EXPECT_EQ(EyeHeight, 165);

  window.Calls.clear();
  FpsFrames = 7;
  RenderFrame();
  EXPECT_EQ(window.Calls, (std::vector<std::string>{"hide", "show", "frame"}));
}

}  // namespace
