/*
 * Opens the program's files by one route that accepts regular files only, with path checks and a
 * whole-file reader beside it. The checks convert backslashes in the names they get; the open and
 * read functions expect a path that HostPath has already converted.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string HostPath(const std::string& systemName) {
  std::string path = systemName;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool FileExists(const std::string& systemName) {
  struct stat st;
  return stat(HostPath(systemName).c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& systemName) {
  struct stat st;
  return stat(HostPath(systemName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::FILE* OpenRegularFile(const std::string& hostPath, const char* mode) {
  int flags = 0;
  if (std::strchr(mode, 'r'))
    flags = std::strchr(mode, '+') ? O_RDWR : O_RDONLY;
  else if (std::strchr(mode, 'w'))
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (std::strchr(mode, 'a'))
    flags = O_WRONLY | O_CREAT | O_APPEND;
  // Non-blocking only for the open itself: a pipe without a peer then fails or returns at
  // once instead of hanging the program, and fstat below tells what it is.
  const int fd = open(hostPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    // Taken before close, which may itself change errno.
    const int reason = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    close(fd);
    errno = reason;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, mode);
  // On success the stream owns fd and fclose closes it; only a failed fdopen leaves that to be
  // done here.
  if (!f) close(fd);
  return f;
}

bool ReadRegularFile(const std::string& hostPath, std::string& bytes) {
  bytes.clear();
  std::FILE* f = OpenRegularFile(hostPath, "rb");
  if (!f) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  // fread returns 0 at the end and on an error alike; ferror tells them apart. After an error,
  // bytes keeps what was read so far.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return !failed;
}
