/*
 * Starts an X server and other programs as child processes, and inspects the display as an X
 * client of its own. Children are launched through Spawn with an environment from EnvironmentWith.
 * TXServer::Start has to succeed before the other TXServer methods are used, because Connection
 * and Run rely on the display name it stores. FindWindow polls the window tree over such a
 * connection until a titled window shows up. TChild gathers its program's output through a
 * non-blocking pipe, which is emptied only when Read runs, directly or from WaitFor or Stop. Both
 * destructors end and reap a child that is still running.
 */
#include "desktop/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace {

// Launches args[0], looked up on PATH, and returns its pid, or -1 if the spawn fails. A
// non-negative out receives both stdout and stderr; otherwise both are discarded. A non-negative
// extraFd appears in the child as descriptor 3, the number TXServer::Start passes to Xvfb.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out,
            int extraFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
  // These arrays only borrow the characters of args and env, which outlive the spawn call. Both
  // must end in a null pointer.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Copies this process's environment with the entries of extra replacing those of the same name. An
// empty value removes the variable: {"DISPLAY", ""} drops the inherited DISPLAY and adds nothing.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!extra.count(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : extra)
    if (!value.empty()) env.push_back(name + "=" + value);
  return env;
}

// Returns the raw bytes of a property of any type, empty when it is missing or the request fails.
// The 256 counts 32-bit units, so at most 1024 bytes are read.
std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
  auto* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  std::string value;
  if (r)
    value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                 static_cast<size_t>(xcb_get_property_value_length(r)));
  std::free(r);
  return value;
}

}  // namespace

