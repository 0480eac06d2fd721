// What only the X window system can tell or do (under XWayland too): the pointer grab that
// confines the pointer to the main window while the game steers it, and the keys that are
// down at this moment. On other platforms (offscreen, tests) all of it does nothing.
#pragma once

class QRect;
class QWidget;

// Whether Qt runs on X (the physical key codes of key events are then X key codes).
bool OnX11();

// The grab is held while it is wanted (the cursor is hidden: the control pause is off), the
// main window is active and no error box is open; each change of those calls
// UpdatePointerGrab, which takes or releases it. A grab refused (another program holds
// the pointer for a moment) is tried again on the next call.
void SetGrabWindow(QWidget* window);
void SetPointerGrabWanted(bool wanted);
void SetErrorBoxOpen(bool open);
void UpdatePointerGrab();
void ReleasePointerGrab();
bool PointerGrabHeld();
// While the grab is held: the window's inside in Qt's global coordinates, as the X server
// had it when the grab was taken (the window cannot be dragged while the pointer is held).
// A window manager may move the window without telling the program (XWayland's does), so
// Qt's own idea of the place can be out of date. Empty when the grab is not held.
QRect PointerGrabArea();

// Moves the pointer to (x, y) of the screen, in device pixels, with one request that waits
// for no reply; false when not on X.
bool WarpPointer(int x, int y);

// Every key and mouse button that is physically down now goes into the key table as a
// fresh press (the window has just become active: presses made elsewhere were not seen).
void MarkKeysDownNow();
