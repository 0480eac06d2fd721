// Keys as a real X server delivers them: on a French layout the digit row still selects the
// weapons (its keys give & é " ' ( unshifted), letters follow the layout, and a key held
// while the window was inactive acts as a fresh press when it comes back.
#include <xcb/xcb.h>

#include "desktop/x_fixture.h"
#include "input/control.h"
#include "platform/keys.h"
#include "shell/form.h"
#include "shell/state.h"

namespace {

using TXKeys = TXWindowTest;

TEST_F(TXKeys, DigitRowSelectsWeaponsOnAFrenchLayoutAndLettersFollowTheLayout) {
  TXServer& x = *SharedX();
  ASSERT_EQ(x.Run({"setxkbmap", "fr"}), 0);
  ProcessUntil([] { return false; }, 300);  // Qt reads the new key map
  Health = 100;
  TogglePause();
  const char* digitRow[] = {"ampersand", "eacute", "quotedbl", "apostrophe", "parenleft"};
  for (int weapon = 1; weapon <= 5; ++weapon) {
    SCOPED_TRACE(digitRow[weapon - 1]);
    ASSERT_EQ(x.Run({"xdotool", "key", digitRow[weapon - 1]}), 0);
    bool selected = false;
    for (int i = 0; i < 200 && !selected; ++i) {
      ProcessUntil([] { return false; }, 10);
      Timer1Timer();
      selected = Action == weapon;
    }
    EXPECT_TRUE(selected) << "weapon " << weapon;
  }
  // The French A sits where the US layout has its Q: the layout's letter counts.
  ASSERT_EQ(x.Run({"xdotool", "keydown", "a"}), 0);
  EXPECT_TRUE(ProcessUntil([] {
    Timer1Timer();
    return KeyHold['A'] > 0;
  }));
  EXPECT_EQ(KeyHold['Q'], 0);
  ASSERT_EQ(x.Run({"xdotool", "keyup", "a"}), 0);
}

TEST_F(TXKeys, AKeyHeldAcrossDeactivationReadsAsAFreshPress) {
  TXServer& x = *SharedX();
  // Without the server's repeats, nothing but the window's own reading can bring it back.
  const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
  xcb_change_keyboard_control(x.Connection(), XCB_KB_AUTO_REPEAT_MODE, &off);
  xcb_flush(x.Connection());
  ASSERT_EQ(x.Run({"xdotool", "keydown", "w"}), 0);
  EXPECT_TRUE(ProcessUntil([] {
    Timer1Timer();
    return KeyHold['W'] >= 2;
  }));

  x.FocusOtherWindow();
  ASSERT_TRUE(ProcessUntil([] { return !IsMainWindowActive(); }));
  Tick();
  EXPECT_EQ(KeyHold['W'], 0) << "an inactive window reads no key";

  Activate();
  Tick();
  EXPECT_EQ(KeyHold['W'], 1) << "still held: a fresh press";
  Tick();
  EXPECT_EQ(KeyHold['W'], 2);
  ASSERT_EQ(x.Run({"xdotool", "keyup", "w"}), 0);
  EXPECT_TRUE(ProcessUntil([] {
    Timer1Timer();
    return KeyHold['W'] == 0;
  }));
}

}  // namespace
