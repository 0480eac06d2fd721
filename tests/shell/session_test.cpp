/*
 * Checks WaylandNeedsXcb against a table of environment settings and command lines. Each case
 * writes all three variables before the call, so none inherits a value from the case before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/session.h"

namespace {

void SetOrClear(const char* name, const char* value) {
  // Null removes the variable, while an empty string sets it empty. The table needs both, since an
  // empty QT_QPA_PLATFORM must give the same answer as a missing one.
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST(Session, OnlyAWaylandSessionWithoutAChosenPlatformGoesToXcb) {
  struct {
    const char* Platform;
    const char* WaylandDisplay;
    const char* SessionType;
    bool PlatformArgument;
    bool Xcb;
  } const cases[] = {
      {nullptr, "wayland-0", nullptr, false, true},
      {nullptr, nullptr, "wayland", false, true},
      {nullptr, "", "x11", false, false},
      {nullptr, nullptr, nullptr, false, false},
      {"offscreen", "wayland-0", "wayland", false, false},
      {"", "wayland-0", nullptr, false, true},  // an empty choice is no choice
      {nullptr, "wayland-0", "wayland", true, false},
  };
  char name[] = "vorlen";
  char flag[] = "-platform";
  char value[] = "wayland";
  for (const auto& c : cases) {
    SetOrClear("QT_QPA_PLATFORM", c.Platform);
    SetOrClear("WAYLAND_DISPLAY", c.WaylandDisplay);
    SetOrClear("XDG_SESSION_TYPE", c.SessionType);
    // The closing null follows the argv convention and is left out of the counts, 3 and 1.
    char* withArgument[] = {name, flag, value, nullptr};
    char* plain[] = {name, nullptr};
    const bool xcb =
        c.PlatformArgument ? WaylandNeedsXcb(3, withArgument) : WaylandNeedsXcb(1, plain);
    EXPECT_EQ(xcb, c.Xcb) << (c.Platform ? c.Platform : "-") << " / "
                          << (c.WaylandDisplay ? c.WaylandDisplay : "-") << " / "
                          << (c.SessionType ? c.SessionType : "-") << " / " << c.PlatformArgument;
  }
  // The other tests of this program run offscreen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_SESSION_TYPE");
}

}  // namespace
