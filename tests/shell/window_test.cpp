/*
 * Checks the client's main window from the outside: widget names and geometry, the overlay on the
 * Game page, painting, and input. Each test works on the fixture's form and reads the result back
 * from the widgets, from WindowLink() or from the key table. Layout and visibility change only
 * when the test calls FormResize, LayoutOverlay or UpdateOverlayVisibility, or adds a log line, so
 * those calls come before the checks. Options, TeamGame, FrameImage and HudImage are globals that
 * live outside the form.
 */
#include <QApplication>
#include <QTest>

#include "render/buffers.h"
#include "render/hud.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell_fixture.h"

namespace {

TEST_F(TShell, WindowHasItsCaptionSizeAndNamedControls) {
  EXPECT_EQ(form->windowTitle(), "Vorlen : DeathMatch client");
  EXPECT_EQ(form->size(), QSize(800, 600));
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the user cannot resize it";
  EXPECT_EQ(form->font().family(), "MS Sans Serif");
  EXPECT_EQ(form->font().pixelSize(), 11);
  // The lookup asks for QObject rather than QWidget because Timer1 is in the list and a timer is
  // no widget.
  for (const char* name :
       {"PageControl1", "TabSheet1",    "WebBrowser1", "TabSheet2", "TabSheet4", "Image1",
        "Label6",       "Label7",       "Label8",      "Label9",    "Label10",   "Label11",
        "Label2",       "Image3",       "Label14",     "ChatBox",   "TabSheet5", "ListBox1",
        "Panel1",       "SpeedButton1", "Label1",      "Edit1",     "Label15",   "Timer1"})
    EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name;
  EXPECT_EQ(form->PageControl1->count(), 4);
  EXPECT_EQ(form->PageControl1->widget(2), form->TabSheet4) << "the Game page is page 2";
  EXPECT_EQ(form->PageControl1->tabText(3), "Log");
  EXPECT_EQ(form->Label11->text(), " PAUSE CONTROL ");
  // The form has not been shown, so isVisible() would be false for every child. isVisibleTo asks
  // whether the label would appear once its page does.
  EXPECT_TRUE(form->Label11->isVisibleTo(form->TabSheet4)) << "the game starts paused";
  EXPECT_EQ(form->Label11->size(), QSize(256, 32));
  EXPECT_EQ(form->ChatBox->focusPolicy(), Qt::ClickFocus);
  EXPECT_FALSE(form->Timer1->isActive()) << "not before start-up succeeded";

  // The Game page paints its children from the bottom up in this order, the chat line last.
  QStringList stacking;
  // Qt keeps child widgets in stacking order, lowest first, so children() doubles as the paint
  // order. Children that are not widgets are skipped.
  for (QObject* child : form->TabSheet4->children())
    if (child->isWidgetType()) stacking << child->objectName();
  EXPECT_EQ(stacking, QStringList({"Image1", "Label6", "Label7", "Label8", "Label9", "Label10",
                                   "Label11", "Label2", "Image3", "Label14", "ChatBox"}));
  EXPECT_EQ(form->SpeedButton1->geometry(), QRect(3, 3, 78, 24));
  EXPECT_EQ(form->SpeedButton1->text(), "Connect!");
  EXPECT_EQ(form->Label1->pos(), QPoint(86, 7));
  EXPECT_EQ(form->Label1->text(), "Server Address:");
  EXPECT_EQ(form->Edit1->geometry(), QRect(194, 4, 135, 21));
  EXPECT_EQ(WindowLink(), form.get());
  // Destroying the form must come last, since form is null from here on and only the link can
  // still be checked.
  form.reset();
  EXPECT_EQ(WindowLink(), &HeadlessWindow()) << "the window takes itself away";
}

TEST_F(TShell, FormResizeLaysThePagesOutAsQtWillShowThem) {
  FormResize();
  const QSize page = form->TabSheet1->size();
  EXPECT_EQ(form->PageControl1->size(), QSize(800, 568));
  // The tab widget ends at y 568 and the panel starts at 569, so one row stays free between them.
  // Another is left below, as 569 + 30 = 599 of 600.
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 569, 800, 30));
  EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, page.width(), page.height() - 22));
  const int viewH = page.height() - 22;
  EXPECT_EQ(form->Image3->geometry(), QRect(0, viewH / 2, page.width(), viewH / 2));
  EXPECT_EQ(form->ChatBox->geometry(), QRect(0, viewH + 2, page.width(), 21));
  EXPECT_EQ(form->ListBox1->size(), page);
  EXPECT_EQ(form->WebBrowser1->size(), page);
  // QRect::bottom() is y + height - 1, so the + 1 gives the true lower edge. The same holds for
  // right() below.
  EXPECT_EQ(form->Label6->geometry().bottom() + 1, viewH) << "FPS at the bottom left";
  EXPECT_EQ(form->Label6->x(), 2);
  // 128 is half of the label's width of 256, which centres it. Its top edge, not its middle, sits
  // on the centre line.
  EXPECT_EQ(form->Label11->pos(), QPoint(page.width() / 2 - 128, viewH / 2));
  SetLabelText(form->Label15, "v24");
  // The x position depends on the width of the text, so the layout has to run again after the
  // label changes.
  FormResize();
  EXPECT_EQ(form->Label15->geometry().right() + 1, 790) << "right-aligned, 10 from the edge";
  EXPECT_EQ(form->Label15->y(), 8);

  // Once shown, Qt's own layout of the tab widget must agree with the one made above.
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(form->TabSheet4->size(), page);
  EXPECT_EQ(form->TabSheet1->size(), page);
}

