/*
 * Tests the message log and the numbered screenshots at two levels. TLogHeadless puts a
 * THeadlessWindow behind the window link and reads back what the log code sent to it, while the
 * TShell tests look at the real list box, overlay label and saved bitmap. WriteLogLine writes to
 * outlog.txt before the line reaches the list, so a file error leaves the window untouched. The
 * last tests follow such errors through RunGuarded and the timer into an error box.
 */
#include <QCoreApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <ctime>
#include <filesystem>
#include <regex>

#include "shell/log.h"
#include "shell_fixture.h"

namespace {

// The list and overlay rules on their own, against the headless window.
class TLogHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    headless = THeadlessWindow{};
    SetWindowLink(&headless);
  }
  // The link points at a member of this fixture, so it is cleared before that member is destroyed.
  void TearDown() override { SetWindowLink(nullptr); }
  ScratchDir dir;
  THeadlessWindow headless;
};

// Built by appending: GCC 12 warns falsely on "literal" + temporary string.
std::string Msg(int i) {
  std::string s = "m";
  s += std::to_string(i);
  return s;
}

// Each message ends in a carriage return, the last one too: Messages(1, 2) is "m1\rm2\r".
std::string Messages(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += Msg(i) + "\r";
  return s;
}

TEST_F(TLogHeadless, OverlayHoldsTheLastTenMessages) {
  for (int i = 1; i <= 3; ++i) AddLogLine(Msg(i));
  EXPECT_EQ(headless.LogOverlay, Messages(1, 3));
  for (int i = 4; i <= 25; ++i) AddLogLine(Msg(i));
  // Of 25 lines the last ten are 16 to 25; the list itself keeps all of them.
  EXPECT_EQ(headless.LogOverlay, Messages(16, 25));
  EXPECT_EQ(headless.Items.size(), 25u);
  EXPECT_EQ(headless.Resizes, 25) << "every line lays the window out again";
}

TEST_F(TLogHeadless, WriteLogLineAppendsADatedLineAcrossRuns) {
  WriteLogLine("Port 35500 blocked, try next...");
  const std::string first = ReadFileBytes("outlog.txt");
  // dd.mm.yyyy, a space, the time of day, a space, the message, CR LF.
  const std::regex line(
      R"((\d\d)\.(\d\d)\.(\d{4}) (\S.*\S|\S) Port 35500 blocked, try next\.\.\.\r\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m, line)) << first;
  // The clock is read after the line was written, and only year and month are compared. tm counts
  // years from 1900 and months from 0.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(std::stoi(m[3]), local.tm_year + 1900);
  EXPECT_EQ(std::stoi(m[2]), local.tm_mon + 1);
  EXPECT_EQ(headless.Items, (std::vector<std::string>{"Port 35500 blocked, try next..."}))
      << "the list shows the message without the date";

  WriteLogLine("second");
  const std::string both = ReadFileBytes("outlog.txt");
  ASSERT_EQ(both.substr(0, first.size()), first) << "earlier lines are kept";
  EXPECT_TRUE(both.ends_with(" second\r\n"));
  EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 2);
}

TEST_F(TLogHeadless, UnwritableLogFileThrowsBeforeTheListIsTouched) {
  // A directory under the log's name makes opening it for writing fail, whatever rights the user
  // has.
  std::filesystem::create_directory("outlog.txt");
  EXPECT_THROW(WriteLogLine("lost"), EInOutError);
  EXPECT_TRUE(headless.Items.empty());
  EXPECT_TRUE(headless.LogOverlay.empty());
}

TEST_F(TLogHeadless, ScreenshotTakesTheFirstFreeNumber) {
  TakeScreenshot();
  TakeScreenshot();
  EXPECT_EQ(headless.Screenshots,
            (std::vector<std::string>{"VorlenScreen_0.bmp", "VorlenScreen_1.bmp"}));
  TakeScreenshot();
  EXPECT_EQ(headless.Screenshots.back(), "VorlenScreen_2.bmp");
  // The number comes from the files present, not from a counter: with 1 and 2 still there, the
  // next name is 0 again, not 3.
  std::filesystem::remove("VorlenScreen_0.bmp");
  TakeScreenshot();
  EXPECT_EQ(headless.Screenshots.back(), "VorlenScreen_0.bmp") << "a gap is filled first";
  EXPECT_FALSE(std::filesystem::exists("outlog.txt")) << "nothing is logged for a screenshot";
}

TEST_F(TLogHeadless, FileSizeOfCountsBytesAndFailsOnAMissingFile) {
  // Zero bytes count like others, so the size cannot come from a text length that stops at the
  // first one.
  WriteFileBytes("config", std::string(51, '\0'));
  EXPECT_EQ(FileSizeOf("config"), 51);
  WriteFileBytes("empty", "");
  EXPECT_EQ(FileSizeOf("empty"), 0);
  EXPECT_THROW(FileSizeOf("missing"), EInOutError);
}

