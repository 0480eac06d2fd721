// The Options page against a real (offscreen) Qt page and a scratch working directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "options/config.h"
#include "options/page.h"
#include "platform/errors.h"
#include "render/images.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"

namespace {

// The tests compare this text in full with the line in the window's list, so its spelling is part
// of the check.
const char* const BadConfigMessage = "Error occuring at loading config: incorrect file!";

// Raw view of the options record, exactly the 51 bytes a valid config file holds: 13 leading
// bytes, volume at 13, mouse speed at 14, team at 15, name length at 16, 32 name characters at 17
// to 48, then two flags. A field moved or padded in the struct shifts these offsets and breaks the
// byte comparisons below.
std::string OptionsBytes() {
  return std::string(reinterpret_cast<const char*>(&Options), 51);
}

// Every test builds a new page in its own scratch folder, so the relative names "config" and
// "outlog.txt" start out absent. Members are destroyed in reverse order, so the page goes before
// the folder does.
class OptionsPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt needs an application object before the first widget and allows just one per process,
    // hence the check. QApplication keeps referring to argc and argv for its whole life, so they
    // are static; the object itself is left alive until the process ends.
    if (!qApp) {
      static int argc = 1;
      static char name[] = "options_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }

  void SetUp() override {
    ResetClientStateForTests();
    SetWindowLink(nullptr);
    HeadlessWindow().Items.clear();
    HeadlessWindow().Selected = -1;
    // The skins are global and several tests paint them; without this a preview could show the
    // picture of an earlier test.
    std::memset(SkinImages, 0, sizeof SkinImages);
    tab = std::make_unique<QWidget>();
    CreateOptionsPage(tab.get());
  }

  // Some tests install a lambda that captures a local string by reference. It has to be removed
  // before anything could call it after the test body has ended.
  void TearDown() override { SetErrorBox({}); }

  // The options steps of start-up.
  void StartUp() {
    // Defaults come first because a missing or incorrect config leaves the record as it is;
    // whatever stands in it then is what the page shows.
    SetDefaultOptions();
    LoadOptions();
    SetControlsHelpText();
  }

  template <typename T>
  T* Find(const char* name) {
    // The search covers nested children and matches name and type together, so a control of
    // another class also comes back as null. The failure is recorded but does not stop the test.
    T* w = tab->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QImage Preview() { return Find<QLabel>("Image2")->pixmap().toImage(); }

  // A skin frame of w x h in one colour with its key colour at (0,0).
  static void FillSkin(int team, int w, int h, uint32_t colour, uint32_t key) {
    // The preview draws frame 16 of the chosen team. Pixels is indexed by x first, and colours are
    // 0xRRGGBB. The corner is written last so that the key colour survives the fill.
    TSpriteImage& image = SkinImages[team][16];
    image.Width = static_cast<uint8_t>(w);
    image.Height = static_cast<uint8_t>(h);
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) image.Pixels[x][y] = colour;
    image.Pixels[0][0] = key;
  }

  // The page shows what a first start shows.
  void ExpectFirstStartPage() {
    EXPECT_EQ(Find<QLineEdit>("Edit2")->text(), "VorlenPlayer");
    EXPECT_EQ(Find<QSlider>("TrackBar1")->value(), 0);
    // The slider counts from 0 and the speed from 1, so position 0 means speed 1. The scale is
    // speed / 60, divided in long double and then narrowed; repeating that here allows an exact
    // comparison.
    EXPECT_EQ(Find<QLabel>("Label5")->text(), "Mouse speed: 1");
    EXPECT_EQ(Find<QSlider>("TrackBar2")->value(), 49);
    EXPECT_TRUE(Find<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(Options.MouseSpeed, 1);
    EXPECT_EQ(Options.VolumeLevel, 49);
    EXPECT_EQ(Volume, 1.0f);
    EXPECT_EQ(MouseScale, static_cast<float>(1.0L / 60.0L));
    EXPECT_EQ(Options.Team, 0);
    EXPECT_EQ(OptionsPlayerName(), "VorlenPlayer");
  }

  ScratchDir scratch;
  std::unique_ptr<QWidget> tab;
};

TEST_F(OptionsPageTest, ControlsHaveTheirKindParentPlaceAndCaption) {
  // An empty parent stands for the page itself.
  struct Row {
    const char* name;
    const char* kind;
    const char* parent;
    int left, top, width, height;  // width 0: a label that sizes itself
    const char* caption;
  };
  // These are the captions straight after creation, before StartUp has run: Label5 has no colon
  // yet and Label12, the help text, is still empty.
  const Row rows[] = {
      {"GroupBox1", "QGroupBox", "", 8, 8, 281, 145, "Player options"},
      {"Label3", "QLabel", "GroupBox1", 8, 24, 0, 0, "Name"},
      {"Edit2", "QLineEdit", "GroupBox1", 56, 24, 209, 21, ""},
      {"Label4", "QLabel", "GroupBox1", 8, 80, 0, 0, "Team"},
      {"SpeedButton3", "QPushButton", "GroupBox1", 62, 80, 24, 24, "<"},
      {"Image2", "QLabel", "GroupBox1", 88, 60, 64, 64, ""},
      {"SpeedButton4", "QPushButton", "GroupBox1", 154, 80, 24, 24, ">"},
      {"GroupBox2", "QGroupBox", "", 8, 168, 281, 273, "Controls"},
      {"Label5", "QLabel", "GroupBox2", 8, 24, 0, 0, "Mouse speed 1"},
      {"TrackBar1", "QSlider", "GroupBox2", 8, 46, 265, 33, ""},
      {"Label12", "QLabel", "GroupBox2", 16, 88, 0, 0, ""},
      {"GroupBox4", "QGroupBox", "", 312, 8, 273, 145, "Sounds"},
      {"Label13", "QLabel", "GroupBox4", 16, 24, 0, 0, "Sound volume"},
      {"TrackBar2", "QSlider", "GroupBox4", 8, 48, 249, 45, ""},
      {"CheckBox1", "QCheckBox", "GroupBox4", 16, 96, 81, 17, "Chat sound"},
      {"SpeedButton2", "QPushButton", "", 8, 488, 113, 33, "Save options!"},
      {"SpeedButton5", "QPushButton", "", 160, 488, 113, 33, "Load options!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QWidget* w = Find<QWidget>(r.name);
    ASSERT_NE(w, nullptr);
    // Find<QWidget> accepts any widget class, so the exact class is checked separately by name.
    EXPECT_STREQ(w->metaObject()->className(), r.kind);
    EXPECT_EQ(w->parentWidget(), *r.parent ? Find<QWidget>(r.parent) : tab.get());
    EXPECT_EQ(w->pos(), QPoint(r.left, r.top));
    if (r.width) {
      EXPECT_EQ(w->size(), QSize(r.width, r.height));
    }
    // Push buttons and check boxes both pass the QAbstractButton cast. Line edits and sliders
    // match none of the three, which leaves the caption empty, as their rows expect.
    QString caption;
    if (auto* box = qobject_cast<QGroupBox*>(w)) caption = box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
    EXPECT_EQ(caption, QString::fromLatin1(r.caption));
  }
  // The limits follow the record: 32 name characters, speeds 1 to 40 as positions 0 to 39, and
  // volumes 0 to 49.
  EXPECT_EQ(Find<QLineEdit>("Edit2")->maxLength(), 32);
  EXPECT_EQ(Find<QSlider>("TrackBar1")->maximum(), 39);
  EXPECT_EQ(Find<QSlider>("TrackBar2")->maximum(), 49);
}

TEST_F(OptionsPageTest, FirstStartWithoutConfigShowsTheDefaults) {
  StartUp();
  ExpectFirstStartPage();
  // A missing config is a normal first start, so neither the list nor the log file gets a line.
  EXPECT_TRUE(HeadlessWindow().Items.empty());
  EXPECT_FALSE(std::filesystem::exists("outlog.txt"));
  EXPECT_FALSE(std::filesystem::exists("config"));  // start-up never saves

  QLabel* help = Find<QLabel>("Label12");
  EXPECT_EQ(help->text(),
            "Controls:\nW,A,S,D - moving\nmouse - turning\nG - spectate/join\nspace - spectator "
            "spy\n1,2,3,4,5 - weapons\nescape - control pause\ntab - show/hide scoreboard\n and "
            "messages\nF9 - screenshot");
  EXPECT_EQ(help->font().pointSize(), 11);
  EXPECT_GT(help->height(), 10 * help->fontMetrics().lineSpacing() - 1);  // ten lines shown
}

TEST_F(OptionsPageTest, ConfigOfWrongSizeIsLoggedOnceAndIgnored) {
  // One byte short, one byte long, and empty: a file that exists with no content counts as
  // incorrect, unlike a missing one. The filler 7 differs from the default speed and volume, so
  // bytes taken over by mistake would show on the page.
  for (int size : {50, 52, 0}) {
    SCOPED_TRACE(size);
    // All sizes share one page and one folder, so both logs are emptied each round to keep the
    // count at one line.
    std::filesystem::remove("outlog.txt");
    HeadlessWindow().Items.clear();
    WriteFileBytes("config", std::string(size, '\x07'));
    StartUp();
    ASSERT_EQ(HeadlessWindow().Items.size(), 1u);
    EXPECT_EQ(HeadlessWindow().Items[0], BadConfigMessage);
    const std::string log = ReadFileBytes("outlog.txt");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_NE(log.find(BadConfigMessage), std::string::npos);
    ExpectFirstStartPage();
    EXPECT_EQ(ReadFileBytes("config"), std::string(size, '\x07'));  // left as it was
  }
}

TEST_F(OptionsPageTest, SaveWritesTheRecordAndLoadGivesTheSameBytesBack) {
  StartUp();
  // Every value differs from its default, so each field of the file proves that its control was
  // carried over. Position 7 is stored as speed 8, and one click moves the team from 0 to 1.
  Find<QLineEdit>("Edit2")->setText("Zed");
  Find<QSlider>("TrackBar1")->setValue(7);
  Find<QSlider>("TrackBar2")->setValue(20);
  Find<QCheckBox>("CheckBox1")->setChecked(false);
  Find<QPushButton>("SpeedButton4")->click();
  Find<QPushButton>("SpeedButton2")->click();

  const std::string saved = ReadFileBytes("config");
  ASSERT_EQ(saved.size(), 51u);
  EXPECT_EQ(saved, OptionsBytes());
  // The explicit length 13 matches the bytes before VolumeLevel. The hex escape ends before W,
  // which is no hex digit.
  EXPECT_EQ(saved.substr(0, 13), std::string("\x01WSADG12345 \t", 13));
  EXPECT_EQ(saved[13], 20);  // VolumeLevel
  EXPECT_EQ(saved[14], 8);   // MouseSpeed
  EXPECT_EQ(saved[15], 1);   // Team
  EXPECT_EQ(saved[16], 3);   // name length, then the name over the leftovers of the default
  EXPECT_EQ(saved.substr(17, 12), "ZedlenPlayer");
  EXPECT_EQ(saved[49], 0);  // ChatSound
  EXPECT_EQ(saved[50], 1);  // ShowOverlay

  // With the defaults put back first, equal bytes afterwards can only come from the file. That
  // includes the unused name characters behind "Zed".
  SetDefaultOptions();
  Find<QPushButton>("SpeedButton5")->click();
  EXPECT_EQ(OptionsBytes(), saved);
  EXPECT_EQ(Find<QLineEdit>("Edit2")->text(), "Zed");
  EXPECT_EQ(Find<QSlider>("TrackBar2")->value(), 20);
  EXPECT_FALSE(Find<QCheckBox>("CheckBox1")->isChecked());
  // Saving what was just loaded must reproduce the file, so refreshing the controls may not have
  // altered the record.
  SaveOptions();
  EXPECT_EQ(ReadFileBytes("config"), saved);
  EXPECT_TRUE(HeadlessWindow().Items.empty());
}

TEST_F(OptionsPageTest, LoadBringsBackTheSavedMouseSpeed) {
  StartUp();
  QSlider* speed = Find<QSlider>("TrackBar1");
  speed->setValue(9);
  SaveOptions();
  // Moves the slider away from the saved position 9, so the load has to bring back both the
  // control and the speed 10 derived from it.
  speed->setValue(19);
  EXPECT_EQ(Options.MouseSpeed, 20);
  EXPECT_EQ(Find<QLabel>("Label5")->text(), "Mouse speed: 20");

  LoadOptions();
  EXPECT_EQ(speed->value(), 9);
  EXPECT_EQ(Options.MouseSpeed, 10);
  EXPECT_EQ(Find<QLabel>("Label5")->text(), "Mouse speed: 10");
  EXPECT_EQ(MouseScale, static_cast<float>(10.0L / 60.0L));
}

TEST_F(OptionsPageTest, LoadAfterConfigWasDeletedChangesNothing) {
  StartUp();
  SaveOptions();
  std::filesystem::remove("config");
  // These edits differ from the deleted file and from the defaults, so falling back to either one
  // would be noticed.
  Find<QSlider>("TrackBar2")->setValue(5);
  Find<QLineEdit>("Edit2")->setText("Changed");
  const std::string before = OptionsBytes();
  const float volume = Volume;

  Find<QPushButton>("SpeedButton5")->click();
  EXPECT_EQ(OptionsBytes(), before);
  EXPECT_EQ(Volume, volume);
  EXPECT_EQ(Find<QSlider>("TrackBar2")->value(), 5);
  EXPECT_EQ(Find<QLineEdit>("Edit2")->text(), "Changed");
  EXPECT_TRUE(HeadlessWindow().Items.empty());
  EXPECT_FALSE(std::filesystem::exists("outlog.txt"));
}

TEST_F(OptionsPageTest, OutOfRangeNumbersAreClampedByTheTrackBars) {
  struct Case {
    uint8_t mouseSpeed, volumeLevel;
    int speedPosition, mouseSpeedAfter, volumeAfter;
  };
  // Position is speed minus 1, held within 0 to 39, and the speed is then taken back from the
  // position. Speed 200 gives 199, cut to 39, so 40 is stored. Speed 0 must end at position 0, not
  // wrap round to the top. The pair 40 and 49 sits on the upper limits and passes unchanged.
  const Case cases[] = {
      {0, 100, 0, 1, 49}, {200, 0, 39, 40, 0}, {40, 49, 39, 40, 49}, {255, 255, 39, 40, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mouseSpeed) << "," << int(c.volumeLevel));
    SetDefaultOptions();
    // Written straight into the record, because the sliders could not produce such values.
    Options.MouseSpeed = c.mouseSpeed;
    Options.VolumeLevel = c.volumeLevel;
    SaveOptions();
    SetDefaultOptions();
    LoadOptions();
    EXPECT_EQ(Find<QSlider>("TrackBar1")->value(), c.speedPosition);
    EXPECT_EQ(Options.MouseSpeed, c.mouseSpeedAfter);
    EXPECT_EQ(MouseScale, static_cast<float>(static_cast<long double>(c.mouseSpeedAfter) / 60));
    EXPECT_EQ(Find<QLabel>("Label5")->text(), QString("Mouse speed: %1").arg(c.mouseSpeedAfter));
    EXPECT_EQ(Options.VolumeLevel, c.volumeAfter);
    EXPECT_EQ(Volume, static_cast<float>(static_cast<long double>(c.volumeAfter) / 49));
  }
}

TEST_F(OptionsPageTest, TeamAndNameLengthFromAFileAreBroughtIntoRange) {
  // Team t gets blue 0x10 * (t + 1), so the colour in the preview tells which team was drawn; team
  // 3 gives 0x40.
  for (int t = 0; t < 4; ++t) FillSkin(t, 8, 8, 0x000010 * (t + 1), 0);
  std::string bytes(51, '\0');
  bytes[13] = 49;
  bytes[14] = 1;
  bytes[15] = 9;   // Team
  // Taken at its word, a length of 60 would run from byte 17 to byte 76, over the flags and past
  // the 51-byte record. It is cut to the 32 characters the field holds.
  bytes[16] = 60;  // name length
  for (int i = 17; i < 49; ++i) bytes[i] = static_cast<char>('a' + (i - 17) % 26);
  WriteFileBytes("config", bytes);
  StartUp();

  EXPECT_EQ(Options.Team, 3);
  EXPECT_EQ(Options.PlayerName[0], 32);
  EXPECT_EQ(OptionsPlayerName(), bytes.substr(17, 32));
  EXPECT_EQ(Find<QLineEdit>("Edit2")->text().toStdString(), bytes.substr(17, 32));
  EXPECT_EQ(Preview().pixel(32, 32), qRgb(0, 0, 0x40));  // team 3's skin
  EXPECT_TRUE(HeadlessWindow().Items.empty());
}

TEST_F(OptionsPageTest, TeamButtonsStopAtBothEndsAndRedraw) {
  for (int t = 0; t < 4; ++t) FillSkin(t, 20, 20, 0x100000 * (t + 1), 0);
  StartUp();
  QPushButton* previous = Find<QPushButton>("SpeedButton3");
  QPushButton* next = Find<QPushButton>("SpeedButton4");
  EXPECT_EQ(Preview().pixel(32, 32), qRgb(0x10, 0, 0));

  FillSkin(0, 20, 20, 0x00FF00, 0);  // a changed picture shows only if the preview redraws
  previous->click();
  EXPECT_EQ(Options.Team, 0);
  EXPECT_EQ(Preview().pixel(32, 32), qRgb(0, 0xFF, 0));

  for (int t = 1; t <= 3; ++t) {
    next->click();
    EXPECT_EQ(Options.Team, t);
    EXPECT_EQ(Preview().pixel(32, 32), qRgb(0x10 * (t + 1), 0, 0));
  }
  // The 20 x 20 skins covered 22 to 41 on both axes, while this one covers only 31 and 32. Point
  // (25,25) therefore turns white only if the preview is cleared before drawing, and (32,32)
  // avoids the key-coloured corner.
  FillSkin(3, 2, 2, 0x0000FF, 0);
  next->click();
  EXPECT_EQ(Options.Team, 3);
  const QImage small = Preview();
  EXPECT_EQ(small.pixel(32, 32), qRgb(0, 0, 0xFF));
  EXPECT_EQ(small.pixel(25, 25), qRgb(255, 255, 255));  // the larger earlier skin is gone
}

TEST_F(OptionsPageTest, PreviewCentresTheFrameAndLeavesKeyColouredPixelsWhite) {
  const uint32_t key = 0x123456;
  TSpriteImage& image = SkinImages[2][16];
  image.Width = 5;
  image.Height = 3;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 3; ++y) image.Pixels[x][y] = 0x00AA0000;
  // The pixel at (0,0) defines the key colour for the whole frame.
  image.Pixels[0][0] = key;
  image.Pixels[2][1] = key;           // inside the frame, not only at its corner
  image.Pixels[4][2] = 0x00112233;    // channels land where they belong
  image.Pixels[10][10] = 0x000000FF;  // outside Width x Height: never drawn
  StartUp();
  // Setting the field directly bypasses the team buttons, so the redraw has to be requested here.
  Options.Team = 2;
  DrawTeamPreview();

  const QImage p = Preview();
  ASSERT_EQ(p.size(), QSize(64, 64));
  const QRgb white = qRgb(255, 255, 255);
  // offsetX = 32 - 5 div 2 = 30, offsetY = 32 - 3 div 2 = 31.
  int coloured = 0;
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y)
      if (p.pixel(x, y) != white) ++coloured;
  // 5 x 3 gives 15 pixels, less the two in the key colour. The stray pixel at [10][10] would have
  // made it 14.
  EXPECT_EQ(coloured, 13);
  EXPECT_EQ(p.pixel(30, 31), white);
  EXPECT_EQ(p.pixel(32, 32), white);
  EXPECT_EQ(p.pixel(31, 31), qRgb(0xAA, 0, 0));
  EXPECT_EQ(p.pixel(34, 33), qRgb(0x11, 0x22, 0x33));
  EXPECT_EQ(p.pixel(30, 33), qRgb(0xAA, 0, 0));
}

