#include "platform/files.h"

#include <sys/stat.h>

std::string HostPath(const std::string& systemName) {
  std::string path = systemName;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool FileExists(const std::string& systemName) {
  // A directory of that name is not a file, as the name checks elsewhere expect.
  struct stat st;
  return stat(HostPath(systemName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
