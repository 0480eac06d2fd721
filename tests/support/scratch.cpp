/*
 * Moves the process into a unique temporary directory for the lifetime of a ScratchDir, so that
 * relative paths land there, and provides whole-file reads, truncating writes and folder lookups
 * that prefer the environment to compiled-in paths.
 */
#include "support/scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "vorlen-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the six X characters in place, so pattern now holds the real name.
  path_ = pattern;
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // Errors land in ec and are dropped, because an exception leaving a destructor would end the
  // program.
  std::error_code ec;
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
fs::path FromEnvironment(const char* name, const char* built) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value ? fs::path(value) : fs::path(built);
}
}  // namespace

fs::path BuiltSourceDir() {
  return FromEnvironment("VORLEN_SOURCE_DIR", VORLEN_BUILT_SOURCE_DIR);
}
fs::path BuiltGameDir() {
  return FromEnvironment("VORLEN_GAME_DIR", VORLEN_BUILT_GAME_DIR);
}
