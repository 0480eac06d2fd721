// The real program on screens of several sizes and scale factors: the window always lies
// inside the screen, centred by its outer frame, drawn at a whole scale (800 x 600 times a
// whole number).
#include <signal.h>

#include <chrono>
#include <thread>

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
    EXPECT_EQ(w.FrameWidth, w.Width);
    EXPECT_LE(std::abs(2 * w.X + w.Width - c.ScreenWidth), c.Scale + 1);
    EXPECT_LE(std::abs(2 * w.Y + w.Height - c.ScreenHeight), c.Scale + 1);
    EXPECT_EQ(client.Stop(SIGTERM), 0) << client.Log;
  }
}

// A window manager adds its frame after the window is shown, most of it on top as a title
// bar: centring the window alone would leave the frame that much too low. This one places
// new windows at the top left, so only the client's own centring can bring it to the middle.
TEST(Screen, UnderAWindowManagerTheFrameIsCentred) {
  const struct {
    int ScreenWidth, ScreenHeight;
    const char* Factor;
    int Scale;
  } cases[] = {{1366, 768, "", 1}, {3840, 2160, "2", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.ScreenWidth << "x" << c.ScreenHeight << " QT_SCALE_FACTOR=" << c.Factor);
    TXServer x;
    if (!x.Start(c.ScreenWidth, c.ScreenHeight)) GTEST_SKIP() << "Xvfb could not start";
    ScratchDir dir;
    WriteFileBytes(dir.Path() / "rc.xml",
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                   "  <placement><policy>Smart</policy><center>no</center></placement>\n"
                   "</openbox_config>\n");
    const std::string home = dir.Path().string();
    TChild wm;
    if (!wm.Start({"openbox", "--config-file", home + "/rc.xml"}, {{"DISPLAY", x.Display()},
                                                                   {"HOME", home},
                                                                   {"XDG_CONFIG_HOME", home},
                                                                   {"XDG_CACHE_HOME", home}}))
      GTEST_SKIP() << "no window manager to try: openbox is not installed";
    ASSERT_TRUE(x.WaitForWindowManager(5000)) << wm.Log;

    TChild client;
    ASSERT_TRUE(
        client.Start({(BuiltGameDir() / "vorlen").string()}, {{"DISPLAY", x.Display()},
                                                              {"QT_QPA_PLATFORM", "xcb"},
                                                              {"QT_SCALE_FACTOR", c.Factor},
                                                              {"QT_SCREEN_SCALE_FACTORS", ""}}));
    // The frame comes some time after the window, and the client moves the window once it
    // sees it: wait for the frame to settle in the middle, or report where it stayed.
    TXWindow w;
    const auto centred = [&] {
      return w.FrameWidth > w.Width && w.FrameHeight > w.Height &&
             std::abs(2 * w.FrameX + w.FrameWidth - c.ScreenWidth) <= 2 &&
             std::abs(2 * w.FrameY + w.FrameHeight - c.ScreenHeight) <= 2;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      w = FindWindow(x.Connection(), "Vorlen : DeathMatch client");
    } while (w.Width && !centred() && std::chrono::steady_clock::now() < end);
    ASSERT_GT(w.Width, 0) << client.Log;
    EXPECT_EQ(w.Width, 800 * c.Scale);
    EXPECT_EQ(w.Height, 600 * c.Scale);
    EXPECT_TRUE(centred()) << "frame " << w.FrameWidth << "x" << w.FrameHeight << " at " << w.FrameX
                           << "," << w.FrameY << ", window at " << w.X << "," << w.Y;
    EXPECT_GE(w.FrameX, 0);
    EXPECT_GE(w.FrameY, 0);
    EXPECT_LE(w.FrameX + w.FrameWidth, c.ScreenWidth);
    EXPECT_LE(w.FrameY + w.FrameHeight, c.ScreenHeight);
    EXPECT_EQ(client.Stop(SIGTERM), 0) << client.Log;
  }
}

}  // namespace
