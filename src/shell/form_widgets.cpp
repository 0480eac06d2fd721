#include "shell/form_widgets.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <cctype>
#include <filesystem>

#include "audio/sound.h"
#include "input/control.h"
#include "net/protocol.h"
#include "net/udp.h"
#include "options/page.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/events_qt.h"
#include "platform/files.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/images.h"
#include "shell/help_widgets.h"
#include "shell/log.h"
#include "shell/screen.h"
#include "shell/state.h"
#include "shell/tick.h"
#include "world/map.h"
#include "world/players.h"

TForm1* Form1 = nullptr;

namespace {

QString FromSystem(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToSystem(const QString& text) {
  return text.toLatin1().toStdString();
}

template <typename TLabel = QLabel>
QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption, int left,
                  int top) {
  auto* label = new TLabel(parent);
  label->setObjectName(name);
  label->move(left, top);
  SetLabelText(label, caption);
  return label;
}

// Game page labels: white text on the view, in every colour group, so that they read the
// same while the page control is disabled during play.
void MakeOverlayLabel(QLabel* label) {
  QPalette p = label->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::WindowText, Qt::white);
  label->setPalette(p);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont PixelFont(const QFont& base, int pixels, bool bold = false) {
  QFont f = base;
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The About page shows the help file; without one it says in one line where it looked.
void ShowHelpPage(QTextBrowser* browser) {
  const std::string help = std::filesystem::current_path().string() + "\\help\\index.html";
  const QString path = QString::fromLocal8Bit(HostPath(help).c_str());
  if (IsRegularFile(help))
    browser->setSource(QUrl::fromLocalFile(path));
  else
    browser->setPlainText(path + " not found!");
}

}  // namespace

void SetLabelText(QLabel* label, const std::string& text) {
  QString shown = FromSystem(text);
  shown.replace(QChar('\r'), QChar('\n'));
  // A caption ends its last line with a line break; that break opens no empty line.
  if (shown.endsWith(QChar('\n'))) shown.chop(1);
  // Names and chat come from other players: never let a caption be read as markup.
  const bool same = label->textFormat() == Qt::PlainText && label->text() == shown;
  label->setTextFormat(Qt::PlainText);
  label->setText(shown);
  // An empty caption still measures one line, as an auto-sized label of one space.
  const QString measured = shown.isEmpty() ? QStringLiteral(" ") : shown;
  const QRect r = label->fontMetrics().boundingRect(QRect(0, 0, 4096, 4096),
                                                    Qt::AlignLeft | Qt::AlignTop, measured);
  label->resize(r.width(), r.height());
  // On the view the view draws the label: a new text with the old size moves nothing that
  // would make it repaint, and the same text again changes nothing.
  if (auto* overlay = dynamic_cast<TOverlayLabel*>(label))
    if (overlay->View && !same) overlay->View->UpdateLayerRows(label);
}

QRect TPageControl::PageRect() const {
  QStyleOptionTabWidgetFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

namespace {
// A list box shows a highlight only on the selected line; the focus mark that Qt's styles
// paint on the current line would look like a selection the user never made.
class TNoFocusMarkDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
  }
};
}  // namespace