TXServer::~TXServer() {
  if (connection_) xcb_disconnect(connection_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

bool TXServer::Start(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd: Xvfb takes the first free display number and writes it to that descriptor.
  pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"},
               EnvironmentWith({}), -1, fds[1]);
  // With the parent's copy of the write end closed, read reports end of file if Xvfb exits early,
  // and the loop below stops at once instead of running to its deadline.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The number may arrive in pieces, so only the newline marks it as complete. The 100 ms poll
  // timeout lets the deadline be checked while nothing arrives.
  while (pid_ > 0 && number.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < end) {
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) return false;
  // The number with a colon put before it in place: ":" + number trips a false
  // -Wrestrict warning of GCC 12.
  number.resize(number.find('\n'));
  // Output of "99\n" has been cut to "99" and becomes ":99", the form X clients expect in DISPLAY.
  number.insert(number.begin(), ':');
  display_ = std::move(number);
  return true;
}

xcb_connection_t* TXServer::Connection() {
  // The object keeps ownership: the destructor disconnects, so callers must not.
  if (!connection_) connection_ = xcb_connect(display_.c_str(), nullptr);
  return connection_;
}

bool TXServer::PointerIsFree() {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* r = xcb_grab_pointer_reply(
      c,
      xcb_grab_pointer(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr);
  const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(r);
  // The grab was real, so it has to be released. The flush below sends the buffered release now;
  // otherwise the pointer could stay grabbed after the return.
  if (free) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_flush(c);
  return free;
}

void TXServer::FocusOtherWindow() {
  xcb_connection_t* c = Connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // The window is created once and reused by later calls. It has to be viewable before Focus,
  // since X refuses the focus to a window that is not.
  if (!other_) {
    other_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other_, screen->root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, other_);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // mapped by now
  }
  Focus(other_);
}

void TXServer::Focus(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  // The reply's content is unused. X handles a client's requests in order, so once it arrives the
  // focus request above has been processed.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool TXServer::WaitForWindowManager(int ms) {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The second argument 0 creates the atom if nobody has used the name yet, so polling can begin
  // before the window manager starts. 24 is the length of the name.
  auto* cookie =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
  const xcb_atom_t check = cookie ? cookie->atom : XCB_NONE;
  std::free(cookie);
  // Only the sleeps are counted: ms = 100 gives five looks, at 0, 20, 40, 60 and 80. With ms at 0
  // there is no look and the result is false.
  for (int waited = 0; check != XCB_NONE && waited < ms; waited += 20) {
    if (!Property(c, root, check).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Blocks until the program ends and discards its output. The result is -1 if it could not be
// started or was ended by a signal.
int TXServer::Run(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args, EnvironmentWith({{"DISPLAY", display_}}), -1, -1);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
// Viewable means that the window and all its ancestors are mapped. FindTitled can therefore skip
// the whole subtree of a window that is not.
bool Viewable(xcb_connection_t* c, xcb_window_t w) {
  auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attrs);
  return viewable;
}

// The window with that title at or below w (a window manager nests it in its frame a level
// or two deep); 0 when there is none.
xcb_window_t FindTitled(xcb_connection_t* c, xcb_window_t w, const std::string& title, int depth) {
  if (!Viewable(c, w)) return 0;
  if (Property(c, w, XCB_ATOM_WM_NAME) == title) return w;
  // Tested after the title, so a depth of 3 covers w itself and three levels below it.
  if (depth == 0) return 0;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
  const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
  const int n = tree ? xcb_query_tree_children_length(tree) : 0;
  xcb_window_t found = 0;
  for (int i = 0; i < n && !found; ++i) found = FindTitled(c, children[i], title, depth - 1);
  std::free(tree);
  return found;
}

TXWindow FindWindowNow(xcb_connection_t* c, const std::string& title) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
  const int n = tree ? xcb_query_tree_children_length(tree) : 0;
  TXWindow found;
  // Width doubles as the "found" mark. If a window vanishes between the queries, a reply is null,
  // Width stays 0 and the search moves on to the next top-level window.
  for (int i = 0; i < n && !found.Width; ++i) {
    const xcb_window_t window = FindTitled(c, children[i], title, 3);
    if (!window) continue;
    auto* frame = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
    auto* inner = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    // A nested window's own geometry is relative to its parent, so its origin is translated to
    // root coordinates. The frame is a direct child of the root and needs no translation.
    auto* place = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (frame && inner && place)
      found = TXWindow{place->dst_x,
                       place->dst_y,
                       inner->width,
                       inner->height,
                       frame->x,
                       frame->y,
                       frame->width + 2 * frame->border_width,
                       frame->height + 2 * frame->border_width};
    std::free(frame);
    std::free(inner);
    std::free(place);
  }
  std::free(tree);
  return found;
}
}  // namespace

TXWindow FindWindow(xcb_connection_t* c, const std::string& title) {
  for (int attempt = 0; attempt < 250; ++attempt) {
    if (FindWindowNow(c, title).Width) {
      // Qt may place the window once more right after mapping it: let that settle.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Measured afresh, because the position may have changed during the pause. The result has
      // width 0 if the window has gone meanwhile.
      return FindWindowNow(c, title);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return TXWindow{};
}

bool TChild::Start(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  Pid = Spawn(args, EnvironmentWith(env), fds[1], -1);
  close(fds[1]);
  Out = fds[0];
  // Without this, Read would block on a quiet child and WaitFor could not keep its time limit.
  fcntl(Out, F_SETFL, O_NONBLOCK);
  return Pid > 0;
}

void TChild::Read() {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(Out, buf, sizeof buf);
    // Ends both when nothing is waiting at the moment and at end of file; callers cannot tell the
    // two apart.
    if (n <= 0) break;
    Log.append(buf, static_cast<size_t>(n));
  }
}

// Searches everything collected since the start, so text that arrived before the call matches at
// once. The output is checked at least once, even with ms at 0.
bool TChild::WaitFor(const std::string& text, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    Read();
    if (Log.find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int TChild::Stop(int signal) {
  if (Pid <= 0) return -1;
  kill(Pid, signal);
  int status = 0;
  pid_t done = 0;
  // 500 tries 10 ms apart make the five seconds; waitpid with WNOHANG returns 0 while the child
  // still runs.
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = waitpid(Pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  // The pid has been reaped and may be reused by the system, so the destructor must not signal it.
  // The Read that follows picks up the child's last output.
  Pid = -1;
  Read();
  // The test of done matters after a forced kill: status is then still 0, which would otherwise
  // read as a normal exit with code 0.
  return done != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TChild::~TChild() {
  if (Pid > 0) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  if (Out >= 0) close(Out);
}
