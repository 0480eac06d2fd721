// The pointer as the tick sees it comes from the motion events the window receives, and a
// move puts it where it was sent at once: neither asks the window system where it is.
#include <QApplication>
#include <QMouseEvent>

#include "platform/keys.h"
#include "shell_fixture.h"

namespace {

void MotionTo(QWidget* widget, QPoint global) {
  QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(QPointF(global)), QPointF(global),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

TEST_F(TShell, PointerFollowsMotionEventsAndMovesWithoutAsking) {
  form->show();
  QApplication::processEvents();
  MotionTo(form->Image1, QPoint(321, 234));
  EXPECT_EQ(GetCursorPos().X, 321);
  EXPECT_EQ(GetCursorPos().Y, 234);
  MotionTo(form->ChatBox, QPoint(330, 240));
  EXPECT_EQ(GetCursorPos().X, 330) << "whichever widget is under it";

  // Back to the centre: the next read sees the centre even before any motion event.
  SetCursorPos(400, 300);
  EXPECT_EQ(GetCursorPos().X, 400);
  EXPECT_EQ(GetCursorPos().Y, 300);
  MotionTo(form->Image1, QPoint(410, 296));
  EXPECT_EQ(GetCursorPos().X, 410);
  EXPECT_EQ(GetCursorPos().Y, 296);
}

TEST_F(TShell, WhilePlayingTheMoveBackIsSeenAtOnceAndNoMotionIsLost) {
  form->show();
  QApplication::processEvents();
  ShowCursor(false);  // playing: the game steers the pointer
  MotionTo(form->Image1, QPoint(330, 240));
  SetCursorPos(400, 300);
  EXPECT_EQ(GetCursorPos().X, 400) << "seen at the centre at once";
  EXPECT_EQ(GetCursorPos().Y, 300);
  // Motion that was on its way when the game moved the pointer still counts.
  MotionTo(form->Image1, QPoint(337, 236));
  EXPECT_EQ(GetCursorPos().X, 407);
  EXPECT_EQ(GetCursorPos().Y, 296);
  SetCursorPos(400, 300);
  MotionTo(form->Image1, QPoint(300, 236));
  EXPECT_EQ(GetCursorPos().X, 363);
  // Far from where the game wants it, the pointer itself is moved back.
  MotionTo(form->Image1, QPoint(700, 500));
  SetCursorPos(400, 300);
  EXPECT_EQ(GetCursorPos().X, 400);
  EXPECT_EQ(GetCursorPos().Y, 300);
  MotionTo(form->Image1, QPoint(410, 300));
  EXPECT_EQ(GetCursorPos().X, 410);
  ShowCursor(true);
}

}  // namespace
