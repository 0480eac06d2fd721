/*
 * Builds the controls of the options page and moves values between them and the global Options.
 * Loading goes from the file to Options to the controls, whose change handlers then write the
 * values back, so what the sliders clamp ends up in Options as well. User edits go straight into
 * Options through the same handlers, and only saving writes them to disk. The controls must be
 * created first, since loading fills just those that exist. Signals call the handlers through
 * RunGuarded, which turns a file error into an error box.
 */
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <string>

#include "options/config.h"
#include "options/page.h"
#include "platform/errors.h"
#include "render/images.h"
#include "shell/state.h"

// The controls of the page. Guarded pointers: a window that goes away (tests build several)
// leaves them null instead of dangling, and the routines below then touch no control.
static QPointer<QGroupBox> GroupBox1, GroupBox2, GroupBox4;
static QPointer<QLabel> Label3, Label4, Label5, Label12, Label13;
static QPointer<QLineEdit> Edit2;
static QPointer<QPushButton> SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5;
static QPointer<QLabel> Image2;
static QPointer<QSlider> TrackBar1, TrackBar2;
static QPointer<QCheckBox> CheckBox1;

// The picture that Image2 shows.
static QImage TeamPreview;

namespace {

// Captions keep the carriage return as their line break; Qt breaks lines at '\n' only.
void SetCaption(QLabel* label, const std::string& caption) {
  std::string shown = caption;
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  label->setText(QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())));
  label->adjustSize();
}

// The parent owns the new widget and deletes it, so the page keeps only guarded pointers; the
// position is relative to that parent.
template <typename T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
  T* w = new T(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(left, top, width, height);
  return w;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top,
                  const std::string& caption) {
  QLabel* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  SetCaption(label, caption);
  return label;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const char* caption) {
  QGroupBox* box = Make<QGroupBox>(parent, name, left, top, width, height);
  box->setTitle(QString::fromLatin1(caption));
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const char* caption, void (*handler)()) {
  QPushButton* button = Make<QPushButton>(parent, name, left, top, width, height);
  button->setText(QString::fromLatin1(caption));
  button->setFocusPolicy(Qt::NoFocus);  // a speed button never takes the keyboard focus
  // The button is also the connection's context, so the link ends with it. RunGuarded keeps an
  // exception, such as one from a failed save, from escaping into Qt's event loop.
  QObject::connect(button, &QPushButton::clicked, button, [handler] { RunGuarded(handler); });
  return button;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, int left, int top, int width, int height,
                      int maximum, void (*handler)()) {
  QSlider* bar = Make<QSlider>(parent, name, left, top, width, height);
  bar->setOrientation(Qt::Horizontal);
  bar->setRange(0, maximum);
  bar->setTickPosition(QSlider::TicksBelow);
  QObject::connect(bar, &QSlider::valueChanged, bar, [handler] { RunGuarded(handler); });
  return bar;
}

}  // namespace

// Connects the handlers but reads nothing from Options: the controls keep their initial values
// until LoadOptions runs.
void CreateOptionsPage(QWidget* tabSheet2) {
  GroupBox1 = MakeGroupBox(tabSheet2, "GroupBox1", 8, 8, 281, 145, "Player options");
  Label3 = MakeLabel(GroupBox1, "Label3", 8, 24, "Name");
  Edit2 = Make<QLineEdit>(GroupBox1, "Edit2", 56, 24, 209, 21);
  Edit2->setMaxLength(32);
  QObject::connect(Edit2, &QLineEdit::textChanged, Edit2, [] { RunGuarded(Edit2Change); });
  Label4 = MakeLabel(GroupBox1, "Label4", 8, 80, "Team");
  SpeedButton3 = MakeButton(GroupBox1, "SpeedButton3", 62, 80, 24, 24, "<", SpeedButton3Click);
  Image2 = Make<QLabel>(GroupBox1, "Image2", 88, 60, 64, 64);
  Image2->setScaledContents(true);
  SpeedButton4 = MakeButton(GroupBox1, "SpeedButton4", 154, 80, 24, 24, ">", SpeedButton4Click);

  GroupBox2 = MakeGroupBox(tabSheet2, "GroupBox2", 8, 168, 281, 273, "Controls");
  Label5 = MakeLabel(GroupBox2, "Label5", 8, 24, "Mouse speed 1");
  TrackBar1 = MakeTrackBar(GroupBox2, "TrackBar1", 8, 46, 265, 33, 39, TrackBar1Change);
  Label12 = MakeLabel(GroupBox2, "Label12", 16, 88, "");

  GroupBox4 = MakeGroupBox(tabSheet2, "GroupBox4", 312, 8, 273, 145, "Sounds");
  Label13 = MakeLabel(GroupBox4, "Label13", 16, 24, "Sound volume");
  TrackBar2 = MakeTrackBar(GroupBox4, "TrackBar2", 8, 48, 249, 45, 49, TrackBar2Change);
  CheckBox1 = Make<QCheckBox>(GroupBox4, "CheckBox1", 16, 96, 81, 17);
  CheckBox1->setText(QString::fromLatin1("Chat sound"));
  QObject::connect(CheckBox1, &QCheckBox::toggled, CheckBox1, [] { RunGuarded(CheckBox1Click); });

  SpeedButton2 =
      MakeButton(tabSheet2, "SpeedButton2", 8, 488, 113, 33, "Save options!", SpeedButton2Click);
  SpeedButton5 =
      MakeButton(tabSheet2, "SpeedButton5", 160, 488, 113, 33, "Load options!", SpeedButton5Click);
}

