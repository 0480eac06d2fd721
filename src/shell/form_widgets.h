// The main window TForm1: its controls (each with its objectName set to its name) and the
// window side of TWindowLink. The handlers and sequences are free routines (shell/form.h).
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/tick_timer_qt.h"
#include "shell/form.h"
#include "shell/link.h"

// The page control: a tab widget whose page rectangle can be asked for before it is shown.
class TPageControl : public QTabWidget {
 public:
  using QTabWidget::QTabWidget;
  QRect PageRect() const;
};

class TFrameView;

// A label of the Game page that floats over the view. Where it lies on the view, the view
// draws it (from an image of its text, made again when the text changes); it paints only
// what sticks out of the view itself.
class TOverlayLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The label as it paints itself, at the given device pixel ratio, premultiplied.
  void Cache(qreal ratio);
  const QImage& Image() const { return image_; }
  // Each row of Image() in blocks of eight columns, from a multiple of eight, that hold a
  // pixel that is not clear: row y's are Blocks()[BlockStart()[y]] up to
  // Blocks()[BlockStart()[y + 1]], each the first column of its block. Block k's eight pixels
  // are BlockPixels()[8 * k] on; those past the image's right edge are clear.
  static constexpr int BlockWidth = 8;
  const std::vector<int>& Blocks() const { return blocks_; }
  const std::vector<uint32_t>& BlockPixels() const { return blockPixels_; }
  const std::vector<int>& BlockStart() const { return blockStart_; }
  bool Within = false;         // wholly on the view: the view draws all of it
  bool Opaque = false;         // paints its background (the palette's window colour) first
  TFrameView* View = nullptr;  // the view that draws it, once it is one of the view's layers

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  std::vector<int> blocks_;
  std::vector<uint32_t> blockPixels_;
  std::vector<int> blockStart_;
  QString text_;
  QSize size_;
  bool enabled_ = true;
  qreal ratio_ = 0;
};

// Image1: the frame buffer stretched to the control with nearest-neighbour sampling, with
// the layers over it (the overlay labels and the HUD, bottom-up) composed into one picture.
// It repaints only the rows that changed: each new frame is compared with the last one row
// by row, and a label or the HUD asks for the rows it covers.
class TFrameView : public QWidget {
 public:
  explicit TFrameView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel of it is painted
  }
  // Layers are added bottom-up; each is watched for moves and masked to what sticks out.
  void AddLayer(QWidget* layer);
  void Remask(QWidget* layer);
  // A new frame is in FrameImage: asks for the rows whose picture it changed, and for those
  // of the HUD when the HUD was drawn anew or shown or hidden since the last frame.
  void FrameChanged();
  // Shows or hides the HUD (HudShown); the rows it covers are asked for once control is
  // back in the event loop, so that hiding it and showing it again within a tick costs none.
  void ShowHud(bool shown);
  // Asks for the full-width band of rows of the picture that the layer covers.
  void UpdateLayerRows(const QWidget* layer);
  QWidget* Hud = nullptr;    // the layer that is the HUD overlay
  QWidget* Pause = nullptr;  // the pause label
  bool HudShown = true;
  std::vector<QWidget*> Layers;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The rows [first, end) of the picture of each band, top to bottom, apart.
  using TBands = std::vector<std::pair<int, int>>;
  void Compose(QImage& picture, qreal ratio, const TBands& bands);
  bool PrepareHud(qreal ratio);  // the HUD's runs for this frame; false: nothing to show
  QRect PauseHole() const;       // where the pause label covers the view, if it is shown
  void AskRows(int first, int end, qreal ratio);  // asks for the rows showing [first, end)
  void CheckHud();  // asks for the HUD's rows if what it shows changed since last asked
  QImage picture_;  // where the view is composed when it cannot be composed in place
  // A layer shown in this frame: its part of the picture, where its image's first pixel
  // lies on it, and the label it is (none: the HUD).
  struct TRowLayer {
    QRect Onto;
    QPoint At;
    TOverlayLabel* Label;
  };
  std::vector<TRowLayer> rowLayers_;
  // What the HUD's runs were worked out for.
  struct TRunsOf {
    uint32_t Revision = 0;
    qint64 Key = 0;
    QSize From, To;
    qreal Ratio = 0;
    bool operator==(const TRunsOf&) const = default;
  } runsOf_;
  std::vector<std::pair<int, int>> runs_;  // HUD runs that are not white: picture columns
  std::vector<int> runStart_;              // each HUD row's first run; one more at the end
  std::vector<uint32_t> runPixels_;        // the runs' pixels as the picture shows them
  std::vector<int> runPixelAt_;            // each run's first pixel in runPixels_
  // What the view showed when it last asked Qt for a repaint: the picture's setting, the
  // frame's pixels (row after row, Frame.width() each) and the HUD's drawing.
  struct TShown {
    bool Valid = false;  // false: nothing asked for yet, or while the view was hidden
    QSize Size;
    qreal Ratio = 0;
    QSize Frame;  // empty without a frame
    QRect Hole;
    bool operator==(const TShown&) const = default;
  } shown_;
  std::vector<uint32_t> shownFrame_;
  bool shownHud_ = false;
  uint32_t shownHudRevision_ = 0;
  qint64 shownHudKey_ = 0;
  bool hudCheckDue_ = false;        // a CheckHud is queued
  std::vector<int> changedBefore_;  // frame rows above each one that changed, one more
};

// Image3: the place of the HUD picture, stretched, its white pixels transparent; the view
// draws it.
class THudView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

class TForm1 : public QWidget, public TWindowLink {
 public:
  TForm1();
  ~TForm1() override;

  TPageControl* PageControl1;
  QWidget* TabSheet1;
  QTextBrowser* WebBrowser1;
  QWidget* TabSheet2;
  QWidget* TabSheet4;
  TFrameView* Image1;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label2;
  THudView* Image3;
  QLabel* Label14;
  QLineEdit* ChatBox;
  QWidget* TabSheet5;
  QListWidget* ListBox1;
  QFrame* Panel1;
  QPushButton* SpeedButton1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label15;
  TTickTimer* Timer1;

  bool StartFailed = false;   // UdpInit failed: the window closes
  bool SoundStarted = false;  // SoundInit has run, so SoundShutdown is due

  // TWindowLink.
  void ListAppend(const std::string& item) override;
  int ListCount() override;
  std::string ListItem(int index) override;
  bool ListIsSelected(int index) override;
  void ListSelect(int index) override;
  void SetLogOverlay(const std::string& text) override;
  void SetMapLine(const std::string& text) override;
  void SetScoreboard(const std::string& score, const std::string& ping, const std::string& name,
                     const std::string& teams) override;
  void FormResize() override { ::FormResize(); }
  void LayoutOverlay() override { ::LayoutOverlay(); }
  void UpdateOverlayVisibility() override { ::UpdateOverlayVisibility(); }
  int ActivePage() override;
  void SetPageControlEnabled(bool enabled) override;
  void SetPauseLabelVisible(bool visible) override;
  bool ChatBoxFocused() override;
  std::string ChatText() override;
  void SetChatText(const std::string& text) override;
  void FrameChanged() override;
  void SetHudVisible(bool visible) override;
  void SaveClientArea(const std::string& path) override;

  // Places the pages inside PageControl1 for its current size (also before it is shown).
  void SyncPages();

 protected:
  // The window's resize handler: FormResize, as when the window is first shown.
  void resizeEvent(QResizeEvent* event) override;
};

// A label's caption: single-byte text, carriage returns as line breaks; the label then
// takes the size of its text.
void SetLabelText(QLabel* label, const std::string& text);
