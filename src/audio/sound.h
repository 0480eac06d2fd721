// Positional sound through OpenAL: one source per player slot and one at the camera.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// OpenAL buffer names; 0 while a file is missing (or before SoundInit).
extern unsigned SndAmmo, SndChat, SndHealth, SndArmor, SndScore, SndSpawn;
extern unsigned SndWeapon[6];  // weapons 1..5
extern unsigned SndDeath[4];   // teams 0..3
extern unsigned SndPain[4];
extern unsigned Sources[25];  // 0 the local source, i the source of slot i

// Without a device (or context) it logs NoSoundDeviceLine to the file and the list, and
// every later sound call is harmless. OpenAL Soft's own messages, and those of the ALSA
// library it tries, are kept off the terminal unless ALSOFT_LOGLEVEL is set.
void SoundInit();
extern const char* const NoSoundDeviceLine;
unsigned SoundLoad(const std::string& name);
void SoundUpdate();
void SoundPlay(unsigned buffer, int source);
void SoundShutdown();

// Every SoundPlay call is also handed here when set, so that tests can see which buffer
// started on which source even without a sound device.
extern void (*SoundPlayHook)(unsigned buffer, int source);

// The WAV reader: format is an AL_FORMAT_* value, 0 when the file gives no usable sound.
// Usable means "RIFF" and "WAVE", format tag 1 (PCM), 1 or 2 channels of 8 or 16 bits, a
// rate of 1..192000 Hz and a "data" chunk inside the file; odd chunks carry their pad byte.
// A folder, pipe or device of that name is unusable; a file that cannot be read throws.
struct TWaveData {
  int Format = 0;
  int Rate = 0;
  std::vector<uint8_t> Samples;
};
TWaveData ReadWave(const std::string& hostPath);
