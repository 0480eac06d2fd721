// The narrow door between the game logic and the main window. The logic (log, protocol,
// local control, rendering) never includes Qt Widgets: it asks the window for what it needs
// through WindowLink(). The shell installs the real window at start-up; until then (and in
// tests) a headless window stands in that simply remembers what it was told.
#pragma once

#include <string>
#include <vector>

struct TWindowLink {
  virtual ~TWindowLink() = default;

  // ListBox1, the log list of the Log page.
  virtual void ListAppend(const std::string& item) = 0;
  virtual int ListCount() = 0;
  virtual std::string ListItem(int index) = 0;
  virtual bool ListIsSelected(int index) = 0;
  virtual void ListSelect(int index) = 0;  // single selection, scrolled into view

  // Label captions of the Game page (text may hold carriage returns as line breaks).
  virtual void SetLogOverlay(const std::string& text) = 0;  // Label7
  virtual void SetMapLine(const std::string& text) = 0;     // Label2
  virtual void SetScoreboard(const std::string& score, const std::string& ping,
                             const std::string& name, const std::string& teams) = 0;  // 8,9,10,14

  // Layout (Part of the shell's window).
  virtual void FormResize() = 0;
  virtual void LayoutOverlay() = 0;
  virtual void UpdateOverlayVisibility() = 0;

  // PageControl1, the pause label and the chat box.
  virtual int ActivePage() = 0;  // 0 About, 1 Options, 2 Game, 3 Log
  virtual void SetPageControlEnabled(bool enabled) = 0;
  virtual void SetPauseLabelVisible(bool visible) = 0;  // Label11
  virtual bool ChatBoxFocused() = 0;
  virtual std::string ChatText() = 0;
  virtual void SetChatText(const std::string& text) = 0;

  // The picture: Image1 shows FrameBits, Image3 shows the HUD overlay image.
  virtual void FrameChanged() = 0;
  virtual void SetHudVisible(bool visible) = 0;

  // Saves the window's client area (800 x 600) as a BMP file at the given host path.
  virtual void SaveClientArea(const std::string& path) = 0;
};

// A window that is not there: it keeps the list and the texts so that tests can read them.
struct THeadlessWindow : TWindowLink {
  std::vector<std::string> Items;
  int Selected = -1;
  std::string LogOverlay, MapLine, Score, Ping, Names, Teams, Chat;
  int Page = 0;
  bool PageControlEnabled = true, PauseLabelVisible = true, ChatFocused = false, HudVisible = true;
  int FrameChanges = 0, Resizes = 0, Layouts = 0, VisibilityUpdates = 0;
  std::vector<std::string> Screenshots;

  void ListAppend(const std::string& item) override { Items.push_back(item); }
  int ListCount() override { return static_cast<int>(Items.size()); }
  std::string ListItem(int index) override { return Items.at(index); }
  bool ListIsSelected(int index) override { return index == Selected; }
  void ListSelect(int index) override { Selected = index; }
  void SetLogOverlay(const std::string& text) override { LogOverlay = text; }
  void SetMapLine(const std::string& text) override { MapLine = text; }
  void SetScoreboard(const std::string& s, const std::string& p, const std::string& n,
                     const std::string& t) override {
    Score = s, Ping = p, Names = n, Teams = t;
  }
  void FormResize() override { ++Resizes; }
  void LayoutOverlay() override { ++Layouts; }
  void UpdateOverlayVisibility() override { ++VisibilityUpdates; }
  int ActivePage() override { return Page; }
  void SetPageControlEnabled(bool e) override { PageControlEnabled = e; }
  void SetPauseLabelVisible(bool v) override { PauseLabelVisible = v; }
  bool ChatBoxFocused() override { return ChatFocused; }
  std::string ChatText() override { return Chat; }
  void SetChatText(const std::string& text) override { Chat = text; }
  void FrameChanged() override { ++FrameChanges; }
  void SetHudVisible(bool v) override { HudVisible = v; }
  void SaveClientArea(const std::string& path) override;
};

// The window in use; never null.
TWindowLink* WindowLink();
// Installs a window (nullptr puts the built-in headless one back).
void SetWindowLink(TWindowLink* link);
// The built-in headless window, for tests; SetWindowLink(nullptr) makes it current.
THeadlessWindow& HeadlessWindow();