TForm1::TForm1() {
  Form1 = this;
  setObjectName("Form1");
  setWindowTitle("Vorlen : DeathMatch client");
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(800, 600);

  PageControl1 = new TPageControl(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setGeometry(0, 0, 801, 570);
  PageControl1->setFocusPolicy(Qt::NoFocus);
  // The arrow keys of a focused tab bar would switch pages behind the player's back.
  PageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);

  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  PageControl1->addTab(TabSheet1, "About");
  WebBrowser1 = new THelpBrowser(TabSheet1);
  WebBrowser1->setObjectName("WebBrowser1");
  WebBrowser1->setGeometry(0, 0, 793, 537);

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  PageControl1->addTab(TabSheet2, "Options");

  TabSheet4 = new QWidget;
  TabSheet4->setObjectName("TabSheet4");
  PageControl1->addTab(TabSheet4, "Game");
  // Created bottom-up: later siblings paint over earlier ones.
  Image1 = new TFrameView(TabSheet4);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 793, 521);
  Label6 = MakeLabel<TOverlayLabel>(TabSheet4, "Label6", "FPS:", 2, 504);
  Label6->setFont(PixelFont(font, 16));
  SetLabelText(Label6, "FPS:");
  Label7 = MakeLabel<TOverlayLabel>(TabSheet4, "Label7", "log", 0, 0);
  Label8 = MakeLabel<TOverlayLabel>(TabSheet4, "Label8", "score", 0, 168);
  Label9 = MakeLabel<TOverlayLabel>(TabSheet4, "Label9", "ping", 40, 168);
  Label10 = MakeLabel<TOverlayLabel>(TabSheet4, "Label10", "name", 72, 168);
  auto* pause = new TOverlayLabel(" PAUSE CONTROL ", TabSheet4);
  // Its black background is filled by its own paint, not by Qt's: a widget that Qt fills
  // counts as opaque, and Qt would keep the view from painting where its mask lies.
  pause->Opaque = true;
  Label11 = pause;
  Label11->setObjectName("Label11");
  Label11->setGeometry(270, 210, 256, 32);
  Label11->setAlignment(Qt::AlignCenter);
  Label11->setFont(PixelFont(font, 27, true));
  {
    QPalette p = Label11->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::WindowText, QColor(0, 128, 0));
      p.setColor(group, QPalette::Window, Qt::black);
    }
    Label11->setPalette(p);
  }
  Label11->setVisible(ControlPaused);
  Label2 = MakeLabel<TOverlayLabel>(TabSheet4, "Label2", "limit 0 map ", 0, 152);
  Image3 = new THudView(TabSheet4);
  Image3->setObjectName("Image3");
  Image3->setGeometry(0, 0, 545, 241);
  Image3->setAttribute(Qt::WA_TransparentForMouseEvents);
  Label14 = MakeLabel<TOverlayLabel>(TabSheet4, "Label14", "teams scores:", 0, 184);
  for (QLabel* l : {Label6, Label7, Label8, Label9, Label10, Label2, Label14}) MakeOverlayLabel(l);
  for (QWidget* layer :
       {static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label7), static_cast<QWidget*>(Label8),
        static_cast<QWidget*>(Label9), static_cast<QWidget*>(Label10),
        static_cast<QWidget*>(Label11), static_cast<QWidget*>(Label2),
        static_cast<QWidget*>(Image3), static_cast<QWidget*>(Label14)})
    Image1->AddLayer(layer);
  Image1->Hud = Image3;
  Image1->Pause = Label11;
  ChatBox = new QLineEdit(TabSheet4);
  ChatBox->setObjectName("ChatBox");
  ChatBox->setGeometry(0, 526, 793, 21);
  ChatBox->setMaxLength(80);
  ChatBox->setFocusPolicy(Qt::ClickFocus);

  TabSheet5 = new QWidget;
  TabSheet5->setObjectName("TabSheet5");
  PageControl1->addTab(TabSheet5, "Log");
  ListBox1 = new QListWidget(TabSheet5);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(0, 0, 793, 545);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new TNoFocusMarkDelegate(ListBox1));

  PageControl1->setCurrentIndex(0);
  CreateOptionsPage(TabSheet2);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(0, 570, 801, 30);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  SpeedButton1 = new QPushButton("Connect!", Panel1);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setGeometry(3, 3, 78, 24);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  Label1 = MakeLabel(Panel1, "Label1", "Server Address:", 86, 7);
  Edit1 = new QLineEdit(Panel1);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(194, 4, 135, 21);
  Edit1->setMaxLength(21);
  Edit1->setText("127.0.0.1:10666");
  Edit1->setFocusPolicy(Qt::ClickFocus);
  Label15 = MakeLabel(Panel1, "Label15", "Label15", 752, 8);

  Timer1 = new TTickTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(30);

  // Every way in from Qt passes the one error boundary.
  QObject::connect(Timer1, &TTickTimer::timeout, [] { RunGuarded(Timer1Timer); });
  QObject::connect(SpeedButton1, &QPushButton::clicked, [] { RunGuarded(SpeedButton1Click); });
  QObject::connect(Edit1, &QLineEdit::textChanged, [] { RunGuarded(Edit1Change); });

  SyncPages();
  SetWindowLink(this);
  InstallPlatformEvents(this);
}

