// The real program on screens of several sizes and scale factors: the window always lies
// inside the screen, centred, drawn at a whole scale (800 x 600 times a whole number).
#include <signal.h>

#include "desktop/x_fixture.h"

namespace {

struct TScaleCase {
  int ScreenWidth, ScreenHeight;
  const char* Variable;  // QT_SCALE_FACTOR (the user's), or the platform's own per screen
  const char* Value;
  int Scale;
};

TEST(Screen, TheWindowFitsCentredAtAWholeScale) {
  REQUIRE_X();
  const TScaleCase cases[] = {
      {1366, 768, "QT_SCALE_FACTOR", "", 1},      {1366, 768, "QT_SCALE_FACTOR", "1", 1},
      {1366, 768, "QT_SCALE_FACTOR", "1.25", 1},  {1366, 768, "QT_SCALE_FACTOR", "2", 1},
      {1366, 768, "QT_SCALE_FACTOR", "3", 1},     {1366, 768, "QT_SCREEN_SCALE_FACTORS", "2", 1},
      {3840, 2160, "QT_SCALE_FACTOR", "1.25", 1}, {3840, 2160, "QT_SCALE_FACTOR", "2", 2},
      {3840, 2160, "QT_SCALE_FACTOR", "3", 3},    {3840, 2160, "QT_SCREEN_SCALE_FACTORS", "2.5", 2},
      {2560, 1440, "QT_SCALE_FACTOR", "3", 2},
  };
  std::unique_ptr<TXServer> x;
  int width = 0, height = 0;
  for (const TScaleCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.ScreenWidth << "x" << c.ScreenHeight << " " << c.Variable << "=" << c.Value);
    if (c.ScreenWidth != width || c.ScreenHeight != height) {
      x = std::make_unique<TXServer>();
      if (!x->Start(c.ScreenWidth, c.ScreenHeight)) GTEST_SKIP() << "Xvfb could not start";
      width = c.ScreenWidth;
      height = c.ScreenHeight;
    }
    ScratchDir dir;
    TChild client;
    std::map<std::string, std::string> env = {{"DISPLAY", x->Display()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"QT_SCALE_FACTOR", ""},
                                              {"QT_SCREEN_SCALE_FACTORS", ""}};
    env[c.Variable] = c.Value;
    ASSERT_TRUE(client.Start({(BuiltGameDir() / "vorlen").string()}, env));
    const TXWindow w = FindWindow(x->Connection(), "Vorlen : DeathMatch client");
    ASSERT_GT(w.Width, 0) << client.Log;
    EXPECT_EQ(w.Width, 800 * c.Scale);
    EXPECT_EQ(w.Height, 600 * c.Scale);
    EXPECT_GE(w.X, 0);
    EXPECT_GE(w.Y, 0);
    EXPECT_LE(w.X + w.Width, c.ScreenWidth);
    EXPECT_LE(w.Y + w.Height, c.ScreenHeight);
    // Centred (no window manager here, so the frame is the window itself).
    EXPECT_LE(std::abs(2 * w.X + w.Width - c.ScreenWidth), c.Scale + 1);
    EXPECT_LE(std::abs(2 * w.Y + w.Height - c.ScreenHeight), c.Scale + 1);
    EXPECT_EQ(client.Stop(SIGTERM), 0) << client.Log;
  }
}

}  // namespace
