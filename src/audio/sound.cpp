#include "audio/sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>

#include "platform/errors.h"
#include "platform/files.h"
#include "shell/log.h"
#include "shell/state.h"

unsigned SndAmmo, SndChat, SndHealth, SndArmor, SndScore, SndSpawn;
unsigned SndWeapon[6];
unsigned SndDeath[4];
unsigned SndPain[4];
unsigned Sources[25];
void (*SoundPlayHook)(unsigned buffer, int source) = nullptr;

namespace {

ALCdevice* SoundDevice = nullptr;
ALCcontext* SoundContext = nullptr;
// True only between a SoundInit that got a device and context and the SoundShutdown.
// Without it no AL call is made at all, so a machine without sound plays silently.
bool SoundReady = false;

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8;
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}

}  // namespace

TWaveData ReadWave(const std::string& hostPath) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) throw EInOutError("Cannot open file \"" + hostPath + "\"");
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw EInOutError("Cannot read file \"" + hostPath + "\"");

  TWaveData wave;
  // The header fields read below end at byte 36.
  if (bytes.size() < 36) return wave;
  const uint32_t channels = Le16(bytes, 22);
  const uint32_t bits = Le16(bytes, 34);
  int format = 0;
  if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
  if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
  if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
  if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
  if (format == 0) return wave;

  // 64-bit positions, so that a huge length field cannot wrap around into the file.
  const uint64_t size = bytes.size();
  uint64_t pos = 20 + static_cast<uint64_t>(Le32(bytes, 16));
  while (pos + 8 <= size) {
    const uint64_t length = Le32(bytes, pos + 4);
    const uint64_t contents = pos + 8;
    if (contents + length > size) return wave;  // the chunk runs past the end of the file
    if (bytes[pos] == 'd' && bytes[pos + 1] == 'a' && bytes[pos + 2] == 't' &&
        bytes[pos + 3] == 'a') {
      wave.Format = format;
      wave.Rate = static_cast<int>(Le32(bytes, 24));
      wave.Samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(contents),
                          bytes.begin() + static_cast<std::ptrdiff_t>(contents + length));
      return wave;
    }
    pos = contents + length;
  }
  return wave;  // no "data" chunk
}

void SoundInit() {
  SoundDevice = alcOpenDevice(nullptr);
  if (SoundDevice) SoundContext = alcCreateContext(SoundDevice, nullptr);
  if (SoundDevice && !SoundContext) {
    alcCloseDevice(SoundDevice);
    SoundDevice = nullptr;
  }
  if (SoundContext) {
    alcMakeContextCurrent(SoundContext);
    SoundReady = true;
    for (int k = 0; k <= 24; ++k) {
      ALuint source = 0;
      alGenSources(1, &source);
      Sources[k] = source;
      alSourcef(Sources[k], AL_GAIN, Volume);
    }
    SoundUpdate();
  }

  // Loaded (and missing files reported) even without a device, so that the log tells the
  // same story on every machine; the buffers then all stay 0.
  SndAmmo = SoundLoad("snd_ammo");
  SndChat = SoundLoad("snd_chat");
  SndHealth = SoundLoad("snd_health");
  SndArmor = SoundLoad("snd_armor");
  SndScore = SoundLoad("snd_score");
  SndSpawn = SoundLoad("snd_spawn");
  for (int w = 1; w <= 5; ++w) SndWeapon[w] = SoundLoad("snd_g" + std::to_string(w));
  for (int t = 0; t <= 3; ++t) {
    SndDeath[t] = SoundLoad("snd_skinD" + std::to_string(t));
    SndPain[t] = SoundLoad("snd_skinP" + std::to_string(t));
  }
}

unsigned SoundLoad(const std::string& name) {
  const std::string path = "sounds\\" + name + ".wav";
  if (!FileExists(path)) {
    WriteLogLine(path + " not found!");
    return 0;
  }
  const TWaveData wave = ReadWave(HostPath(path));
  if (wave.Format == 0) {
    // Nothing of such a file goes to OpenAL: its buffer stays 0 and plays as silence.
    WriteLogLine(path + " not a usable sound!");
    return 0;
  }
  if (!SoundReady) return 0;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, wave.Format, wave.Samples.data(), static_cast<ALsizei>(wave.Samples.size()),
               wave.Rate);
  return buffer;
}

void SoundUpdate() {
  if (!SoundReady) return;
  for (int i = 0; i <= 24; ++i) {
    ALfloat position[3] = {0, 0, 0};
    if (i == 0 || i == ViewIndex) {
      position[0] = CamX;
      position[1] = CamY;
    } else {
      position[0] = Clients[i].FX;
      position[1] = Clients[i].FY;
    }
    alSourcefv(Sources[i], AL_POSITION, position);
    alSourcef(Sources[i], AL_GAIN, Volume);
  }
  const ALfloat listener[3] = {CamX, CamY, 0};
  alListenerfv(AL_POSITION, listener);
  // Looking along the view direction with "up" into the floor: with the map's Y axis
  // pointing down the screen this puts OpenAL's right where the screen's right is.
  const ALfloat orientation[6] = {DirX, DirY, 0, 0, 0, -1};
  alListenerfv(AL_ORIENTATION, orientation);
}

void SoundPlay(unsigned buffer, int source) {
  if (SoundPlayHook) SoundPlayHook(buffer, source);
  if (!SoundReady) return;
  alSourceStop(Sources[source]);
  alSourcei(Sources[source], AL_BUFFER, static_cast<ALint>(buffer));
  alSourcePlay(Sources[source]);
}

void SoundShutdown() {
  if (!SoundReady) return;
  SoundReady = false;
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(SoundContext);
  alcCloseDevice(SoundDevice);
  SoundContext = nullptr;
  SoundDevice = nullptr;
}