void LoadOptions() {
  // A file error ends here, before the page is touched; the window shows it.
  ReadConfigFile();
  if (TrackBar1) {
    // A MouseSpeed of 0 asks for -1, lands on 0 and is written back as 1; 200 asks for 199, lands
    // on 39 and becomes 40. setValue emits nothing when the position stays the same, so the
    // handler is called directly to bring Options, MouseScale and the caption in line.
    TrackBar1->setValue(Options.MouseSpeed - 1);  // the bar clamps to 0..39
    TrackBar1Change();
  }
  if (TrackBar2) {
    // The direct call matters here too: with the bar already at 49, a loaded 60 moves nothing, yet
    // VolumeLevel must drop to 49.
    TrackBar2->setValue(Options.VolumeLevel);  // the bar clamps to 0..49
    TrackBar2Change();
  }
  if (Edit2) {
    const std::string name = OptionsPlayerName();
    // A changed text runs Edit2Change at once, which stores the field's text back into Options.
    Edit2->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  if (CheckBox1) CheckBox1->setChecked(Options.ChatSound != 0);
  DrawTeamPreview();
}

// Draws image 16 of the chosen team's skin centred on a white 64 by 64 picture. Team is used as an
// index unchecked, so it must already be within 0 to 3.
void DrawTeamPreview() {
  if (TeamPreview.isNull()) TeamPreview = QImage(64, 64, QImage::Format_RGB32);
  TeamPreview.fill(Qt::white);
  const TSpriteImage& image = SkinImages[Options.Team][16];
  const int w = image.Width;
  const int h = image.Height;
  // The top-left pixel's colour counts as transparent: wherever it recurs, the white shows
  // through.
  const uint32_t key = image.Pixels[0][0];
  // A 40 by 50 image starts at (12, 7), which centres it.
  const int offsetX = 32 - w / 2;
  const int offsetY = 32 - h / 2;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      const uint32_t p = image.Pixels[x][y];
      if (p != key)
        TeamPreview.setPixel(offsetX + x, offsetY + y,
                             qRgb(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF));
    }
  }
  if (Image2) Image2->setPixmap(QPixmap::fromImage(TeamPreview));
}

void SetControlsHelpText() {
  if (!Label12) return;
  QFont font = Label12->font();
  // Set before the caption, because SetCaption sizes the label by its current font.
  font.setPointSize(11);
  Label12->setFont(font);
  SetCaption(Label12,
             "Controls:\rW,A,S,D - moving\rmouse - turning\rG - spectate/join\rspace - spectator "
             "spy\r1,2,3,4,5 - weapons\rescape - control pause\rtab - show/hide scoreboard\r and "
             "messages\rF9 - screenshot");
}

void SpeedButton2Click() {
  SaveOptions();
}

// Page edits not yet saved are overwritten, unless the file is absent or refused: then the current
// Options are pushed back to the controls.
void SpeedButton5Click() {
  LoadOptions();
}

void SpeedButton3Click() {
  // The subtraction is done in int, so team 0 gives -1 and is held at 0 rather than wrapping to
  // 255.
  Options.Team = static_cast<uint8_t>(std::min(3, std::max(0, Options.Team - 1)));
  DrawTeamPreview();
}

void SpeedButton4Click() {
  Options.Team = static_cast<uint8_t>(std::min(3, std::max(0, Options.Team + 1)));
  DrawTeamPreview();
}

void TrackBar1Change() {
  if (!TrackBar1) return;
  // Positions 0 to 39 stand for speeds 1 to 40, so MouseScale cannot become 0 here; speed 30 gives
  // 0.5.
  Options.MouseSpeed = static_cast<uint8_t>(TrackBar1->value() + 1);
  MouseScale = static_cast<float>(static_cast<long double>(Options.MouseSpeed) / 60.0L);
  SetCaption(Label5, "Mouse speed: " + std::to_string(Options.MouseSpeed));
}

void TrackBar2Change() {
  if (!TrackBar2) return;
  Options.VolumeLevel = static_cast<uint8_t>(TrackBar2->value());
  Volume = static_cast<float>(static_cast<long double>(TrackBar2->value()) / 49.0L);
}

void Edit2Change() {
  if (!Edit2) return;
  // Latin-1 takes one byte per character, so the cut to 32 characters also limits the name to 32
  // bytes.
  SetOptionsPlayerName(Edit2->text().left(32).toLatin1().toStdString());
}

void CheckBox1Click() {
  if (!CheckBox1) return;
  Options.ChatSound = CheckBox1->isChecked() ? 1 : 0;
}