TForm1::~TForm1() {
  Timer1->stop();
  RunGuarded(FormDestroy);
  RemovePlatformEvents();
  SetWindowLink(nullptr);
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RunGuarded(::FormResize);
}

void TForm1::SyncPages() {
  const QRect page = PageControl1->PageRect();
  for (int i = 0; i < PageControl1->count(); ++i)
    PageControl1->widget(i)->setGeometry(0, 0, page.width(), page.height());
}

void TForm1::ListAppend(const std::string& item) {
  auto* entry = new QListWidgetItem(FromSystem(item));
  const int width = ListBox1->fontMetrics().horizontalAdvance(entry->text()) + 4;
  entry->setSizeHint(QSize(width, 13));
  ListBox1->addItem(entry);
}

int TForm1::ListCount() {
  return ListBox1->count();
}

std::string TForm1::ListItem(int index) {
  QListWidgetItem* entry = ListBox1->item(index);
  return entry ? ToSystem(entry->text()) : std::string();
}

bool TForm1::ListIsSelected(int index) {
  QListWidgetItem* entry = ListBox1->item(index);
  return entry && entry->isSelected();
}

void TForm1::ListSelect(int index) {
  ListBox1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  if (QListWidgetItem* entry = ListBox1->item(index)) ListBox1->scrollToItem(entry);
}

void TForm1::SetLogOverlay(const std::string& text) {
  SetLabelText(Label7, text);
}

void TForm1::SetMapLine(const std::string& text) {
  SetLabelText(Label2, text);
}

void TForm1::SetScoreboard(const std::string& score, const std::string& ping,
                           const std::string& name, const std::string& teams) {
  SetLabelText(Label8, score);
  SetLabelText(Label9, ping);
  SetLabelText(Label10, name);
  SetLabelText(Label14, teams);
}

int TForm1::ActivePage() {
  return PageControl1->currentIndex();
}

void TForm1::SetPageControlEnabled(bool enabled) {
  PageControl1->setEnabled(enabled);
}

void TForm1::SetPauseLabelVisible(bool visible) {
  Label11->setVisible(visible);
}

bool TForm1::ChatBoxFocused() {
  return ChatBox->hasFocus();
}

std::string TForm1::ChatText() {
  return ToSystem(ChatBox->text());
}

void TForm1::SetChatText(const std::string& text) {
  ChatBox->setText(FromSystem(text));
}

void TForm1::FrameChanged() {
  Image1->FrameChanged();
}

void TForm1::SetHudVisible(bool visible) {
  // The view draws the HUD when it paints; hiding and showing the widget around the
  // overlay's drawing would only make the page repaint twice.
  Image1->ShowHud(visible);
}

void TForm1::SaveClientArea(const std::string& path) {
  QImage shot = grab(QRect(0, 0, width(), height())).toImage();
  if (shot.size() != QSize(800, 600))
    shot = shot.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // BMP has no alpha worth keeping: store the colours as the display shows them.
  shot = shot.convertToFormat(QImage::Format_RGB888);
  if (!shot.save(QString::fromLocal8Bit(path.c_str()), "BMP"))
    throw EInOutError("Cannot create file \"" + path + "\"");
}

