/*
 * Stateless lookups that each answer 0 for a key they do not know, so a caller can chain them and
 * take the first nonzero answer. MarkKeysDownNow does so: place first, then key symbol, then US
 * letter.
 */
#include "platform/keycodes.h"

namespace {

// Code is an X key code, the other two are virtual keys. Both are equal where NumLock makes no
// difference, as in {63, 106, 106}.
struct TPadKey {
  unsigned Code;
  int NumLockOn, NumLockOff;
};

// The pad by place: 7 8 9 - / 4 5 6 + / 1 2 3 / 0 . and * / Enter.
constexpr TPadKey PadKeys[] = {
    {79, 103, 36},  {80, 104, 38},  {81, 105, 33},   {83, 100, 37}, {84, 101, 12}, {85, 102, 39},
    {87, 97, 35},   {88, 98, 40},   {89, 99, 34},    {90, 96, 45},  {91, 110, 46}, {63, 106, 106},
    {82, 109, 109}, {86, 107, 107}, {106, 111, 111}, {104, 13, 13},
};

// The US letters by place: the rows Q..P, A..L and Z..M.
constexpr char LetterRows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Key code of each row's first letter, in the order of LetterRows: W is 24 + 1 = 25.
constexpr unsigned LetterRowStart[] = {24, 38, 52};

}  // namespace

int VirtualKeyOfKeyPlace(unsigned keyCode, bool numLock) {
  if (keyCode >= 10 && keyCode <= 18) return '1' + static_cast<int>(keyCode - 10);
  if (keyCode == 19) return '0';
  for (const TPadKey& k : PadKeys)
    if (k.Code == keyCode) return numLock ? k.NumLockOn : k.NumLockOff;
  return 0;
}

int LetterOfKeyPlace(unsigned keyCode) {
  for (int row = 0; row < 3; ++row) {
    const unsigned start = LetterRowStart[row];
    // The terminating zero ends the shorter rows: code 46 = 38 + 8 gives 'L', while 47 matches
    // nothing and falls through to 0.
    for (unsigned i = 0; LetterRows[row][i]; ++i)
      if (keyCode == start + i) return LetterRows[row][i];
  }
  return 0;
}

int VirtualKeyOfKeySym(unsigned s) {
  if (s >= 'a' && s <= 'z') return static_cast<int>(s - 'a' + 'A');
  if ((s >= 'A' && s <= 'Z') || (s >= '0' && s <= '9')) return static_cast<int>(s);
  // Both ranges are consecutive, so the offset carries over: 0xffc9 is 11 past the start and gives
  // 123.
  if (s >= 0xffbe && s <= 0xffc9) return 112 + static_cast<int>(s - 0xffbe);  // F1..F12
  switch (s) {
    case 0x20:
      return 32;
    case 0xff08:
      return 8;  // BackSpace
    case 0xff09:
    case 0xfe20:
      return 9;  // Tab, ISO_Left_Tab
    case 0xff0d:
    case 0xff8d:
      return 13;  // Return, KP_Enter
    case 0xff1b:
      return 27;
    case 0xffe1:
    case 0xffe2:
      return 16;
    case 0xffe3:
    case 0xffe4:
      return 17;
    case 0xffe9:
    case 0xffea:
    case 0xfe03:
      return 18;  // Alt and AltGr
    case 0xff50:
      return 36;
    case 0xff51:
      return 37;
    case 0xff52:
      return 38;
    case 0xff53:
      return 39;
    case 0xff54:
      return 40;
    case 0xff55:
      return 33;
    case 0xff56:
      return 34;
    case 0xff57:
      return 35;
    case 0xff63:
      return 45;
    case 0xffff:
      return 46;
    default:
      return 0;
  }
}
