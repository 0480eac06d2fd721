#include <QApplication>
#include <QIcon>

#include <malloc.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/scheduling.h"
#include "shell/form_widgets.h"
#include "shell/screen.h"
#include "shell/session.h"
#include "shell/signals.h"

// ---- Start-up: the allocator ----------------------------------------------------------
namespace {

// glibc's allocator raises its mmap threshold to the largest block freed so far: after
// the first big picture goes, later blocks of up to that size come from the heap and leave
// holes in it when they are freed, and it gives every thread that allocates an arena of
// its own. Fixed at glibc's own starting values, every block of 128 KiB or more goes back
// to the system when freed; one arena serves all threads, which allocate little. A value
// the user gave glibc through the environment is left as it is.
bool UserTunedAllocator(const char* variable, const char* tunable) {
  if (std::getenv(variable)) return true;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables && std::strstr(tunables, tunable);
}

void SetUpAllocator() {
  if (!UserTunedAllocator("MALLOC_ARENA_MAX", "glibc.malloc.arena_max")) mallopt(M_ARENA_MAX, 1);
  if (!UserTunedAllocator("MALLOC_MMAP_THRESHOLD_", "glibc.malloc.mmap_threshold"))
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  if (!UserTunedAllocator("MALLOC_TRIM_THRESHOLD_", "glibc.malloc.trim_threshold"))
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

}  // namespace
// ---- End of start-up: the allocator ----------------------------------------------------

int main(int argc, char** argv) {
  SetUpAllocator();
  AskForShortSlice();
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
  // QApplication has taken its own options out of argv by now.
  RunGuarded([&] { TakeAddressArgument(argc, argv); });
  form.show();
  CentreAgainWhenFramed(&form);
  return app.exec();
}
