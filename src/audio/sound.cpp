#include "audio/sound.h"

unsigned SndAmmo, SndChat, SndHealth, SndArmor, SndScore, SndSpawn;
unsigned SndWeapon[6];
unsigned SndDeath[4];
unsigned SndPain[4];
unsigned Sources[25];
void (*SoundPlayHook)(unsigned buffer, int source) = nullptr;

void SoundInit() {}
unsigned SoundLoad(const std::string&) { return 0; }
void SoundUpdate() {}
void SoundPlay(unsigned buffer, int source) {
  if (SoundPlayHook) SoundPlayHook(buffer, source);
}
void SoundShutdown() {}
TWaveData ReadWave(const std::string&) { return {}; }
