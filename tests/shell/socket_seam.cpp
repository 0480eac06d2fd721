// Stands in front of the C library's socket() so that a test can make the transport fail
// to start, which no ordinary set-up of this machine would do.
#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>

bool FailSocket = false;

extern "C" int socket(int domain, int type, int protocol) noexcept {
  if (FailSocket) {
    errno = EMFILE;
    return -1;
  }
  using TSocketFn = int (*)(int, int, int);
  static const TSocketFn real = reinterpret_cast<TSocketFn>(dlsym(RTLD_NEXT, "socket"));
  return real(domain, type, protocol);
}
