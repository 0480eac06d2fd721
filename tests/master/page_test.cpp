// The page in a real browser (headless Chromium driven over WebDriver): three servers
// listed in order of players, their Join links, hostile names shown as text, a layout that
// fits a phone, and a fourth server appearing without a reload. Screenshots of the desktop
// and the phone layout are left in the build's tests folder to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "master_fixture.h"

using namespace mtest;

namespace {

const char* const Chromium = "/usr/bin/chromium";
const char* const Driver = "/usr/bin/chromedriver";

uint16_t FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::string Base64Decode(const std::string& in) {
  std::string out;
  int bits = 0, value = 0;
  for (char c : in) {
    int d = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26
          : c >= '0' && c <= '9' ? c - '0' + 52 : c == '+' ? 62 : c == '/' ? 63 : -1;
    if (d < 0) continue;
    value = value << 6 | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((value >> bits) & 0xFF);
    }
  }
  return out;
}

// A WebDriver session of chromedriver with a headless Chromium that can reach nothing but
// loopback: every other host goes to a proxy that is not there.
struct TBrowser {
  TServerProcess DriverProcess;
  std::string Base, Session;
  ScratchDir Profile;

  bool Open() {
    uint16_t port = FreeTcpPort();
    if (!DriverProcess.Start({Driver, "--port=" + std::to_string(port)})) return false;
    Base = "http://127.0.0.1:" + std::to_string(port);
    auto ready = [&] {
      json s = Http("GET", Base + "/status").Json();
      return s.is_object() && s["value"].is_object() && s["value"]["ready"] == true;
    };
    for (int i = 0; i < 100 && !ready(); ++i) usleep(50000);
    json caps = {{"capabilities",
                  {{"alwaysMatch",
                    {{"browserName", "chrome"},
                     {"goog:chromeOptions",
                      {{"binary", Chromium},
                       {"args",
                        {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--user-data-dir=" + Profile.Path().string(), "--window-size=1100,900",
                         "--no-first-run", "--no-default-browser-check",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--disable-default-apps", "--disable-extensions",
                         "--disable-domain-reliability", "--no-pings", "--disable-breakpad",
                         "--proxy-server=127.0.0.1:9",
                         "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1"}}}}}}}}};
    json reply = Http("POST", Base + "/session", caps.dump(), {"Content-Type: application/json"}).Json();
    if (!reply.is_object() || !reply["value"].contains("sessionId")) return false;
    Session = reply["value"]["sessionId"];
    return true;
  }
  json Command(const std::string& method, const std::string& path, const json& body = json::object()) {
    json reply = Http(method, Base + "/session/" + Session + path, method == "GET" ? "" : body.dump(),
                      {"Content-Type: application/json"})
                     .Json();
    return reply.is_object() ? reply["value"] : json();
  }
  json Run(const std::string& script) {
    return Command("POST", "/execute/sync", {{"script", script}, {"args", json::array()}});
  }
  // Waits up to ms for the script to return true.
  bool WaitFor(const std::string& script, int ms) {
    for (int waited = 0; waited < ms; waited += 100) {
      if (Run(script) == true) return true;
      usleep(100000);
    }
    return false;
  }
  void Screenshot(const std::string& name) {
    std::string png = Base64Decode(Command("GET", "/screenshot").get<std::string>());
    EXPECT_EQ(png.substr(1, 3), "PNG");
    WriteFileBytes(BuiltGameDir().parent_path() / "tests" / name, png);
  }
  ~TBrowser() {
    if (!Session.empty()) Http("DELETE", Base + "/session/" + Session);
    DriverProcess.Stop();
  }
};

TEST(Page, ListsTheServersAndRefreshesWithoutReloading) {
  if (!std::filesystem::exists(Chromium) || !std::filesystem::exists(Driver))
    GTEST_SKIP() << "chromium or chromium-driver is not installed: the page is not tried in a browser";
  TMaster master({"--per-address-rate", "100"});
  ASSERT_NE(master.Port, 0);
  TFakeServer friday(amRight, "127.0.0.1", "Friday night", 7),
      hostile(amRight, "127.0.0.1", "<svg onload=document.title=1>", 3),
      quiet(amRight, "127.0.0.1", "Quiet corner", 0), late(amRight, "127.0.0.1", "Late arrival", 12);
  hostile.Status.TeamGame = 1;
  for (TFakeServer* f : {&friday, &hostile, &quiet, &late}) f->Start();
  for (TFakeServer* f : {&quiet, &friday, &hostile})
    ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(f->Port)).Status, 200);

  TBrowser browser;
  ASSERT_TRUE(browser.Open()) << browser.DriverProcess.Log;
  browser.Command("POST", "/url", {{"url", master.Url("/")}});
  ASSERT_TRUE(browser.WaitFor("return document.querySelectorAll('.server').length === 3", 5000));
  json names = browser.Run("return [...document.querySelectorAll('.server .name')].map(e => e.textContent)");
  EXPECT_EQ(names, json({"Friday night", hostile.Status.Name, "Quiet corner"}));
  json joins = browser.Run("return [...document.querySelectorAll('.server a.join')].map(e => e.href)");
  EXPECT_EQ(joins, json({"vorlen://127.0.0.1:" + std::to_string(friday.Port),
                         "vorlen://127.0.0.1:" + std::to_string(hostile.Port),
                         "vorlen://127.0.0.1:" + std::to_string(quiet.Port)}));
  json shown = browser.Run("return [...document.querySelectorAll('.server .address')].map(e => e.textContent)");
  EXPECT_EQ(shown[0], "127.0.0.1:" + std::to_string(friday.Port));
  // The hostile name (within the 32 bytes of a name) is text: no picture element came of
  // it, and its script never ran.
  EXPECT_EQ(browser.Run("return document.querySelectorAll('img, svg').length"), 0);
  EXPECT_EQ(browser.Run("return document.title"), "Vorlen servers");
  EXPECT_EQ(browser.Run("return document.querySelectorAll('.server button.copy').length"), 3);
  // Hidden as the reader sees it: a style that gives buttons a display of their own would
  // otherwise show it with the attribute set.
  EXPECT_EQ(browser.Run("return getComputedStyle(document.getElementById('more')).display"),
            "none");
  browser.Screenshot("master-page-desktop.png");

  // On a phone's width nothing is wider than the screen.
  browser.Command("POST", "/window/rect", {{"width", 390}, {"height", 844}});
  EXPECT_TRUE(browser.WaitFor(
      "return window.innerWidth < 500 && document.documentElement.scrollWidth <= window.innerWidth", 2000))
      << browser.Run("return [window.innerWidth, document.documentElement.scrollWidth]");
  browser.Screenshot("master-page-phone.png");

  // A fourth server shows up at the next refresh, first as it has the most players, in the
  // same document.
  browser.Run("window.sameDocument = true");
  ASSERT_EQ(Http("POST", master.Url("/register"), PortBody(late.Port)).Status, 200);
  EXPECT_TRUE(browser.WaitFor("return document.querySelectorAll('.server').length === 4", 12000));
  EXPECT_EQ(browser.Run("return document.querySelector('.server .name').textContent"), "Late arrival");
  EXPECT_EQ(browser.Run("return window.sameDocument === true"), true);
  browser.Command("POST", "/window/rect", {{"width", 1100}, {"height", 900}});
  usleep(300000);
  browser.Screenshot("master-page-four.png");
}

}  // namespace
