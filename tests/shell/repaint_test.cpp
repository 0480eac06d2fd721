// A frame repaints the view and nothing else: the labels and the HUD on it are drawn by the
// view, and the tab bar and the bottom bar did not change.
#include <QApplication>
#include <QTabBar>
#include <map>

#include "render/frame.h"
#include "shell/form.h"
#include "shell/log.h"
#include "shell_fixture.h"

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
    FpsFrames = 5;  // not a scoreboard frame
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

}  // namespace
