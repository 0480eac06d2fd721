// Physical keys of the X keyboard (key codes as the X server numbers them: the Linux input
// code + 8, the same under XWayland) and X key symbols, turned into Windows virtual keys.
#pragma once

// The virtual key of a key found by its place on the keyboard, 0 for keys that are not
// placed that way: the digit row gives '1'..'9', '0' on every layout (as Windows does),
// the numeric pad its pad keys (VK_NUMPAD0..9 and the decimal point while NumLock is on,
// the navigation keys otherwise; * + - / and Enter in every case).
int VirtualKeyOfKeyPlace(unsigned keyCode, bool numLock);
// The letter 'A'..'Z' that the US layout has at that place, 0 elsewhere. Used only where
// the layout gives no Latin letter (Cyrillic, Greek...), as Windows does on such layouts.
int LetterOfKeyPlace(unsigned keyCode);
// The virtual key of an X key symbol (letters, digits, the named keys the game knows), 0
// for the others.
int VirtualKeyOfKeySym(unsigned keySym);