// The same rules on the real list box.
TEST_F(TShell, ListFollowsTheNewestLineOnlyWhileTheLastIsSelected) {
  AddLogLine("a");
  AddLogLine("b");
  EXPECT_TRUE(form->ListBox1->selectedItems().isEmpty()) << "nothing selected: no follow";

  // Row 1 is the last row here, so the selection moves on to "c". That makes "c" the selected last
  // row, and "d" is followed in turn.
  form->ListBox1->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);  // the user picks "b"
  AddLogLine("c");
  EXPECT_EQ(form->ListBox1->currentRow(), 2);
  AddLogLine("d");
  EXPECT_EQ(form->ListBox1->currentRow(), 3);
  ASSERT_EQ(form->ListBox1->selectedItems().size(), 1);
  EXPECT_EQ(form->ListBox1->selectedItems()[0]->text(), "d");

  // Row 1 is no longer last, so the new line must leave the selection on "b".
  form->ListBox1->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);  // an older line
  AddLogLine("e");
  ASSERT_EQ(form->ListBox1->selectedItems().size(), 1);
  EXPECT_EQ(form->ListBox1->selectedItems()[0]->text(), "b");
  EXPECT_EQ(ListItems(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(TShell, SecondLineFollowsASelectedFirstLineAndItemsAre13High) {
  AddLogLine("only");
  EXPECT_TRUE(form->ListBox1->selectedItems().isEmpty()) << "a first line is not selected";
  // Row 0 is first and last at once, so a check that takes index 0 for "nothing selected" would
  // fail here.
  form->ListBox1->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
  AddLogLine("next");
  EXPECT_EQ(form->ListBox1->currentRow(), 1);
  EXPECT_EQ(form->ListBox1->visualItemRect(form->ListBox1->item(1)).height(), 13);
}

TEST_F(TShell, OverlayLabelShowsTheLinesOnSeparateRows) {
  for (int i = 1; i <= 3; ++i) AddLogLine(Msg(i));
  // The label shows line feeds between messages and none at the end, unlike the overlay text with
  // its closing carriage return.
  EXPECT_EQ(form->Label7->text(), "m1\nm2\nm3");
  for (int i = 4; i <= 25; ++i) AddLogLine(Msg(i));
  EXPECT_TRUE(form->Label7->text().startsWith("m16\nm17\n"));
  EXPECT_TRUE(form->Label7->text().endsWith("\nm25"));
}

TEST_F(TShell, ScreenshotSavesTheWholeWindowAsA800x600Bitmap) {
  // The taken number 1 lies above the free 0, so the screenshot must use 0 and leave this file as
  // it is.
  WriteFileBytes("VorlenScreen_1.bmp", "x");
  TakeScreenshot();
  const QImage shot("VorlenScreen_0.bmp", "BMP");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(800, 600));
  EXPECT_EQ(ReadFileBytes("VorlenScreen_1.bmp"), "x");
}

TEST_F(TShell, FailingLogShowsTheErrorBoxAndTheNextEventRuns) {
  std::filesystem::create_directory("outlog.txt");
  // WriteLogLine throws here; RunGuarded catches it and shows the message, which names the file.
  RunGuarded([] { WriteLogLine("Error occuring at loading config: incorrect file!"); });
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("outlog.txt"), std::string::npos) << Boxes[0];
  EXPECT_EQ(form->ListCount(), 0) << "the line is not added when the file failed";
  form->SpeedButton1->click();
  EXPECT_EQ(ConnState, csConnecting) << "the next event runs normally";
}

TEST_F(TShell, FailingScreenshotInATickShowsOneBoxAndTheTicksGoOn) {
  RunGuarded(FormCreate);
  ASSERT_FALSE(form->StartFailed);
  // Stopped so that no tick runs until the link, the page and the key press are in place.
  form->Timer1->stop();
  // A link to nowhere: the first free name, whose save cannot succeed.
  std::filesystem::create_symlink("no/such/folder/shot.bmp", "VorlenScreen_0.bmp");
  form->PageControl1->setCurrentIndex(2);
  SetMainWindowActive(true);
  // The key is already up when the next tick runs, so the press must be remembered until then.
  KeyEvent(120, true);  // F9 tapped between two ticks
  KeyEvent(120, false);
  const size_t boxesBefore = Boxes.size();
  int ticks = 0;
  QObject::connect(form->Timer1, &TTickTimer::timeout, [&] { ++ticks; });
  // With interval 0 the timer fires on passes of the event loop; the limit of 50 passes ends the
  // test even if ticks stop coming.
  form->Timer1->setInterval(0);
  form->Timer1->start();
  for (int i = 0; i < 50 && ticks < 5; ++i) QCoreApplication::processEvents();
  form->Timer1->stop();
  // One box over at least five ticks shows that the key press is used up although its screenshot
  // failed; otherwise each tick would try again.
  EXPECT_EQ(Boxes.size(), boxesBefore + 1);
  EXPECT_GE(ticks, 5) << "ticks kept coming after the failed one";
}

}  // namespace
