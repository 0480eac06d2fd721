#include "platform/events_qt.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/keycodes.h"
#include "platform/keys.h"
#include "platform/x11_qt.h"

namespace {

QPointer<QWidget> mainWindow;
bool cursorHidden = false;

// X and Wayland both report a key by its XKB key code (the Linux input code + 8).
bool KeyCodesAreXKeyCodes() {
  return OnX11() || QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The pointer as the last motion event put it, in screen coordinates: the tick reads it
// from here instead of asking the window system, which would cost a round trip.
QPoint pointerAt;
bool pointerKnown = false;
// While the cursor is hidden the game moves it back to the centre every tick. Warping the
// real pointer each time would drop the motion still on its way to us (events made before
// the warp arrive after it), so the move is kept as an offset between the real pointer
// and the one the game sees; the real one is warped only when it strays far.
QPoint seenOffset;
constexpr int StrayLimit = 120;
// After a real warp, motion from before it may still arrive: it is passed over until the
// pointer is seen where it was sent, or for a few events at most.
QPoint warpedTo;
int staleEvents = 0;

void MotionTo(QPoint at) {
  if (staleEvents > 0) {
    --staleEvents;
    if (at != warpedTo) return;
    staleEvents = 0;
  }
  pointerAt = at;
  pointerKnown = true;
}

class TKeyFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Auto-repeat comes as release/press pairs; the key never went up.
        if (e->isAutoRepeat()) break;
        const int vk = VirtualKeyOfKey(e->key(), e->modifiers(),
                                       KeyCodesAreXKeyCodes() ? e->nativeScanCode() : 0);
        if (vk) KeyEvent(vk, event->type() == QEvent::KeyPress);
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const int vk = VirtualKeyOfMouseButton(e->button());
        if (vk) KeyEvent(vk, event->type() != QEvent::MouseButtonRelease);
        break;
      }
      case QEvent::MouseMove:
        MotionTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
      case QEvent::WindowActivate:
        if (watched == mainWindow) {
          SetMainWindowActive(true);
          MarkKeysDownNow();
          UpdatePointerGrab();
        }
        break;
      case QEvent::WindowDeactivate:
        if (watched == mainWindow) {
          SetMainWindowActive(false);
          UpdatePointerGrab();
        }
        break;
      default:
        break;
    }
    // Only watching: the widgets still get every event.
    return false;
  }
};

TKeyFilter* filter = nullptr;

// Where the real pointer is kept while the game brings it back to `to`, and how far it may
// stray from there before it is warped back. Confined to the window, the pointer cannot
// reach a point outside it (the window was moved away from the screen's centre, or lies on
// another screen): it would stop at the edge and every tick would read as a turn. It is
// then kept at the middle of the window's part on the screens, the offset makes up for
// the difference, and it is warped back before it can reach an edge.
QPoint PointerHome(QPoint to, int* stray) {
  *stray = StrayLimit;
  if (!PointerGrabHeld() || !mainWindow || !mainWindow->screen()) return to;
  const QRect window = PointerGrabArea() & mainWindow->screen()->virtualGeometry();
  const int marginX = window.width() / 4, marginY = window.height() / 4;
  if (window.isEmpty() || window.adjusted(marginX, marginY, -marginX, -marginY).contains(to))
    return to;
  *stray = std::min({StrayLimit, marginX, marginY});
  return window.center();
}

void MoveCursor(int x, int y) {
  // Called every tick while playing: a grab that was refused is tried again here.
  UpdatePointerGrab();
  const QPoint to(x, y);
  int stray = 0;
  const QPoint home = PointerHome(to, &stray);
  if (cursorHidden && pointerKnown && std::abs(pointerAt.x() - home.x()) <= stray &&
      std::abs(pointerAt.y() - home.y()) <= stray) {
    seenOffset = to - pointerAt;
    return;
  }
  pointerAt = home;
  pointerKnown = true;
  seenOffset = to - home;
  // QCursor::setPos would first ask where the pointer is, to skip a move to where it
  // already is.
  const qreal ratio = mainWindow ? mainWindow->devicePixelRatioF() : 1.0;
  if (WarpPointer(qRound(home.x() * ratio), qRound(home.y() * ratio))) {
    warpedTo = home;
    staleEvents = 8;
  } else {
    QCursor::setPos(home);
  }
}

