// An X server of the test's own (Xvfb on a display number it picks itself), programs
// started on it, and the windows they show, seen from a second X client.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <map>
#include <string>
#include <vector>

class TXServer {
 public:
  TXServer() = default;
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;
  ~TXServer();
  // Starts Xvfb with one screen of that size; false when Xvfb cannot start at all.
  bool Start(int width, int height);
  const std::string& Display() const { return display_; }
  // A connection of a second client, made on first use.
  xcb_connection_t* Connection();
  // Whether a second client could grab the pointer now (it lets go at once if it could).
  bool PointerIsFree();
  // A plain window of the second client, mapped and given the keyboard focus.
  void FocusOtherWindow();
  // Gives that window the keyboard focus, as a window manager would (there is none here).
  void Focus(xcb_window_t window);
  // Runs an X tool (xdotool, setxkbmap) on this display; its exit status.
  int Run(const std::vector<std::string>& args);
  // Whether a window manager has announced itself on the root window, waiting up to ms.
  bool WaitForWindowManager(int ms);

 private:
  pid_t pid_ = -1;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t other_ = 0;
};

// The geometry in screen pixels of the mapped window with that title and of its outer
// frame (the one a window manager put around it, or without one the window itself), waiting
// up to five seconds for it; width 0 when none came.
struct TXWindow {
  int X = 0, Y = 0, Width = 0, Height = 0;
  int FrameX = 0, FrameY = 0, FrameWidth = 0, FrameHeight = 0;
};
TXWindow FindWindow(xcb_connection_t* c, const std::string& title);

// A child program with extra environment variables; its standard output and error are
// collected.
struct TChild {
  pid_t Pid = -1;
  int Out = -1;
  std::string Log;
  bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);
  void Read();
  // Reads until text appears in the output or ms pass.
  bool WaitFor(const std::string& text, int ms);
  // Sends the signal and waits up to five seconds for the end; the exit code, or -1 when
  // it did not exit by itself (it is then killed).
  int Stop(int signal);
  ~TChild();
};