TEST_F(TShell, OverlayStacksUnderTheLogLines) {
  AddLogLine("one");
  const int oneLine = form->Label7->height();
  EXPECT_GT(oneLine, 0);
  EXPECT_EQ(form->Label2->y(), oneLine + 5);
  for (int i = 2; i <= 10; ++i) AddLogLine("line " + std::to_string(i));
  const int tenLines = form->Label7->height();
  EXPECT_EQ(form->Label2->y(), tenLines + 5);
  EXPECT_NEAR(tenLines, 10 * oneLine, 10) << "ten lines push the overlay down by ten lines";
  EXPECT_GE(tenLines, 9 * form->Label7->fontMetrics().lineSpacing());

  form->SetScoreboard("10\r2\r", "33\r1\r", "Alice\rBob\r", "red: 3\r");
  // The positions derive from the label sizes, so the layout has to follow the new texts.
  LayoutOverlay();
  EXPECT_EQ(form->Label8->y(), form->Label2->y() + form->Label2->height() + 5);
  EXPECT_EQ(form->Label9->pos(), QPoint(form->Label8->width() + 5, form->Label8->y()));
  EXPECT_EQ(form->Label10->pos(),
            QPoint(form->Label9->x() + form->Label9->width() + 5, form->Label8->y()));
  EXPECT_EQ(form->Label14->pos(), QPoint(0, form->Label8->y() + form->Label8->height()));
  EXPECT_EQ(form->Label10->text(), "Alice\nBob");

  // Names come from other players: one that looks like markup is shown as written.
  const QString name = "<h1>Eve</h1>";
  form->SetScoreboard("0\r", "0\r", name.toStdString() + "\r", "");
  EXPECT_EQ(form->Label10->text(), name);
  // Read as rich text, the tags would vanish and the heading would grow. Needing the full width of
  // the raw string, at less than two lines of height, shows that it is treated as plain text.
  EXPECT_GE(form->Label10->sizeHint().width(),
            form->Label10->fontMetrics().horizontalAdvance(name));
  EXPECT_LT(form->Label10->sizeHint().height(), 2 * form->Label10->fontMetrics().height());
}

TEST_F(TShell, OverlayVisibilityFollowsTheSwitchAndTeamGames) {
  // The switch outranks the team flag: with ShowOverlay 0 the team label stays hidden even in a
  // team game.
  struct {
    uint8_t ShowOverlay;
    bool Team;
    bool Overlay;
    bool Teams;
  } const cases[] = {{0, false, false, false},
                     {0, true, false, false},
                     {1, false, true, false},
                     {1, true, true, true}};
  for (const auto& c : cases) {
    Options.ShowOverlay = c.ShowOverlay;
    TeamGame = c.Team;
    UpdateOverlayVisibility();
    // isHidden() reports the widget's own flag whatever its parents do, so this works while the
    // form and its page are not on screen.
    for (QLabel* l : {form->Label7, form->Label2, form->Label8, form->Label9, form->Label10})
      EXPECT_EQ(!l->isHidden(), c.Overlay) << l->objectName().toStdString();
    EXPECT_EQ(!form->Label14->isHidden(), c.Teams);
    EXPECT_FALSE(form->Label6->isHidden()) << "FPS is not part of the overlay";
  }
}

