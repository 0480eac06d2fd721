#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shell/form_widgets.h"
#include "shell/screen.h"
#include "shell/state.h"

namespace {
// Room for a window manager's frame around the client area, per unit of scale: a title bar
// and thin borders, which a desktop that scales its windows scales as well.
constexpr int FrameAllowanceWidth = 16, FrameAllowanceHeight = 40;
}  // namespace

int ChooseScaleFactor(double wanted, int availWidth, int availHeight) {
  int k = std::isfinite(wanted) && wanted >= 1 ? static_cast<int>(std::min(wanted, 64.0)) : 1;
  while (k > 1 && ((800 + FrameAllowanceWidth) * k > availWidth ||
                   (600 + FrameAllowanceHeight) * k > availHeight))
    --k;
  return k;
}

void SetUpScaleFactor(int argc, char** argv) {
  const char* user = std::getenv("QT_SCALE_FACTOR");
  const double requested = user && *user ? std::atof(user) : 0;
  unsetenv("QT_SCALE_FACTOR");
  // The platform's own factor, unrounded, and the area it leaves for windows.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  double platform = 1;
  int availW = 0, availH = 0;
  {
    // A copy of the arguments: the probe takes Qt's own options out of what it is given.
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    int count = argc;
    QGuiApplication probe(count, args.data());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
      platform = screen->devicePixelRatio();
      const QRect area = screen->availableGeometry();
      availW = static_cast<int>(area.width() * platform);
      availH = static_cast<int>(area.height() * platform);
    }
  }
  if (availW == 0) {
    // No screen to measure: leave Qt as the user set it.
    if (user) setenv("QT_SCALE_FACTOR", std::to_string(requested).c_str(), 1);
    return;
  }
  const int k = ChooseScaleFactor(requested > 0 ? requested : platform, availW, availH);
  // The platform's factor is replaced by the chosen one, whole, so that every pixel of the
  // 400 x 300 frame becomes the same number of screen pixels.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  unsetenv("QT_SCREEN_SCALE_FACTORS");
  if (k != 1) setenv("QT_SCALE_FACTOR", std::to_string(k).c_str(), 1);
}

void CentreOnScreen(TForm1* form) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect whole = screen->geometry();
  ScreenCenterX = static_cast<uint16_t>(whole.width() / 2);
  ScreenCenterY = static_cast<uint16_t>(whole.height() / 2);
  // A top-level widget's position is that of its outer frame.
  const QRect outer = form->frameGeometry();
  const QRect area = screen->availableGeometry();
  const int left = std::clamp(ScreenCenterX - outer.width() / 2, area.left(),
                              std::max(area.left(), area.right() + 1 - outer.width()));
  const int top = std::clamp(ScreenCenterY - outer.height() / 2, area.top(),
                             std::max(area.top(), area.bottom() + 1 - outer.height()));
  form->move(left, top);
}

void CentreAgainWhenFramed(TForm1* form) {
  // Polled for a short while: Qt tells nothing when the frame's size becomes known, and a
  // desktop without a window manager never gives the window a frame at all.
  QPointer<TForm1> guarded(form);
  auto done = std::make_shared<bool>(false);
  for (int ms = 20; ms <= 1000; ms += 20)
    QTimer::singleShot(ms, form, [guarded, done, ms] {
      if (!guarded || *done) return;
      if (guarded->frameGeometry().size() == guarded->size() && ms < 1000) return;
      *done = true;
      CentreOnScreen(guarded);
    });
}
