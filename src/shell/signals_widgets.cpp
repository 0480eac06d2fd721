#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

#include "shell/signals.h"

namespace {

int signalPipe[2] = {-1, -1};

// Async-signal-safe: one write(2) to a non-blocking pipe, and errno as it was.
void OnSignal(int number) {
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void CloseOnSignals(QWidget* window) {
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  QPointer<QWidget> guarded(window);
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [guarded] {
    char bytes[64];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    // An open error box runs its own event loop: it goes first, or the window would close
    // behind it and the program would wait for the box.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != guarded) modal->close();
    if (guarded) guarded->close();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: a program that does not close after the first signal still ends on the next.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}
