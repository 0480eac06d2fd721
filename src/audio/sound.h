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

void SoundInit();
unsigned SoundLoad(const std::string& name);
void SoundUpdate();
void SoundPlay(unsigned buffer, int source);
void SoundShutdown();

// Every SoundPlay call is also handed here when set, so that tests can see which buffer
// started on which source even without a sound device.
extern void (*SoundPlayHook)(unsigned buffer, int source);

// The WAV reader: format is an AL_FORMAT_* value, 0 when the file gives no usable sound.
struct TWaveData {
  int Format = 0;
  int Rate = 0;
  std::vector<uint8_t> Samples;
};
TWaveData ReadWave(const std::string& hostPath);