TEST_F(TShell, GamePagePaintsTheFrameUnderTheHudWhoseWhiteIsClear) {
  FormResize();
  QImage frame(ViewWidth, ViewHeight, QImage::Format_RGB32);
  frame.fill(QColor(0, 200, 0));
  FrameImage = frame;
  // The overlay's own canvas stays open on HudImage: its pixels are changed in place, never
  // the picture replaced under the canvas.
  PrepareHud();
  for (int x = 160; x < 320; ++x)
    for (int y = 0; y < 120; ++y) HudImage.setPixel(x, y, qRgb(200, 0, 0));
  ++HudRevision;
  form->PageControl1->setCurrentIndex(2);
  // grab() renders the page with its children into a pixmap, so the window need not be shown.
  const QImage shot = form->TabSheet4->grab().toImage();
  FrameImage = QImage();
  HudImage.fill(Qt::white);
  ++HudRevision;
  const QRect hudRect = form->Image3->geometry();
  // A quarter of the way across falls in the HUD's untouched white half, and three quarters in the
  // half painted red.
  const QPoint left(hudRect.left() + hudRect.width() / 4, hudRect.center().y());
  const QPoint right(hudRect.left() + hudRect.width() * 3 / 4, hudRect.center().y());
  const QPoint top(form->Image1->width() * 3 / 4, hudRect.top() / 2);
  EXPECT_EQ(QColor(shot.pixel(left)), QColor(0, 200, 0)) << "white HUD pixels show the view";
  EXPECT_EQ(QColor(shot.pixel(right)), QColor(200, 0, 0)) << "the HUD's right half, stretched";
  EXPECT_EQ(QColor(shot.pixel(top)), QColor(0, 200, 0)) << "the view fills the upper half";
}

TEST_F(TShell, EventFilterFeedsTheKeyTableAndActivation) {
  form->show();
  QApplication::processEvents();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(form.get(), &activate);
  EXPECT_TRUE(IsMainWindowActive());

  QTest::keyPress(form->ChatBox, Qt::Key_W);
  EXPECT_NE(GetAsyncKeyState('W'), 0);
  QTest::keyRelease(form->ChatBox, Qt::Key_W);
  EXPECT_EQ(GetAsyncKeyState('W'), 0);
  // Keys the widgets use themselves still reach the table.
  QTest::keyClick(form->Edit1, Qt::Key_Tab);
  // The key is already up again, yet the press still counts because nobody has read it since. W
  // gave 0 above because it had been read while held, before its release.
  EXPECT_NE(GetAsyncKeyState(vk::Tab), 0);
  QTest::keyClick(form->ChatBox, Qt::Key_Escape);
  EXPECT_NE(GetAsyncKeyState(vk::Escape), 0);
  // Qt reports the keypad's Enter as a key of its own, Key_Enter rather than Key_Return. Both have
  // to end up as vk::Return.
  QTest::keyClick(form->ChatBox, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_NE(GetAsyncKeyState(vk::Return), 0);

  // While playing the pages are disabled, and the fire button must still register.
  form->PageControl1->setEnabled(false);
  QTest::mouseClick(form->Image1, Qt::LeftButton);
  EXPECT_NE(GetAsyncKeyState(vk::LButton), 0);
  form->PageControl1->setEnabled(true);
  QTest::mousePress(form->Image1, Qt::RightButton);
  EXPECT_NE(GetAsyncKeyState(vk::RButton), 0);
  // The first read used up the fresh press, so this one can only come from the button being down.
  EXPECT_NE(GetAsyncKeyState(vk::RButton), 0) << "held";
  QTest::keyPress(form->ChatBox, Qt::Key_D);
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(form.get(), &deactivate);
  EXPECT_FALSE(IsMainWindowActive());
  EXPECT_EQ(GetAsyncKeyState(vk::RButton), 0);
  // D was pressed but never read, so losing activation must drop unread presses as well as held
  // keys.
  EXPECT_EQ(GetAsyncKeyState('D'), 0);
  QTest::mouseRelease(form->Image1, Qt::RightButton);
}

TEST_F(TShell, PauseAndPageControlFollowTheLink) {
  WindowLink()->SetPageControlEnabled(false);
  WindowLink()->SetPauseLabelVisible(false);
  EXPECT_FALSE(form->PageControl1->isEnabled());
  EXPECT_TRUE(form->Label11->isHidden());
  // The overlay labels keep their white text while the pages are disabled.
  EXPECT_EQ(form->Label7->palette().color(QPalette::Disabled, QPalette::WindowText),
            QColor(Qt::white));
  WindowLink()->SetChatText("hello");
  EXPECT_EQ(WindowLink()->ChatText(), "hello");
  form->PageControl1->setCurrentIndex(3);
  EXPECT_EQ(WindowLink()->ActivePage(), 3);
}

}  // namespace
