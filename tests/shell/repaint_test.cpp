// A frame repaints the view and nothing else: the labels and the HUD on it are drawn by the
// view, and the tab bar and the bottom bar did not change. Within the view only the rows
// that changed are painted again, and what the window shows stays what a fresh paint of
// the whole page would show.
#include <QApplication>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <cstring>
#include <map>
#include <string>

#include "render/buffers.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/images.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell_fixture.h"
#include "world/map.h"
#include "world/players.h"

namespace {

class TPaintCounter : public QObject {
 public:
  std::map<QObject*, int> Paints;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints[watched];
    return false;
  }
};

TEST_F(TShell, AFrameRepaintsTheViewOnly) {
  InitFrameBuffer();
  FormResize();
  form->PageControl1->setCurrentIndex(2);
  form->show();
  AddLogLine("a line of the log");
  QApplication::processEvents();
  TPaintCounter counter;
  qApp->installEventFilter(&counter);
  for (int frame = 0; frame < 3; ++frame) {
    FpsFrames = 5;                                   // not a scoreboard frame
    FloorColor = 0x00101010u * uint32_t(frame + 1);  // each frame differs from the last
    RenderFrame();
    QApplication::processEvents();
  }
  qApp->removeEventFilter(&counter);
  EXPECT_GE(counter.Paints[form->Image1], 3);
  for (QWidget* w : std::initializer_list<QWidget*>{
           form->Image3, form->Label7, form->Label2, form->Label8, form->Label11, form->Label6,
           form->PageControl1, form->PageControl1->tabBar(), form->TabSheet4, form->Panel1,
           form->SpeedButton1, form->Edit1, form->ChatBox})
    EXPECT_EQ(counter.Paints[w], 0) << w->objectName().toStdString();
}

// A frame as RenderFrame ends one, over pixels the test wrote into the frame buffer.
void EndFrame() {
  WindowLink()->SetHudVisible(false);
  DrawHud();
  WindowLink()->SetHudVisible(true);
  WindowLink()->FrameChanged();
}

// Every row of the frame a colour of its own, varied along the row, from seed on.
void FillFrame(uint32_t seed) {
  for (int y = 0; y < ViewHeight; ++y)
    for (int x = 0; x < ViewWidth; ++x)
      FrameBits[y * ViewWidth + x] = (seed + uint32_t(y) * 0x010307u + uint32_t(x / 7)) & 0xFFFFFFu;
}

void SetRows(int first, int last, uint32_t colour) {
  for (int y = first; y <= last; ++y)
    for (int x = 0; x < ViewWidth; ++x) FrameBits[y * ViewWidth + x] = colour ^ uint32_t(x);
}

// A repaint asked for by a queued call is posted in the pass of the event loop that runs
// the call, and done in the next one.
void Settle() {
  for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
}

