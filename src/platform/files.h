// File names as the program builds them ("sprites\wA.bmp") and as the host opens them, and
// the one way every file of the program is opened.
#pragma once

#include <cstdio>
#include <string>

// Maps the system's backslash separators to the host's '/'. Every place that opens a file
// whose name the program built calls this; the texts that are logged keep the backslash.
std::string HostPath(const std::string& systemName);
// Whether anything of that (system) name exists in the current directory: a file, but also
// a folder, a pipe or a device, which the readers then refuse as unreadable.
bool FileExists(const std::string& systemName);
// Whether that name is a regular file (it exists and is neither a folder, a pipe nor a device).
bool IsRegularFile(const std::string& systemName);

// fopen of a host path that refuses anything but a regular file: a pipe or a device is never
// waited on (opening one blocks until a writer or reader comes), a folder is never read. Gives
// nullptr with errno set (EISDIR, ENXIO, ...) in those cases as for every other failure.
std::FILE* OpenRegularFile(const std::string& hostPath, const char* mode);
// The whole content of a regular file; false when it cannot be opened or read.
bool ReadRegularFile(const std::string& hostPath, std::string& bytes);
