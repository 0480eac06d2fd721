#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "desktop/x_fixture.h"
#include "net/udp.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "shell/form.h"
#include "shell/state.h"

namespace {

TXServer* sharedX = nullptr;

class TXEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = new TXServer;
    if (!server_->Start(1366, 768)) return;
    sharedX = server_;
    setenv("DISPLAY", server_->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "vorlen_desktop_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setApplicationName("Vorlen:DM");
  }
  void TearDown() override {
    delete app_;
    sharedX = nullptr;
    delete server_;
  }

 private:
  TXServer* server_ = nullptr;
  QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const xEnvironment =
    ::testing::AddGlobalTestEnvironment(new TXEnvironment);

}  // namespace

TXServer* SharedX() {
  return sharedX;
}

void TXWindowTest::SetUp() {
  REQUIRE_X();
  dir = std::make_unique<ScratchDir>();
  ResetClientStateForTests();
  ResetKeysForTests();
  SetDefaultOptions();
  LocalPort = 0;
  form = std::make_unique<TForm1>();
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  form->Timer1->stop();
  form->show();
  Activate();
}

void TXWindowTest::TearDown() {
  form.reset();
  dir.reset();
}

bool TXWindowTest::ProcessUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void TXWindowTest::Activate() {
  // Qt asks for the focus with the time of its last event, which the X server refuses when
  // another client took the focus later; with no window manager, the test hands it over.
  SharedX()->Focus(static_cast<xcb_window_t>(form->winId()));
  ASSERT_TRUE(ProcessUntil([] { return IsMainWindowActive(); })) << "the window never got active";
}

void TXWindowTest::Tick() {
  QCoreApplication::processEvents();
  Timer1Timer();
}

void TXWindowTest::TogglePause() {
  form->PageControl1->setCurrentIndex(2);
  const bool before = ControlPaused;
  Tick();  // Esc reads up first, so that the press below is a fresh one
  KeyEvent(vk::Escape, true);
  KeyEvent(vk::Escape, false);
  Tick();
  ASSERT_NE(ControlPaused, before);
}