// ---- Start-up, tick and shutdown -------------------------------------------------------

void FormCreate() {
  TForm1* f = Form1;
  BeginStartUpLog();
  CentreOnScreen(f);

  if (UdpInit()) {
    InitSubsystems();
    f->Timer1->setInterval(30);
    f->Timer1->start();
    FpsLastTick = GetTickCount();
    FormResize();
  } else {
    f->StartFailed = true;
    // Closed once the event loop runs; closing the last window ends the program.
    QTimer::singleShot(0, f, [f] { f->close(); });
  }
  EndStartUpLog();

  // Appended rather than concatenated: GCC 12 warns falsely on literal + temporary string.
  std::string version = "v";
  version += std::to_string(ProtocolVersion);
  SetLabelText(f->Label15, version);
  ShowHelpPage(f->WebBrowser1);
}

void InitSubsystems() {
  // Each step on its own: a file that breaks one step shows its error box, and the steps
  // after it still run, so the window always ends up working.
  // Marked before it runs: a file error in the middle of it may leave the device open.
  Form1->SoundStarted = true;
  RunGuarded(SoundInit);
  RunGuarded(InitFrameBuffer);
  RunGuarded(ResetWorld);
  RunGuarded(ClearHistory);
  RunGuarded(LoadImages);
  Form1->ChatBox->setMaxLength(80);
  SetDefaultOptions();
  RunGuarded(LoadOptions);
  SetControlsHelpText();
}

void Timer1Timer() {
  RunTickStages();
  UpdateFpsMeter();
}

void UpdateFpsMeter() {
  const uint32_t now = GetTickCount();
  FpsAccumMs += now - FpsLastTick;
  FpsLastTick = now;
  FpsFrames = static_cast<uint8_t>(FpsFrames + 1);
  if (FpsFrames == 33) {
    // A group that took no measurable time has no finite rate; the label keeps its last
    // value rather than showing a division by zero.
    if (FpsAccumMs != 0) {
      const long double rate = 1033.0L / FpsAccumMs * 33;
      SetLabelText(Form1->Label6, "FPS:" + std::to_string(static_cast<int32_t>(rate)));
    }
    FpsAccumMs = 0;
    FpsFrames = 0;
  }
}

void FormDestroy() {
  if (ConnState != csIdle) SendDisconnect();
  UdpClose();
  if (Form1 && Form1->SoundStarted) {
    Form1->SoundStarted = false;
    SoundShutdown();
  }
}

void SpeedButton1Click() {
  TForm1* f = Form1;
  if (ConnState == csIdle) {
    ParseServerAddress();
    f->SpeedButton1->setText("Disconnect!");
    f->Edit1->setEnabled(false);
    ConnState = csConnecting;
    ResetSession();
  } else {
    SendDisconnect();
    f->SpeedButton1->setText("Connect!");
    f->Edit1->setEnabled(true);
    ConnState = csIdle;
    AddLogLine("Disconnect!");
  }
}

// ---- Layout ----------------------------------------------------------------------------

void FormResize() {
  TForm1* f = Form1;
  f->PageControl1->resize(f->width(), f->height() - 32);
  f->SyncPages();
  const int pageW = f->TabSheet1->width(), pageH = f->TabSheet1->height();
  f->Image1->resize(pageW, f->Image1->height());
  f->Image3->resize(f->Image1->width(), f->Image3->height());
  f->Image1->resize(f->Image1->width(), pageH - 22);
  f->Image3->resize(f->Image3->width(), f->Image1->height() / 2);
  f->Image3->move(f->Image3->x(), f->Image3->height());
  f->ChatBox->move(f->ChatBox->x(), f->Image1->height() + 2);
  f->ChatBox->resize(f->Image1->width(), f->ChatBox->height());
  f->ListBox1->resize(pageW, pageH);
  f->WebBrowser1->resize(pageW, pageH);
  f->Panel1->move(f->Panel1->x(), f->PageControl1->height() + 1);
  f->Panel1->resize(f->width(), f->Panel1->height());
  f->Label6->move(f->Label6->x(), f->Image1->height() - f->Label6->height());
  f->Label11->move(f->Image1->width() / 2 - f->Label11->width() / 2, f->Image1->height() / 2);
  f->Label15->move(f->Panel1->width() - f->Label15->width() - 10, f->Label15->y());
  LayoutOverlay();
}

