#include "audio/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
const char* const NoSoundDeviceLine = "No sound device found: the game plays without sound.";

namespace {

ALCdevice* SoundDevice = nullptr;
ALCcontext* SoundContext = nullptr;
// True only between a SoundInit that got a device and context and the SoundShutdown.
// Without it no AL call is made at all, so a machine without sound plays silently.
bool SoundReady = false;

// The ALSA library's error handler, while the user has not asked for the log.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft, and the ALSA library that it opens, write every failed attempt to find a
// device to standard error: a screenful on each start of a machine without sound. Both stay
// quiet unless the user asks OpenAL Soft for its log through its own setting.
void QuietBackendLogging() {
  if (std::getenv("ALSOFT_LOGLEVEL")) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // Looked up at run time: the game does not link the ALSA library, OpenAL Soft loads it
  // when it tries that back end, and this handle keeps the handler in place until then.
  static void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using THandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using TSetHandler = int (*)(THandler);
  if (auto set = reinterpret_cast<TSetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(SilentAlsaError);
}

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8;
}
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | Le16(b, at + 2) << 16;
}

}  // namespace

TWaveData ReadWave(const std::string& hostPath) {
  TWaveData wave;
  // A folder, a pipe or a device of that name holds no sound (and a pipe would never end).
  if (FileExists(hostPath) && !IsRegularFile(hostPath)) return wave;
  std::FILE* f = OpenRegularFile(hostPath, "rb");
  if (!f) throw EInOutError("Cannot open file \"" + hostPath + "\"");
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) throw EInOutError("Cannot read file \"" + hostPath + "\"");

  // The header fields read below end at byte 36.
  if (bytes.size() < 36) return wave;
  const auto tagIs = [&](size_t at, const char* tag) {
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
  };
  if (!tagIs(0, "RIFF") || !tagIs(8, "WAVE")) return wave;
  if (Le16(bytes, 20) != 1) return wave;  // 1 is uncompressed PCM; anything else is coded
  const uint32_t rate = Le32(bytes, 24);
  if (rate < 1 || rate > 192000) return wave;
  const uint32_t channels = Le16(bytes, 22);
  const uint32_t bits = Le16(bytes, 34);
  int format = 0;
  if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
  if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
  if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
  if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
  if (format == 0) return wave;

  // Every chunk of odd length is followed by a pad byte that its length does not count.
  const auto padded = [](uint64_t length) { return length + (length & 1); };
  // 64-bit positions, so that a huge length field cannot wrap around into the file.
  const uint64_t size = bytes.size();
  uint64_t pos = 20 + padded(Le32(bytes, 16));
  while (pos + 8 <= size) {
    const uint64_t length = Le32(bytes, pos + 4);
    const uint64_t contents = pos + 8;
    if (contents + length > size) return wave;  // the chunk runs past the end of the file
    if (tagIs(pos, "data")) {
      wave.Format = format;
      wave.Rate = static_cast<int>(rate);
      wave.Samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(contents),
                          bytes.begin() + static_cast<std::ptrdiff_t>(contents + length));
      return wave;
    }
    pos = contents + padded(length);
  }
  return wave;  // no "data" chunk
}

void SoundInit() {
  QuietBackendLogging();
  SoundDevice = alcOpenDevice(nullptr);
  // No source feeds an effect, so the auxiliary sends that OpenAL Soft gives each of its 256
  // voices by default only take memory (about 750 KiB together): none are asked for, and
  // the mix sounds the same. An OpenAL without the effects extension gets the defaults.
  const ALCint noSends[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
  if (SoundDevice) SoundContext = alcCreateContext(SoundDevice, noSends);
  if (SoundDevice && !SoundContext) SoundContext = alcCreateContext(SoundDevice, nullptr);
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
  } else {
    WriteLogLine(NoSoundDeviceLine);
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