class TRows : public TShell {
 protected:
  // The view's part of the window as the window's backing store holds it (the offscreen
  // screen grabs a window from there), and as a fresh paint of the whole page shows it.
  QImage Shown() {
    const QRect at(form->Image1->mapTo(form.get(), QPoint(0, 0)), form->Image1->size());
    return form->screen()
        ->grabWindow(form->winId(), at.x(), at.y(), at.width(), at.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QImage Fresh() {
    QImage page(form->TabSheet4->size(), QImage::Format_RGB32);
    page.fill(Qt::magenta);
    form->TabSheet4->render(&page);
    return page.copy(form->Image1->geometry());
  }
  // The rows where the two differ, as "first-last" ranges.
  static std::string WrongRows(const QImage& shown, const QImage& fresh) {
    if (shown.size() != fresh.size()) return "size";
    std::string wrong;
    for (int y = 0; y < shown.height(); ++y) {
      const bool differs = std::memcmp(shown.constScanLine(y), fresh.constScanLine(y),
                                       size_t(shown.width()) * 4) != 0;
      const bool above = y > 0 && !wrong.empty() && wrong.back() == '-';
      if (differs && !above) wrong += (wrong.empty() ? "" : ", ") + std::to_string(y) + "-";
      if (!differs && above) wrong += std::to_string(y - 1);
    }
    if (!wrong.empty() && wrong.back() == '-') wrong += std::to_string(shown.height() - 1);
    return wrong;
  }
  void ExpectShownIsFresh(const char* step) {
    Settle();
    EXPECT_EQ(WrongRows(Shown(), Fresh()), "") << "after " << step;
  }
};

TEST_F(TRows, OnlyChangedRowsRepaintAndTheWindowShowsWhatAFreshPaintShows) {
  InitFrameBuffer();
  PanelBitmap = QImage(320, 32, QImage::Format_RGB32);
  PanelBitmap.fill(qRgb(90, 90, 100));
  PlaceHudOnPanel();
  SelfIndex = ViewIndex = 1;
  Clients[1].State = 3;
  Health = 100;
  Options.ShowOverlay = 1;
  WindowLink()->SetPauseLabelVisible(false);
  FormResize();
  form->PageControl1->setCurrentIndex(2);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  for (int i = 0; i < 4; ++i) AddLogLine("line " + std::to_string(i));
  WindowLink()->SetMapLine("map 12");
  FpsFrames = 5;  // not a scoreboard frame: the scoreboard's labels stay as they are
  FillFrame(0x204060u);
  EndFrame();
  ExpectShownIsFresh("the first frame");

  // Rows of the frame that nobody was told of stay as they were, while a label's new text
  // repaints its own rows: the grab reads what the window holds (a fresh paint would show
  // the new rows), and a paint writes only the rows it was asked for.
  const QImage before = Fresh();
  SetRows(100, 120, 0x00FF0000u);
  const std::string untold = WrongRows(before, Fresh());
  ASSERT_NE(untold, "");
  const QSize line = form->Label2->size();
  WindowLink()->SetMapLine("map 21");
  ASSERT_EQ(form->Label2->size(), line) << "a new size repaints all, not the label's rows";
  Settle();
  EXPECT_EQ(WrongRows(Shown(), Fresh()), untold) << "after a label's new text";
  EndFrame();
  ExpectShownIsFresh("rows told of late");

  TPaintCounter counter;
  form->Image1->installEventFilter(&counter);
  EndFrame();
  Settle();
  EXPECT_EQ(counter.Paints[form->Image1], 0) << "a frame that changed nothing repainted";

  // The first and last rows, one row alone, and rows under the labels and the HUD.
  SetRows(0, 0, 0x0000FF00u);
  SetRows(77, 77, 0x000000FFu);
  SetRows(205, 240, 0x00FFFF00u);
  SetRows(299, 299, 0x00FF00FFu);
  EndFrame();
  ExpectShownIsFresh("a few rows changed");
  EXPECT_GE(counter.Paints[form->Image1], 1);

  Health = 57;
  EndFrame();
  ExpectShownIsFresh("the HUD drawn anew");
  WindowLink()->SetHudVisible(false);
  ExpectShownIsFresh("the HUD hidden");
  WindowLink()->SetHudVisible(true);
  ExpectShownIsFresh("the HUD shown again");

  WindowLink()->SetPauseLabelVisible(true);
  ExpectShownIsFresh("the pause label shown");
  // Beside the label the rows are stretched apart from the rest: each row of the frame over
  // and around it changed alone.
  const QRect pause = form->Label11->geometry().translated(-form->Image1->pos());
  const int from = pause.top() * ViewHeight / form->Image1->height() - 2;
  const int to = (pause.bottom() + 1) * ViewHeight / form->Image1->height() + 2;
  for (int r = from; r <= to; ++r) {
    SetRows(r, r, 0x00808000u + uint32_t(r));
    EndFrame();
    ExpectShownIsFresh(("frame row " + std::to_string(r) + " by the pause label").c_str());
  }
  WindowLink()->SetPauseLabelVisible(false);
  ExpectShownIsFresh("the pause label hidden");

  // A grab paints the view into a picture of its own, whole.
  form->Image1->removeEventFilter(&counter);
  EXPECT_EQ(
      WrongRows(form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), Fresh()), "");
}

}  // namespace