void LayoutOverlay() {
  TForm1* f = Form1;
  f->Label2->move(f->Label2->x(), f->Label7->height() + 5);
  f->Label8->move(f->Label8->x(), f->Label2->y() + f->Label2->height() + 5);
  f->Label9->move(f->Label9->x(), f->Label8->y());
  f->Label10->move(f->Label10->x(), f->Label8->y());
  f->Label9->move(f->Label8->width() + 5, f->Label9->y());
  f->Label10->move(f->Label9->x() + f->Label9->width() + 5, f->Label10->y());
  f->Label14->move(f->Label14->x(), f->Label8->y() + f->Label8->height());
  UpdateOverlayVisibility();
}

void UpdateOverlayVisibility() {
  TForm1* f = Form1;
  f->Label7->setVisible(Options.ShowOverlay != 0);
  const bool shown = !f->Label7->isHidden();
  f->Label2->setVisible(shown);
  f->Label8->setVisible(shown);
  f->Label9->setVisible(shown);
  f->Label10->setVisible(shown);
  f->Label14->setVisible(TeamGame ? shown : false);
}

// ---- The server address ----------------------------------------------------------------

TCharSet CharSetOf(const std::string& chars) {
  TCharSet set;
  for (char c : chars) set.set(static_cast<uint8_t>(c));
  return set;
}

const TCharSet AddressChars = CharSetOf(".0123456789:");

std::string FilterChars(const std::string& text, uint8_t maxLength, const TCharSet& set) {
  std::string result;
  const size_t n = std::min<size_t>(text.size(), maxLength);
  for (size_t i = 0; i < n; ++i)
    if (set.test(static_cast<uint8_t>(text[i]))) result += text[i];
  return result;
}

void Edit1Change() {
  QLineEdit* edit = Form1->Edit1;
  const std::string text = ToSystem(edit->text());
  const std::string kept = FilterChars(text, 21, AddressChars);
  if (kept == text) return;
  // Keep the caret where the user was typing: drop what was removed in front of it.
  const int caret = edit->cursorPosition();
  const int keptBefore = static_cast<int>(
      FilterChars(text.substr(0, std::min<size_t>(caret, text.size())), 21, AddressChars).size());
  edit->setText(FromSystem(kept));
  edit->setCursorPosition(keptBefore);
}

uint16_t PortOfText(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    if (value > 214748364u) break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return static_cast<uint16_t>(value % 65536u);
}

void ParseServerAddress() {
  std::string host, port;
  bool afterColon = false;
  for (char c : ToSystem(Form1->Edit1->text())) {
    if (c == ':') {
      afterColon = true;
      continue;
    }
    (afterColon ? port : host) += c;
  }
  ServerHost = host;
  ServerPort = PortOfText(port);
  Form1->Edit1->setText(FromSystem(ServerHost + ":" + std::to_string(ServerPort)));
}

std::string AddressOfArgument(const std::string& argument) {
  // Taken off before the field sees it: its letters would be filtered out, but its ':'
  // would stay, and its nine characters would count against the field's 21.
  const std::string scheme = "vorlen://";
  if (argument.size() < scheme.size()) return argument;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(argument[i])) != scheme[i]) return argument;
  return argument.substr(scheme.size());
}

void TakeAddressArgument(int argc, char** argv) {
  if (argc < 2) return;
  Form1->Edit1->setText(FromSystem(AddressOfArgument(argv[1])));
}