TPoint ReadCursor() {
  if (!pointerKnown) {
    // Once, before the first motion event.
    pointerAt = QCursor::pos();
    pointerKnown = true;
  }
  const QPoint seen = pointerAt + seenOffset;
  return TPoint{seen.x(), seen.y()};
}

void CursorVisibility(bool visible) {
  if (visible == !cursorHidden) return;
  cursorHidden = !visible;
  if (visible) seenOffset = QPoint();  // the pointer is seen where it really is again
  if (cursorHidden)
    QApplication::setOverrideCursor(Qt::BlankCursor);
  else
    QApplication::restoreOverrideCursor();
  SetPointerGrabWanted(cursorHidden);
}

void MessageBoxError(const std::string& reason) {
  // The user must be able to reach the box: the pointer is set free and shown while it is
  // open, and taken back afterwards if the game still steers it.
  SetErrorBoxOpen(true);
  const bool hidden = cursorHidden;
  if (hidden) QApplication::restoreOverrideCursor();
  QMessageBox::critical(mainWindow, QApplication::applicationDisplayName(),
                        QString::fromLocal8Bit(reason.c_str()));
  if (hidden && cursorHidden) QApplication::setOverrideCursor(Qt::BlankCursor);
  SetErrorBoxOpen(false);
}

}  // namespace

int VirtualKeyOfQtKey(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk:
        return 106;
      case Qt::Key_Plus:
        return 107;
      case Qt::Key_Minus:
        return 109;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return 110;
      case Qt::Key_Slash:
        return 111;
      default:
        break;  // arrows, Home, Enter... of the pad read as the main keys
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Space:
      return 32;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return 18;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_End:
      return 35;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return 222;
    // With Shift held the digit row reports its symbols (US layout); the key is the digit.
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    case Qt::Key_ParenRight:
      return '0';
    default:
      return 0;
  }
}

int VirtualKeyOfKey(int key, Qt::KeyboardModifiers modifiers, unsigned xKeyCode) {
  if (xKeyCode) {
    // The pad's digit keys give digits, and its point a point or comma, only with NumLock on.
    const bool numLock =
        (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Period || key == Qt::Key_Comma;
    if (const int vk = VirtualKeyOfKeyPlace(xKeyCode, numLock)) return vk;
  }
  if (const int vk = VirtualKeyOfQtKey(key, modifiers)) return vk;
  return xKeyCode ? LetterOfKeyPlace(xKeyCode) : 0;
}

int VirtualKeyOfMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    case Qt::XButton1:
      return 5;
    case Qt::XButton2:
      return 6;
    default:
      return 0;
  }
}

void InstallPlatformEvents(QWidget* window) {
  mainWindow = window;
  SetGrabWindow(window);
  if (!filter) {
    filter = new TKeyFilter;
    qApp->installEventFilter(filter);
  }
  TCursorBackend backend;
  backend.Move = MoveCursor;
  backend.Read = ReadCursor;
  backend.Visibility = CursorVisibility;
  SetCursorBackend(backend);
  // A counter already below 0 (a window made again in the same run) keeps the cursor hidden.
  CursorVisibility(CursorDisplayCount() >= 0);
  SetErrorBox(MessageBoxError);
}

void RemovePlatformEvents() {
  if (filter) {
    qApp->removeEventFilter(filter);
    delete filter;
    filter = nullptr;
  }
  CursorVisibility(true);
  SetGrabWindow(nullptr);
  SetCursorBackend(TCursorBackend{});
  SetErrorBox(nullptr);
  mainWindow = nullptr;
}
