// The X server that this test program runs on, and a fixture that shows the real main
// window there, started up in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "desktop/xserver.h"
#include "shell/form_widgets.h"
#include "support/scratch.h"

// The test program's own Xvfb (1366 x 768), on which its QApplication runs; nullptr when
// Xvfb could not start, and then every test skips.
TXServer* SharedX();

#define REQUIRE_X()                                                         \
  do {                                                                      \
    if (!SharedX()) GTEST_SKIP() << "Xvfb could not start on this machine"; \
  } while (0)

class TXWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lets Qt's events run until done() holds or ms pass.
  bool ProcessUntil(const std::function<bool()>& done, int ms = 3000);
  void Activate();
  // One tick of the window, by hand (the timer is stopped), after Qt's events.
  void Tick();
  // Esc pressed on the Game page: the control pause flips.
  void TogglePause();

  std::unique_ptr<ScratchDir> dir;
  std::unique_ptr<TForm1> form;
};
