#include "shell/log.h"

#include <sys/stat.h>
#include <clocale>
#include <cstdio>
#include <ctime>

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/link.h"

namespace {
// The time of day follows the user's locale (its long time format), so the time category
// is taken from the environment once; the numeric category is left alone.
std::string LocalDateTimeText() {
  static const bool localeSet = std::setlocale(LC_TIME, "") != nullptr;
  (void)localeSet;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%d.%m.%Y", &local);
  char clock[64];
  if (std::strftime(clock, sizeof clock, "%X", &local) == 0)
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  return std::string(date) + " " + clock;
}

bool startingUp = false;
bool startUpBoxShown = false;

void AppendToLogFile(const std::string& line) {
  std::FILE* f = OpenRegularFile("outlog.txt", "ab");
  if (!f) throw EInOutError("Cannot open file \"outlog.txt\"");
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) throw EInOutError("Cannot write file \"outlog.txt\"");
}
}  // namespace

void BeginStartUpLog() {
  startingUp = true;
  startUpBoxShown = false;
}

void EndStartUpLog() {
  startingUp = false;
}

void WriteLogLine(const std::string& message) {
  try {
    AppendToLogFile(LocalDateTimeText() + " " + message + "\r\n");
  } catch (const EInOutError& e) {
    // At start-up a log file that cannot be written must not cost the program its sounds,
    // pictures and timer: the user is told once, and the messages still reach the list.
    if (!startingUp) throw;
    if (!startUpBoxShown) ShowErrorBox(e.what());
    startUpBoxShown = true;
  }
  AddLogLine(message);
}

void AddLogLine(const std::string& message) {
  TWindowLink* w = WindowLink();
  w->ListAppend(message);
  const int n = w->ListCount();
  // Follow the newest line only while the user keeps the last one selected.
  const int previousLast = n >= 2 ? n - 2 : 0;
  if (w->ListIsSelected(previousLast)) w->ListSelect(n - 1);
  std::string overlay;
  for (int i = n >= 10 ? n - 10 : 0; i < n; ++i) overlay += w->ListItem(i) + "\r";
  w->SetLogOverlay(overlay);
  w->FormResize();
}

std::string NextScreenshotName() {
  for (int n = 0;; ++n) {
    std::string name = "VorlenScreen_" + std::to_string(n) + ".bmp";
    if (!FileExists(name)) return name;
  }
}

void TakeScreenshot() {
  WindowLink()->SaveClientArea(HostPath(NextScreenshotName()));
}

int32_t FileSizeOf(const std::string& fileName) {
  std::FILE* f = OpenRegularFile(HostPath(fileName), "rb");
  if (!f) throw EInOutError("Cannot open file \"" + fileName + "\"");
  struct stat st;
  const bool known = fstat(fileno(f), &st) == 0;
  std::fclose(f);
  if (!known) throw EInOutError("Cannot open file \"" + fileName + "\"");
  return static_cast<int32_t>(st.st_size);
}
