// A fresh, empty working directory for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Whole content of a file as bytes (empty when it does not exist).
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The source tree and the run folder of the build these tests belong to. The environment
// variables VORLEN_SOURCE_DIR and VORLEN_GAME_DIR override them.
std::filesystem::path BuiltSourceDir();
std::filesystem::path BuiltGameDir();