TEST_F(OptionsPageTest, FileErrorsReachTheErrorBox) {
  std::filesystem::create_directory("config");  // neither readable nor writable as a file
  StartUp();
  ExpectFirstStartPage();
  // Called directly, a failed save throws; through the button below, the same failure arrives as
  // text in the error box.
  EXPECT_THROW(SaveOptions(), EInOutError);

  std::string shown;
  SetErrorBox([&](const std::string& reason) { shown = reason; });
  Find<QPushButton>("SpeedButton2")->click();
  EXPECT_NE(shown.find("config"), std::string::npos);
}

TEST_F(OptionsPageTest, AConfigThatIsNoRegularFileIsAnIncorrectFile) {
  StartUp();
  Find<QSlider>("TrackBar2")->setValue(5);
  // A socket named "config" exists, but it is no file that could hold the record.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "config");
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The slider stands at 5 and the record now says 30. The two differ on purpose, so the position
  // after the load shows that the page was refreshed from the record.
  Options.VolumeLevel = 30;

  std::string shown;
  SetErrorBox([&](const std::string& reason) { shown = reason; });
  Find<QPushButton>("SpeedButton5")->click();
  close(sock);
  // An incorrect file is reported in the list only; the error box stays unused.
  EXPECT_EQ(shown, "");
  EXPECT_EQ(HeadlessWindow().Items,
            std::vector<std::string>{"Error occuring at loading config: incorrect file!"});
  EXPECT_EQ(Options.VolumeLevel, 30) << "the record keeps its values";
  EXPECT_EQ(Find<QSlider>("TrackBar2")->value(), 30) << "and the page is refreshed from it";
}

