/*
 * Runs TTickTimer in a real Qt event loop and counts its timeouts. Each test connects a handler
 * that changes local counters, starts the timer and then turns the loop, because the ticks are
 * delivered from there. Where ticks are expected, the loop runs until a count is reached; where
 * none may come, it runs for a fixed time and the count must stand still.
 */
#include "platform/tick_timer_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace {

// Runs the event loop until done() holds or a second has gone by (a loaded machine may be
// slow, never that slow).
bool RunUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(1000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  // Asked once more, so that a condition met in the very last round still counts although the
  // deadline has passed.
  return done();
}

TEST(TickTimer, FiresUntilStoppedAndNotBeforeStarted) {
  TTickTimer timer;
  int ticks = 0;
  QObject::connect(&timer, &TTickTimer::timeout, [&] { ++ticks; });
  timer.setInterval(2);
  EXPECT_FALSE(timer.isActive()) << "a new timer waits for start";
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(ticks, 0);

  timer.start();
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 2);
  EXPECT_TRUE(RunUntil([&] { return ticks >= 3; })) << "it keeps firing, not just once";

  timer.stop();
  EXPECT_FALSE(timer.isActive());
  // No events run between stop and this reading, so a later difference can only come from a tick
  // after stop. The 30 ms below would hold about 15 ticks of 2 ms.
  const int stoppedAt = ticks;
  QDeadlineTimer quiet(30);
  while (!quiet.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(ticks, stoppedAt) << "nothing after stop, not even an expiry that was due";

  timer.start();
  EXPECT_TRUE(RunUntil([&] { return ticks > stoppedAt; })) << "and it starts again";
}

TEST(TickTimer, ZeroIntervalFiresEveryRound) {
  TTickTimer timer;
  int ticks = 0;
  QObject::connect(&timer, &TTickTimer::timeout, [&] { ++ticks; });
  timer.setInterval(0);
  timer.start();
  EXPECT_TRUE(RunUntil([&] { return ticks >= 5; }));
}

TEST(TickTimer, NeverFiresInsideItsOwnTimeout) {
  TTickTimer timer;
  int depth = 0, deepest = 0, ticks = 0;
  QObject::connect(&timer, &TTickTimer::timeout, [&] {
    ++ticks;
    ++depth;
    deepest = std::max(deepest, depth);
    if (ticks == 1) {
      // An error box in a tick: a nested loop that runs far longer than the interval.
      QEventLoop nested;
      // 40 ms is about 20 intervals, so a timer that fired inside its own handler would bring
      // depth to 2.
      QTimer::singleShot(40, &nested, &QEventLoop::quit);
      nested.exec();
    }
    --depth;
  });
  timer.setInterval(2);
  timer.start();
  EXPECT_TRUE(RunUntil([&] { return ticks >= 3; })) << "ticks go on after the nested loop";
  EXPECT_EQ(deepest, 1);
}

TEST(TickTimer, StoppedInsideItsTimeoutStaysStopped) {
  TTickTimer timer;
  int ticks = 0;
  QObject::connect(&timer, &TTickTimer::timeout, [&] {
    ++ticks;
    timer.stop();
  });
  timer.setInterval(1);
  timer.start();
  ASSERT_TRUE(RunUntil([&] { return ticks >= 1; }));
  QDeadlineTimer quiet(20);
  while (!quiet.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer.isActive());
}

}  // namespace
