// The event log (the Log page list, the overlay of the last ten lines, "outlog.txt"),
// screenshots and the file-size helper.
#pragma once

#include <cstdint>
#include <string>

// Appends a dated line to "outlog.txt", then AddLogLine(message). A file error throws
// EInOutError (platform/errors.h) before anything is added to the list.
void WriteLogLine(const std::string& message);
// Between these two (the window's start-up), a log file that cannot be written shows its
// error box once and WriteLogLine goes on to the list instead of throwing.
void BeginStartUpLog();
void EndStartUpLog();
// Adds message to the list, follows it with the selection when the last line was selected,
// rebuilds the ten-line overlay and lays the window out again.
void AddLogLine(const std::string& message);
// Saves the window as "VorlenScreen_" + N + ".bmp" with the first free N.
void TakeScreenshot();
// The name TakeScreenshot would use now (system form, as written above).
std::string NextScreenshotName();
// Size of the named file in bytes; throws EInOutError when it cannot be opened (a folder, a
// pipe or a device cannot).
int32_t FileSizeOf(const std::string& fileName);
