// The real program, connected to the real server, ended by a signal: the window closes the
// normal way, so the server hears the disconnect at once instead of timing the player out.
#include <signal.h>

#include <string>

#include "desktop/x_fixture.h"

namespace {

TEST(Signals, EachClosesTheWindowAndTheServerHearsTheDisconnect) {
  REQUIRE_X();
  TXServer& x = *SharedX();
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    ScratchDir dir;
    TChild server;
    ASSERT_TRUE(server.Start({(BuiltGameDir() / "vorlen-server").string(), "--port", "0", "--bots",
                              "0", "--timeout", "30"},
                             {}));
    ASSERT_TRUE(server.WaitFor(" map(s)", 5000)) << server.Log;  // the line that names the port
    const size_t at = server.Log.find("on UDP port ");
    ASSERT_NE(at, std::string::npos) << server.Log;
    const std::string port = std::to_string(std::stoi(server.Log.substr(at + 12)));

    TChild client;
    ASSERT_TRUE(client.Start(
        {(BuiltGameDir() / "vorlen").string()},
        {{"DISPLAY", x.Display()}, {"QT_QPA_PLATFORM", "xcb"}, {"QT_SCALE_FACTOR", ""}}));
    const TXWindow w = FindWindow(x.Connection(), "Vorlen : DeathMatch client");
    ASSERT_GT(w.Width, 0) << client.Log;
    // The address field, then the Connect button, as a player would.
    const auto at_ = [&](int left, int top) {
      return std::vector<std::string>{
          "xdotool", "mousemove", std::to_string(w.X + left), std::to_string(w.Y + top),
          "click",   "1"};
    };
    ASSERT_EQ(x.Run({"xdotool", "search", "--name", "Vorlen : DeathMatch client", "windowfocus"}),
              0);
    ASSERT_EQ(x.Run(at_(260, 584)), 0);
    ASSERT_EQ(x.Run({"xdotool", "key", "ctrl+a"}), 0);
    ASSERT_EQ(x.Run({"xdotool", "type", "127.0.0.1:" + port}), 0);
    ASSERT_EQ(x.Run(at_(42, 585)), 0);
    ASSERT_TRUE(server.WaitFor("VorlenPlayer connected", 5000)) << server.Log;

    EXPECT_EQ(client.Stop(number), 0) << client.Log;
    EXPECT_TRUE(server.WaitFor("VorlenPlayer disconnected", 2000)) << server.Log;
    EXPECT_EQ(server.Log.find("timed out"), std::string::npos);
    server.Stop(SIGINT);
  }
}

}  // namespace
