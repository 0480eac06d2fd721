#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "shell/form_widgets.h"

namespace {
bool PlatformChosen(int argc, char** argv) {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
      return true;
  return false;
}

bool WaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (session && std::strcmp(session, "wayland") == 0);
}
}  // namespace

int main(int argc, char** argv) {
  // Mouse-look pulls the cursor back to the screen centre, which Wayland does not allow a
  // client to do; run through XWayland unless the user asked for something else.
  if (!PlatformChosen(argc, argv) && WaylandSession()) setenv("QT_QPA_PLATFORM", "xcb", 1);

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
