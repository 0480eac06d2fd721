// The pointer is confined to the window while the game steers it, and set free whenever the
// player must be able to use it elsewhere. A second X client tells which: it cannot grab
// the pointer while the window holds it.
#include <QApplication>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "desktop/x_fixture.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/x11_qt.h"
#include "shell/state.h"

namespace {

using TPointerGrab = TXWindowTest;

TEST_F(TPointerGrab, HeldOnlyWhilePlayingInTheActiveWindow) {
  TXServer& x = *SharedX();
  form->PageControl1->setCurrentIndex(2);
  EXPECT_TRUE(x.PointerIsFree()) << "paused at start";

  TogglePause();
  EXPECT_FALSE(x.PointerIsFree()) << "playing";
  // A click while it is held still reaches the game as the fire button.
  ASSERT_EQ(x.Run({"xdotool", "click", "1"}), 0);
  EXPECT_TRUE(ProcessUntil([] { return GetAsyncKeyState(vk::LButton) != 0; }));

  TogglePause();
  EXPECT_TRUE(x.PointerIsFree()) << "paused again";

  TogglePause();
  x.FocusOtherWindow();
  ASSERT_TRUE(ProcessUntil([] { return !IsMainWindowActive(); }));
  EXPECT_TRUE(x.PointerIsFree()) << "another window has the focus";
  Activate();
  Tick();
  EXPECT_FALSE(x.PointerIsFree()) << "the window is active again while playing";

  bool freeWhileBoxOpen = false, boxSeen = false;
  QTimer::singleShot(300, [&] {
    freeWhileBoxOpen = x.PointerIsFree();
    if (QWidget* box = QApplication::activeModalWidget()) {
      boxSeen = true;
      box->close();
    }
  });
  ShowErrorBox("Cannot create file \"VorlenScreen_0.bmp\"");
  EXPECT_TRUE(boxSeen);
  EXPECT_TRUE(freeWhileBoxOpen) << "an error box is open";
  Activate();
  Tick();
  EXPECT_FALSE(x.PointerIsFree()) << "the box is closed, the game steers again";

  form.reset();
  EXPECT_TRUE(x.PointerIsFree()) << "the window is gone";
}

// The pointer is brought back to the screen's centre every tick; with the window moved away
// from it (by the user, or onto another screen) the confinement keeps the pointer from
// getting there. The view must still turn only as the mouse moves. The window is put most
// of the way beyond the screen's right edge, which confines the pointer as well.
class TMouseLook : public TXWindowTest {
 protected:
  int Left() const { return ScreenCenterX * 2 - 200; }
  void ExpectTurnsOnlyWithTheMouse() {
    TogglePause();
    // Asked in-process: a second client's grab attempt would undo the confinement (the X
    // server lifts it before it finds the pointer taken).
    ASSERT_TRUE(PointerGrabHeld());
    Tick();
    const float still = LocalAngle;
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_FLOAT_EQ(LocalAngle, still) << "the view turns by itself";

    ASSERT_EQ(SharedX()->Run({"xdotool", "mousemove_relative", "--", "-30", "0"}), 0);
    // The motion comes in through the X connection's own thread, and a tick that runs before
    // it is there turns on the next one: the program must have seen it first.
    ASSERT_TRUE(ProcessUntil([] { return GetCursorPos().X != ScreenCenterX; }));
    Tick();
    const float turned = std::fmod(still - 30 * MouseScale + 360.0f, 360.0f);
    EXPECT_NEAR(LocalAngle, turned, 1e-3) << "from " << still;
    Tick();
    EXPECT_NEAR(LocalAngle, turned, 1e-3) << "the move counts once";
  }
};

TEST_F(TMouseLook, WithTheScreenCentreOutsideTheWindow) {
  form->move(Left(), 40);
  ASSERT_TRUE(ProcessUntil([&] { return form->geometry().left() > ScreenCenterX; }));
  ExpectTurnsOnlyWithTheMouse();
}

// As a window manager may do it (XWayland's does): the window is put into a frame of
// another client and only the frame is moved, so the program is never told the new place.
TEST_F(TMouseLook, InAFrameMovedWithoutTellingTheProgram) {
  xcb_connection_t* c = SharedX()->Connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t frame = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, screen->root, int16_t(Left()), 40, 800, 600, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(c, frame);
  xcb_reparent_window(c, static_cast<xcb_window_t>(form->winId()), frame, 0, 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  ProcessUntil([] { return false; }, 200);
  ASSERT_LT(form->geometry().left(), ScreenCenterX) << "the program was told after all";
  Activate();
  ExpectTurnsOnlyWithTheMouse();
  // Back on the root first: the frame's end would take the program's window with it.
  xcb_reparent_window(c, static_cast<xcb_window_t>(form->winId()), screen->root, int16_t(Left()),
                      40);
  xcb_destroy_window(c, frame);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace
