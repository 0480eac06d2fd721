#include <QApplication>
#include <QIcon>
#include <clocale>
#include <cstdlib>

#include "platform/errors.h"
#include "shell/form_widgets.h"
#include "shell/screen.h"
#include "shell/session.h"
#include "shell/signals.h"

int main(int argc, char** argv) {
  if (WaylandNeedsXcb(argc, argv)) setenv("QT_QPA_PLATFORM", "xcb", 1);
  SetUpScaleFactor(argc, argv);

  QApplication app(argc, argv);
  // Qt takes the whole locale from the environment; numbers in text stay plain C digits.
  std::setlocale(LC_NUMERIC, "C");
  // The display name defaults to this name. Setting it as well would make the X11 platform
  // append a dash and "Vorlen:DM" to the window's own caption.
  QApplication::setApplicationName("Vorlen:DM");
  // Desktops find the window's entry and icon by this id; an installed game has the icon in
  // the icon theme, a build folder has none and the window keeps the platform's default.
  QGuiApplication::setDesktopFileName(VORLEN_APP_ID);
  QApplication::setWindowIcon(QIcon::fromTheme(VORLEN_APP_ID));

  TForm1 form;
  CloseOnSignals(&form);
  RunGuarded(FormCreate);
  if (form.StartFailed) return 0;
  form.show();
  CentreAgainWhenFramed(&form);
  return app.exec();
}
