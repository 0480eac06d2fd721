// What SoundInit writes to standard error when OpenAL Soft may only try its ALSA back end,
// on a machine where that finds no device.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/sound.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"

// Skips the test when the answer would mean nothing: no ALSA library to complain, or a
// device that opens.
inline std::string StandardErrorOfSoundInitWithAlsaOnly() {
  setenv("ALSOFT_DRIVERS", "alsa", 1);
  ResetClientStateForTests();
  SetWindowLink(nullptr);
  HeadlessWindow() = THeadlessWindow{};
  std::FILE* capture = std::tmpfile();
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  SoundInit();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, capture)) > 0) text.append(buf, n);
  std::fclose(capture);
  SoundShutdown();
  return text;
}

inline bool SoundWasOff() {
  const auto& items = HeadlessWindow().Items;
  return !items.empty() && items.front() == NoSoundDeviceLine;
}

inline bool AlsaPresent() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
  return alsa != nullptr;
}
