#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "platform/errors.h"
#include "shell/form_widgets.h"
#include "shell/session.h"

int main(int argc, char** argv) {
  if (WaylandNeedsXcb(argc, argv)) setenv("QT_QPA_PLATFORM", "xcb", 1);

  QApplication app(argc, argv);
  // Qt takes the whole locale from the environment; numbers in text stay plain C digits.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Vorlen:DM");
  QApplication::setApplicationDisplayName("Vorlen:DM");

  TForm1 form;
  RunGuarded(FormCreate);
  if (form.StartFailed) return 0;
  form.show();
  return app.exec();
}
