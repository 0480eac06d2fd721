#include "options/config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/log.h"
#include "shell/state.h"

namespace {

const char* const ConfigFileName = "config";

// Four skins and a 32-character name field: a hand-edited or damaged file must not make
// later readers index past those tables.
void BringOptionsIntoRange() {
  Options.Team = std::min<uint8_t>(Options.Team, 3);
  Options.PlayerName[0] = std::min<uint8_t>(Options.PlayerName[0], 32);
}

}  // namespace

void ReadConfigFile() {
  if (!FileExists(ConfigFileName)) return;
  // A folder, a pipe or a device of that name is a file that cannot be the options record;
  // asking a pipe for its size would wait for a writer for ever.
  if (!IsRegularFile(ConfigFileName) ||
      FileSizeOf(ConfigFileName) != static_cast<int32_t>(sizeof(TOptions))) {
    WriteLogLine("Error occuring at loading config: incorrect file!");
    return;
  }
  std::FILE* f = OpenRegularFile(HostPath(ConfigFileName), "rb");
  if (!f) throw EInOutError("Cannot open file \"config\"");
  // Read into a copy first, so that a failed read leaves the options as they were.
  uint8_t bytes[sizeof(TOptions)];
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got != sizeof bytes) throw EInOutError("Read beyond end of file \"config\"");
  std::memcpy(&Options, bytes, sizeof bytes);
  BringOptionsIntoRange();
}

void SaveOptions() {
  std::FILE* f = OpenRegularFile(HostPath(ConfigFileName), "wb");
  if (!f) throw EInOutError("Cannot create file \"config\"");
  const size_t put = std::fwrite(&Options, 1, sizeof(TOptions), f);
  const bool closed = std::fclose(f) == 0;
  if (put != sizeof(TOptions) || !closed) throw EInOutError("Disk write error on file \"config\"");
}
