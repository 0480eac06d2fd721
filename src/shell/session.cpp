/*
 * Decides from the environment and the arguments alone which platform Qt should use, so it can run
 * before the QApplication exists.
 */
#include "shell/session.h"

#include <cstdlib>
#include <cstring>

namespace {
// A variable set to an empty string counts as unset.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}
}  // namespace

bool WaylandNeedsXcb(int argc, char** argv) {
  if (Set("QT_QPA_PLATFORM")) return false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
      return false;
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return Set("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0);
}
