/*
 * Keeps the pointer grab in step with the conditions for it, and reads the keyboard and buttons
 * from the X server into the key table. The setters store a flag and call UpdatePointerGrab, which
 * compares all conditions with grabHeld and takes or releases the grab. Neither SetGrabWindow with
 * a window nor SetMainWindowActive does that, so UpdatePointerGrab has to be called after them.
 * Requests go over Qt's own connection, and without one nothing is sent.
 */
#include "platform/x11_qt.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdlib>

#include "platform/keycodes.h"
#include "platform/keys.h"

namespace {

// Turns null by itself when the widget is destroyed, and UpdatePointerGrab then releases instead
// of using a dead window.
QPointer<QWidget> grabWindow;
bool grabWanted = false;
bool errorBoxOpen = false;
// What the X server granted, as opposed to grabWanted; grabArea has a meaning only while this is
// true.
bool grabHeld = false;
QRect grabArea;

// Qt owns the connection, so it must not be closed here.
xcb_connection_t* Connection() {
  if (!OnX11()) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

bool TakeGrab(xcb_connection_t* c, xcb_window_t window) {
  // Confined to the window: a click while playing cannot land on another program, and
  // under XWayland the pointer can then be warped back to the centre, which a free pointer
  // outside our surface cannot. Owner events: the window's widgets get them as usual.
  const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                          XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                          XCB_EVENT_MASK_LEAVE_WINDOW;
  // The async modes keep pointer and keyboard events flowing during the grab.
  const xcb_grab_pointer_cookie_t cookie =
      xcb_grab_pointer(c, 1, window, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, window,
                       XCB_NONE, XCB_CURRENT_TIME);
  // Waits for the server's answer; the reply is null on an error and otherwise ours to free.
  xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(c, cookie, nullptr);
  const bool taken = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(reply);
  return taken;
}

// The window's inside on the screen as the X server has it, in Qt's coordinates (X counts
// device pixels, Qt those divided by the whole scale factor).
QRect PlaceOf(xcb_connection_t* c, xcb_window_t window, qreal ratio, QSize size) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_translate_coordinates_reply_t* place =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
  if (!place) return QRect();
  // Only the position is divided, as size is already in Qt's units: at ratio 2 a dst_x of 301
  // becomes 151.
  const QRect area(QPoint(qRound(place->dst_x / ratio), qRound(place->dst_y / ratio)), size);
  std::free(place);
  return area;
}

}  // namespace

bool OnX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

void SetGrabWindow(QWidget* window) {
  if (!window) ReleasePointerGrab();
  grabWindow = window;
}

void SetPointerGrabWanted(bool wanted) {
  grabWanted = wanted;
  UpdatePointerGrab();
}

void SetErrorBoxOpen(bool open) {
  errorBoxOpen = open;
  UpdatePointerGrab();
}

void UpdatePointerGrab() {
  // The window is tested for null before isVisible is called on it. X refuses a grab on a window
  // that is not viewable.
  const bool want =
      grabWanted && !errorBoxOpen && IsMainWindowActive() && grabWindow && grabWindow->isVisible();
  if (!want) {
    ReleasePointerGrab();
    return;
  }
  if (grabHeld) return;
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_window_t window = static_cast<xcb_window_t>(grabWindow->winId());
  grabHeld = TakeGrab(c, window);
  if (grabHeld) grabArea = PlaceOf(c, window, grabWindow->devicePixelRatioF(), grabWindow->size());
}

void ReleasePointerGrab() {
  if (!grabHeld) return;
  // Cleared before the connection is looked up, so the state says released even when there is
  // none.
  grabHeld = false;
  if (xcb_connection_t* c = Connection()) {
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // A round trip: the pointer is free when this returns, not at some later flush.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
}

bool PointerGrabHeld() {
  return grabHeld;
}

QRect PointerGrabArea() {
  return grabHeld ? grabArea : QRect();
}

bool WarpPointer(int x, int y) {
  xcb_connection_t* c = Connection();
  if (!c) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // With no source window the warp applies wherever the pointer is. Coordinates travel as 16-bit
  // integers, and the flush sends the request now instead of leaving it in the buffer.
  xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
  xcb_flush(c);
  return true;
}

// Only adds presses: a key already marked down stays so, and releases are left to KeyEvent and the
// clearing in SetMainWindowActive.
void MarkKeysDownNow() {
  xcb_connection_t* c = Connection();
  if (!c) return;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_keycode_t first = setup->min_keycode;
  // X key codes start at 8 or higher and end at 255 at most, so the count is at most 248 and fits.
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  // All three requests go out before the first reply is awaited, which costs about one round trip
  // instead of three.
  const auto keymapCookie = xcb_query_keymap(c);
  const auto mappingCookie = xcb_get_keyboard_mapping(c, first, count);
  const auto pointerCookie = xcb_query_pointer(c, screen->root);
  xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, keymapCookie, nullptr);
  xcb_get_keyboard_mapping_reply_t* mapping =
      xcb_get_keyboard_mapping_reply(c, mappingCookie, nullptr);
  xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(c, pointerCookie, nullptr);

  // NumLock sits on the second modifier on every usual X keyboard set-up.
  const bool numLock = pointer && (pointer->mask & XCB_MOD_MASK_2);
  if (keymap && mapping) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perCode = mapping->keysyms_per_keycode;
    for (int code = first; code <= setup->max_keycode; ++code) {
      // The keymap has one bit per key code: code 38 is bit 6 of byte 4.
      if (!(keymap->keys[code / 8] & (1 << (code % 8)))) continue;
      int vk = VirtualKeyOfKeyPlace(static_cast<unsigned>(code), numLock);
      // The key's first symbol, without modifiers, decides before the US place does: code 24 with
      // the symbol 'a' gives 'A', not 'Q'.
      if (!vk && perCode > 0) vk = VirtualKeyOfKeySym(syms[(code - first) * perCode]);
      if (!vk) vk = LetterOfKeyPlace(static_cast<unsigned>(code));
      if (vk) KeyEvent(vk, true);
    }
  }
  if (pointer) {
    if (pointer->mask & XCB_BUTTON_MASK_1) KeyEvent(vk::LButton, true);
    // X numbers the middle button 2 and the right one 3.
    if (pointer->mask & XCB_BUTTON_MASK_2) KeyEvent(vk::MButton, true);
    if (pointer->mask & XCB_BUTTON_MASK_3) KeyEvent(vk::RButton, true);
  }
  std::free(keymap);
  std::free(mapping);
  std::free(pointer);
}
