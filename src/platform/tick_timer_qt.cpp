#include "platform/tick_timer_qt.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimerEvent>
#include <cstdint>
#include <ctime>

namespace {

constexpr long NsPerMs = 1000000;

timespec Later(timespec t, long ns) {
  t.tv_nsec += ns;
  t.tv_sec += t.tv_nsec / 1000000000;
  t.tv_nsec %= 1000000000;
  return t;
}

}  // namespace

TTickTimer::TTickTimer(QObject* parent) : QObject(parent) {
  fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return;
  notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  notifier->setEnabled(false);
  connect(notifier, &QSocketNotifier::activated, this, &TTickTimer::Expired);
}

TTickTimer::~TTickTimer() {
  stop();
  delete notifier;
  if (fd >= 0) close(fd);
}

void TTickTimer::setInterval(int ms) {
  intervalMs = ms < 0 ? 0 : ms;
  if (active) Arm();
}

void TTickTimer::start() {
  active = true;
  Arm();
}

void TTickTimer::stop() {
  active = false;
  if (qtTimerId) killTimer(qtTimerId);
  qtTimerId = 0;
  if (fd < 0) return;
  const itimerspec off{};
  timerfd_settime(fd, 0, &off, nullptr);
  notifier->setEnabled(false);
}

void TTickTimer::Arm() {
  if (qtTimerId) killTimer(qtTimerId);
  qtTimerId = 0;
  if (fd < 0) {
    qtTimerId = startTimer(intervalMs, Qt::PreciseTimer);
    return;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // A zero period would disarm the timerfd: the shortest one stands for "every round".
  const long period = intervalMs > 0 ? intervalMs * NsPerMs : 1;
  itimerspec schedule{};
  schedule.it_value = Later(now, intervalMs * NsPerMs);
  if (schedule.it_value.tv_sec == 0 && schedule.it_value.tv_nsec == 0)
    schedule.it_value.tv_nsec = 1;
  schedule.it_interval = Later(timespec{}, period);
  // Setting it also forgets any expiry of the old schedule that was not read yet.
  timerfd_settime(fd, TFD_TIMER_ABSTIME, &schedule, nullptr);
  notifier->setEnabled(true);
}

void TTickTimer::Expired() {
  // The count of periods gone by is not wanted: ticks that were missed are not made up.
  uint64_t periods = 0;
  if (read(fd, &periods, sizeof periods) != sizeof periods) return;
  Fire();
}

void TTickTimer::timerEvent(QTimerEvent* event) {
  if (event->timerId() == qtTimerId) Fire();
}

void TTickTimer::Fire() {
  if (!active || firing) return;
  firing = true;
  emit timeout();
  firing = false;
}
