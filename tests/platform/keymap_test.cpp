/*
 * Checks how Qt keys, X key codes, X key symbols and mouse buttons become the Windows virtual key
 * codes used for polling keys. The plain mapping needs just the Qt key and the keypad flag. The
 * fuller one also takes the physical key code on X, so that the digit row and the number pad work
 * by position on any layout while letters follow the layout. A result of 0 means that the input
 * has no virtual key.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/events_qt.h"
#include "platform/keycodes.h"

namespace {

// Keypad tells apart keys that share a Qt code: Key_0 gives 48 on the main row but 96 on the pad.
struct TKeyCase {
  int Key;
  bool Keypad;
  int Vk;
};

TEST(KeyMap, QtKeysMapToWindowsVirtualKeys) {
  // Symbols typed with Shift map to the key that carries them on a US keyboard: the exclamation
  // mark gives 49, the key of digit 1, and the colon gives 186, the same as the semicolon. Arrows
  // give one code with or without the keypad flag, whereas minus, period and slash have a separate
  // code on the pad.
  const TKeyCase cases[] = {
      {Qt::Key_A, false, 65},
      {Qt::Key_Z, false, 90},
      {Qt::Key_0, false, 48},
      {Qt::Key_9, false, 57},
      {Qt::Key_Exclam, false, 49},
      {Qt::Key_ParenRight, false, 48},
      {Qt::Key_Space, false, 32},
      {Qt::Key_Tab, false, 9},
      {Qt::Key_Backtab, false, 9},
      {Qt::Key_Return, false, 13},
      {Qt::Key_Enter, true, 13},
      {Qt::Key_Escape, false, 27},
      {Qt::Key_Backspace, false, 8},
      {Qt::Key_Shift, false, 16},
      {Qt::Key_Control, false, 17},
      {Qt::Key_Alt, false, 18},
      {Qt::Key_Left, false, 37},
      {Qt::Key_Up, false, 38},
      {Qt::Key_Right, false, 39},
      {Qt::Key_Down, false, 40},
      {Qt::Key_Left, true, 37},
      {Qt::Key_Insert, false, 45},
      {Qt::Key_Delete, false, 46},
      {Qt::Key_Home, false, 36},
      {Qt::Key_End, false, 35},
      {Qt::Key_PageUp, false, 33},
      {Qt::Key_PageDown, false, 34},
      {Qt::Key_F1, false, 112},
      {Qt::Key_F9, false, 120},
      {Qt::Key_F12, false, 123},
      {Qt::Key_0, true, 96},
      {Qt::Key_9, true, 105},
      {Qt::Key_Asterisk, true, 106},
      {Qt::Key_Plus, true, 107},
      {Qt::Key_Minus, true, 109},
      {Qt::Key_Period, true, 110},
      {Qt::Key_Slash, true, 111},
      {Qt::Key_Semicolon, false, 186},
      {Qt::Key_Equal, false, 187},
      {Qt::Key_Comma, false, 188},
      {Qt::Key_Minus, false, 189},
      {Qt::Key_Period, false, 190},
      {Qt::Key_Slash, false, 191},
      {Qt::Key_QuoteLeft, false, 192},
      {Qt::Key_BracketLeft, false, 219},
      {Qt::Key_Backslash, false, 220},
      {Qt::Key_BracketRight, false, 221},
      {Qt::Key_Apostrophe, false, 222},
      {Qt::Key_Colon, false, 186},
      {Qt::Key_Question, false, 191},
      {Qt::Key_Meta, false, 0},
      {Qt::Key_CapsLock, false, 0},
  };
  for (const TKeyCase& c : cases) {
    const Qt::KeyboardModifiers mods = c.Keypad ? Qt::KeypadModifier : Qt::NoModifier;
    // The value is printed in hexadecimal on failure to make it easy to find among Qt's key
    // constants.
    EXPECT_EQ(VirtualKeyOfQtKey(c.Key, mods), c.Vk)
        << "Qt key 0x" << std::hex << c.Key << (c.Keypad ? " on the keypad" : "");
  }
  // Shift does not change which letter key it is.
  EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_W, Qt::ShiftModifier), 87);
}

// Adds the physical key to the case. The expected code can depend on the place, on the symbol or
// on both.
struct TPlacedKeyCase {
  const char* What;
  int Key;
  Qt::KeyboardModifiers Modifiers;
  unsigned XKeyCode;  // 0: not on X
  int Vk;
};

TEST(KeyMap, OnXTheDigitRowAndThePadGoByPlaceAndLettersByTheLayout) {
  // The same symbol can give different results: an ampersand on key 10 is digit 1 by its place,
  // but without an X code it counts as the US Shift+7. On the pad the place picks the key and the
  // Qt key tells the NumLock state, so key 79 is 103 as a digit and 36 as Home. A Latin letter
  // wins over its place, while a Cyrillic one falls back to the US letter of that key, or to 0
  // when no place is known.
  const TPlacedKeyCase cases[] = {
      {"French digit row 1 (&)", Qt::Key_Ampersand, Qt::NoModifier, 10, '1'},
      {"French digit row 2 (e acute)", Qt::Key_Eacute, Qt::NoModifier, 11, '2'},
      {"French digit row 5 (()", Qt::Key_ParenLeft, Qt::NoModifier, 14, '5'},
      {"French digit row 0 (a grave)", Qt::Key_Agrave, Qt::NoModifier, 19, '0'},
      {"US Shift+1 (!)", Qt::Key_Exclam, Qt::ShiftModifier, 10, '1'},
      {"pad 7, NumLock on", Qt::Key_7, Qt::KeypadModifier, 79, 103},
      {"pad 7, NumLock off", Qt::Key_Home, Qt::KeypadModifier, 79, 36},
      {"pad 5, NumLock off", Qt::Key_Clear, Qt::KeypadModifier, 84, 12},
      {"pad 0, NumLock on", Qt::Key_0, Qt::KeypadModifier, 90, 96},
      {"pad comma of a German layout", Qt::Key_Comma, Qt::KeypadModifier, 91, 110},
      {"pad point, NumLock off", Qt::Key_Delete, Qt::KeypadModifier, 91, 46},
      {"pad *", Qt::Key_Asterisk, Qt::KeypadModifier, 63, 106},
      {"pad Enter", Qt::Key_Enter, Qt::KeypadModifier, 104, 13},
      {"French A where US has Q", Qt::Key_A, Qt::NoModifier, 24, 'A'},
      {"French Q where US has A", Qt::Key_Q, Qt::NoModifier, 38, 'Q'},
      {"Cyrillic ef where US has A", 0x0444, Qt::NoModifier, 38, 'A'},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, 9, 27},
      {"F9", Qt::Key_F9, Qt::NoModifier, 75, 120},
      {"not on X: the symbol decides", Qt::Key_Ampersand, Qt::ShiftModifier, 0, '7'},
      {"not on X, no Latin letter", 0x0444, Qt::NoModifier, 0, 0},
  };
  for (const TPlacedKeyCase& c : cases)
    EXPECT_EQ(VirtualKeyOfKey(c.Key, c.Modifiers, c.XKeyCode), c.Vk) << c.What;
}

TEST(KeyMap, KeySymsOfKeysDownAtActivation) {
  // Small and capital letters must both give the capital's code, as virtual keys do not know case.
  // 0xffc6 gives 120, the code Qt's F9 has above, and 0xe9 has no virtual key.
  const std::pair<unsigned, int> cases[] = {
      {'a', 'A'},   {'Z', 'Z'},   {'5', '5'}, {0xffc6, 120}, {0xff1b, 27},
      {0xffe1, 16}, {0xff0d, 13}, {0x20, 32}, {0xff51, 37},  {0xe9, 0},
  };
  for (const auto& [sym, vk] : cases) EXPECT_EQ(VirtualKeyOfKeySym(sym), vk) << std::hex << sym;
}

// The codes are not consecutive: Windows uses 3 for something other than a mouse button, so the
// middle button is 4.
TEST(KeyMap, MouseButtonsMapToTheirVirtualKeys) {
  EXPECT_EQ(VirtualKeyOfMouseButton(Qt::LeftButton), 1);
  EXPECT_EQ(VirtualKeyOfMouseButton(Qt::RightButton), 2);
  EXPECT_EQ(VirtualKeyOfMouseButton(Qt::MiddleButton), 4);
  EXPECT_EQ(VirtualKeyOfMouseButton(Qt::XButton1), 5);
  EXPECT_EQ(VirtualKeyOfMouseButton(Qt::XButton2), 6);
  EXPECT_EQ(VirtualKeyOfMouseButton(Qt::NoButton), 0);
}

}  // namespace
