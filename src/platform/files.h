// File names as the program builds them ("sprites\wA.bmp") and as the host opens them.
#pragma once

#include <string>

// Maps the system's backslash separators to the host's '/'. Every place that opens a file
// whose name the program built calls this; the texts that are logged keep the backslash.
std::string HostPath(const std::string& systemName);
// Whether a file of that (system) name exists in the current directory.
bool FileExists(const std::string& systemName);