// The build's starter-config is the record of a first start with the mouse speed 20, and
// the client reads it as a valid file: no error line, 1,080 pixels of motion for a turn.
TEST_F(OptionsPageTest, TheStarterConfigIsTheFirstStartWithMouseSpeed20) {
  const std::string starter = ReadFileBytes(BuiltGameDir() / "starter-config");
  ASSERT_EQ(starter.size(), 51u) << "the build writes the starter options";
  SetDefaultOptions();
  // Taken before StartUp, while the record still holds the plain defaults and no control has
  // adjusted it.
  std::string expected = OptionsBytes();
  expected[14] = 20;  // MouseSpeed
  EXPECT_EQ(starter, expected);

  WriteFileBytes("config", starter);
  StartUp();
  EXPECT_TRUE(HeadlessWindow().Items.empty());
  EXPECT_EQ(Find<QSlider>("TrackBar1")->value(), 19);
  EXPECT_EQ(Find<QLabel>("Label5")->text(), "Mouse speed: 20");
  EXPECT_EQ(MouseScale, static_cast<float>(20.0L / 60.0L));
  // 360 / (20 / 60) is 1080; the tolerance absorbs the rounding of one third to a float.
  EXPECT_NEAR(360 / MouseScale, 1080, 0.01);
  EXPECT_EQ(OptionsPlayerName(), "VorlenPlayer");
  EXPECT_EQ(Options.VolumeLevel, 49) << "brought into the bar's range as on a first start";
}

}  // namespace
