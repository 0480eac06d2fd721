// The window's tick timer: the face of a QTimer (interval in milliseconds, start, stop,
// isActive, the timeout signal) over a Linux timerfd that the event loop watches. Qt's own
// timers wait in whole milliseconds rounded up from the moment they go to sleep, so each
// tick came up to a millisecond late and the period wandered between 29 and 31 ms; the
// timerfd keeps an absolute schedule of start + k * interval to the microsecond.
//
// Like a QTimer it fires on the thread that made it, never inside its own timeout: a tick
// that runs a nested event loop (an error box) lets the due ticks pass, and the next one
// comes at the next point of the schedule. Ticks never pile up: after a tick that took
// longer than the interval the next one comes at once, and then on the schedule again.
// Where no timerfd can be had, a Qt precise timer does the same work.
#pragma once

#include <QObject>

class QSocketNotifier;

class TTickTimer : public QObject {
  Q_OBJECT

 public:
  explicit TTickTimer(QObject* parent = nullptr);
  ~TTickTimer() override;

  // Milliseconds, 0 or more; 0 fires as often as the event loop comes round. A change
  // while active starts the schedule again from now, as QTimer does.
  void setInterval(int ms);
  int interval() const { return intervalMs; }
  // (Re)starts the schedule: the first timeout comes one interval from now.
  void start();
  void stop();
  bool isActive() const { return active; }

 signals:
  void timeout();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void Arm();
  void Expired();
  void Fire();

  int fd = -1;  // the timerfd; -1: the Qt timer below stands in
  QSocketNotifier* notifier = nullptr;
  int qtTimerId = 0;
  int intervalMs = 0;
  bool active = false;
  bool firing = false;  // inside timeout()
};
