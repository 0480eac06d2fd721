// The 19 sounds, synthesised: shots from shaped noise and thumps, voices by additive
// formant synthesis, chimes from decaying partials. 16-bit mono PCM at 22050 Hz in a plain
// 44-byte RIFF header.
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assetgen.h"
#include "canvas.h"

namespace {

constexpr int kRate = 22050;
constexpr float kPi = 3.14159265f;
using TWave = std::vector<float>;

TWave Silence(float seconds) {
  return TWave(static_cast<size_t>(seconds * kRate), 0.0f);
}
float TimeOf(size_t i) {
  return float(i) / kRate;
}

// Mixes into the target and grows it when the part runs past its end; it never shortens it.
// ArmorClank depends on this: its tone starts at 0.12 s and lasts 0.4 s, so its 0.5 s buffer ends
// up 0.52 s long.
void AddAt(TWave& into, const TWave& part, float at, float gain = 1) {
  size_t start = static_cast<size_t>(at * kRate);
  if (into.size() < start + part.size()) into.resize(start + part.size(), 0.0f);
  for (size_t i = 0; i < part.size(); ++i) into[start + i] += part[i] * gain;
}

// Two-pole filters after the usual cookbook formulas.
struct TBiquad {
  // The coefficients are already divided by a0. X1 and X2 hold the last two inputs, Y1 and Y2 the
  // last two outputs; the brace lists below set only the first five fields, so a new filter starts
  // from silence.
  float B0, B1, B2, A1, A2, X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  float Step(float x) {
    float y = B0 * x + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
    X2 = X1;
    X1 = x;
    Y2 = Y1;
    Y1 = y;
    return y;
  }
};

// The gain is 1 at `freq` whatever `q` is; a larger `q` only narrows the band. In all three
// designs `freq` has to stay under half of kRate, 11025 Hz.
TBiquad BandPass(float freq, float q) {
  float w = 2 * kPi * freq / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  return {alpha / a0, 0, -alpha / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0};
}

TBiquad LowPass(float freq, float q = 0.707f) {
  float w = 2 * kPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
  return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

TBiquad HighPass(float freq, float q = 0.707f) {
  float w = 2 * kPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// Gives a running filter new coefficients but keeps its state, for sweeps.
void Retune(TBiquad& f, const TBiquad& fresh) {
  // X1 to Y2 stay untouched: assigning the whole struct would zero them and put a click at each
  // retune.
  f.B0 = fresh.B0;
  f.B1 = fresh.B1;
  f.B2 = fresh.B2;
  f.A1 = fresh.A1;
  f.A2 = fresh.A2;
}

float Noise(TRng& rng) {
  return RngFloat(rng) * 2 - 1;
}

// Filtered noise with an exponential decay: the body of every shot.
TWave NoiseBurst(float seconds, float decay, TBiquad filter, uint32_t seed) {
  TWave w = Silence(seconds);
  TRng rng{seed};
  // `decay` is a time constant: after that many seconds the envelope is down to 37%. The filter
  // comes in by value, so a burst starts with its own memory, and the same seed gives the same
  // noise.
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = filter.Step(Noise(rng)) * std::exp(-TimeOf(i) / decay);
  return w;
}

// A falling sine: the low thump of a shot or a clank.
TWave Thump(float seconds, float from, float to, float decay) {
  TWave w = Silence(seconds);
  float phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    float t = TimeOf(i), f = to + (from - to) * std::exp(-t / (decay * 0.7f));
    // The frequency changes from sample to sample, so the phase is summed up; sin(2 * pi * f * t)
    // with a moving f would give the wrong pitch.
    phase += 2 * kPi * f / kRate;
    w[i] = std::sin(phase) * std::exp(-t / decay);
  }
  return w;
}

// Inharmonic partials ringing down: metal.
TWave Ring(float seconds, std::initializer_list<float> partials, float decay) {
  TWave w = Silence(seconds);
  int k = 0;
  for (float f : partials) {
    // Higher partials are weaker and die sooner. With a decay of 0.15 s the first three get levels
    // 1, 1/2, 1/3 and decays of about 0.15, 0.107 and 0.083 s.
    float amp = 1.0f / (1 + k), d = decay / (1 + 0.4f * k);
    for (size_t i = 0; i < w.size(); ++i)
      w[i] += amp * std::sin(2 * kPi * f * TimeOf(i)) * std::exp(-TimeOf(i) / d);
    ++k;
  }
  return w;
}

// Four layers that all start at time 0. `body` and `tail` are decay times, each followed by its
// low-pass cutoff; the thump starts at 1.8 times `thumpHz` and settles on it. The noise layers
// take seed, seed + 1 and seed + 2, so base seeds less than 3 apart would share noise.
TWave Shot(float seconds, float body, float bodyCut, float thumpHz, float thumpDecay, float tail,
           float tailCut, uint32_t seed) {
  TWave w = Silence(seconds);
  AddAt(w, NoiseBurst(0.004f, 0.002f, HighPass(3000), seed), 0, 1.2f);  // the crack
  AddAt(w, NoiseBurst(seconds, body, LowPass(bodyCut), seed + 1), 0, 1.0f);
  AddAt(w, Thump(seconds, thumpHz * 1.8f, thumpHz, thumpDecay), 0, 0.9f);
  AddAt(w, NoiseBurst(seconds, tail, LowPass(tailCut), seed + 2), 0, 0.35f);
  return w;
}

TWave Swish() {
  TWave w = Silence(0.3f);
  TRng rng{7001};
  TBiquad f = BandPass(800, 2.5f);
  for (size_t i = 0; i < w.size(); ++i) {
    float t = TimeOf(i) / 0.3f;
    float freq = 700 + 3000 * std::sin(kPi * std::min(t * 1.2f, 1.0f));
    // Retuning costs a sine and a cosine, so it happens every 32 samples, about 1.5 ms. Sample 0
    // counts too, so the 800 Hz start value is replaced before use.
    if (i % 32 == 0) Retune(f, BandPass(freq, 2.5f));
    float env = std::pow(std::sin(kPi * t), 2.0f);
    w[i] = f.Step(Noise(rng)) * env;
  }
  return w;
}

// ---- voices ---------------------------------------------------------------------------

struct TVowel {
  float F1, F2, F3;
};
constexpr TVowel kAh{730, 1090, 2440}, kOh{570, 840, 2410}, kUh{640, 1190, 2390},
    kAe{660, 1720, 2410};

struct TVoice {
  float Pitch;   // mean fundamental, Hz
  float Tract;   // formant scale: smaller is a bigger, darker voice
  float Rough;   // growl: jitter and a throat rattle
  float Breath;  // aspiration noise
};

// The index becomes the number in the snd_skinD and snd_skinP file names, so reordering the rows
// swaps the voices between files.
const TVoice kVoices[4] = {
    {118, 1.0f, 0.15f, 0.10f},  // a dry, middle voice
    {72, 0.84f, 0.9f, 0.22f},   // a growl
    {138, 1.05f, 0.2f, 0.12f},  // a younger voice
    {168, 1.12f, 0.1f, 0.08f},  // a high, sharp voice
};

// Sums three resonance peaks, each at full gain on its centre and at half gain one width away. For
// kAh with tract 1, 820 Hz is one width above F1: 0.5 + 0.10 + 0.003, about 0.6.
float FormantGain(float f, const TVowel& v, float tract) {
  const float centre[3] = {v.F1 * tract, v.F2 * tract, v.F3 * tract};
  const float width[3] = {90, 120, 170}, gain[3] = {1.0f, 0.6f, 0.3f};
  float g = 0;
  for (int i = 0; i < 3; ++i) {
    float x = (f - centre[i]) / (width[i] * tract);
    g += gain[i] / (1 + x * x);
  }
  return g;
}

// One cry: pitch and vowel glide over the length; amplitude follows `env`.
template <typename Pitch, typename Env>
TWave Cry(float seconds, const TVoice& voice, TVowel from, TVowel to, Pitch pitch, Env env,
          uint32_t seed) {
  // `pitch` and `env` are called with t running from 0 to 1 over the cry, not with seconds.
  // `pitch` returns a multiple of the voice's mean and must stay positive, since f0 is a divisor
  // below.
  TWave w = Silence(seconds);
  TRng rng{seed};
  std::vector<float> phase(80, 0.0f);
  float jitter = 0;
  TBiquad breath = BandPass(1800 * voice.Tract, 0.8f);
  for (size_t i = 0; i < w.size(); ++i) {
    float t = TimeOf(i) / seconds;
    // A leaky random walk that forgets half a percent per sample, so the pitch wanders slowly.
    // Rough 0.9 makes the steps 4.6 times the base size, Rough 0.1 only 1.4 times.
    jitter = jitter * 0.995f + Noise(rng) * 0.004f * (1 + 4 * voice.Rough);
    float f0 =
        voice.Pitch * pitch(t) * (1 + jitter) * (1 + 0.02f * std::sin(TimeOf(i) * 2 * kPi * 5.5f));
    TVowel v{from.F1 + (to.F1 - from.F1) * t, from.F2 + (to.F2 - from.F2) * t,
             from.F3 + (to.F3 - from.F3) * t};
    float s = 0;
    // Nothing above 4500 Hz is generated, well under half the sample rate. At 150 Hz that is 30
    // harmonics; the cap, which is also the size of `phase`, applies below about 56 Hz.
    int harmonics = std::min(80, static_cast<int>(4500 / f0));
    for (int k = 1; k <= harmonics; ++k) {
      phase[k - 1] += 2 * kPi * f0 * k / kRate;
      if (phase[k - 1] > 2 * kPi) phase[k - 1] -= 2 * kPi;
      s += std::sin(phase[k - 1]) * FormantGain(f0 * k, v, voice.Tract) / std::sqrt(float(k));
    }
    // A throat rattle: the voice chopped at about 30 Hz.
    float rattle = 1 - voice.Rough * 0.6f * (0.5f + 0.5f * std::sin(TimeOf(i) * 2 * kPi * 31));
    // Only the voiced part is chopped; the breath runs on steadily. At Rough 0.9 the rattle dips
    // to 1 - 0.54 = 0.46.
    s = s * rattle + breath.Step(Noise(rng)) * voice.Breath * 6;
    w[i] = s * env(t);
  }
  return w;
}

// The pitch rises from 1.25 to 1.49 times the mean by t = 0.12, where both branches meet, then
// sinks to 0.83. The level holds until t = 0.55 and ends at about 4%.
TWave Death(const TVoice& voice, uint32_t seed) {
  return Cry(
      0.95f, voice, kAh, kOh,
      [](float t) { return t < 0.12f ? 1.25f + t * 2.0f : 1.49f - 0.75f * (t - 0.12f); },
      [](float t) {
        return std::min(1.0f, t * 18) * (t < 0.55f ? 1.0f : std::exp(-(t - 0.55f) * 7));
      },
      seed);
}

TWave Pain(const TVoice& voice, uint32_t seed) {
  return Cry(
      0.3f, voice, kAe, kUh, [](float t) { return 1.35f - 0.45f * t; },
      [](float t) { return std::min(1.0f, t * 25) * std::exp(-t * 3.5f); }, seed);
}

// ---- signals of the game ----------------------------------------------------------------

TWave Tone(float seconds, float freq, float decay, std::initializer_list<float> harmonics) {
  TWave w = Silence(seconds);
  for (size_t i = 0; i < w.size(); ++i) {
    float t = TimeOf(i), s = 0;
    int k = 1;
    for (float a : harmonics) s += a * std::sin(2 * kPi * freq * k++ * t);
    // The 2.5 ms ramp at the start avoids a click when the decay begins at full level.
    w[i] = s * std::min(1.0f, t * 400) * std::exp(-t / decay);
  }
  return w;
}

TWave AmmoClicks() {
  TWave w = Silence(0.24f);
  for (float at : {0.0f, 0.1f}) {
    AddAt(w, NoiseBurst(0.03f, 0.006f, BandPass(3200, 3), 7101u + int(at * 100)), at, 1.0f);
    AddAt(w, Ring(0.08f, {2250, 3400, 5200}, 0.02f), at, 0.4f);
  }
  AddAt(w, Thump(0.1f, 300, 180, 0.03f), 0.1f, 0.3f);
  return w;
}

TWave HealthChime() {
  TWave w = Silence(0.5f);
  AddAt(w, Tone(0.3f, 659.3f, 0.12f, {1, 0.4f, 0.15f}), 0);
  AddAt(w, Tone(0.4f, 880.0f, 0.16f, {1, 0.4f, 0.15f}), 0.1f);
  return w;
}

TWave ArmorClank() {
  TWave w = Silence(0.5f);
  AddAt(w, NoiseBurst(0.05f, 0.01f, BandPass(2000, 1), 7201), 0, 0.8f);
  AddAt(w, Ring(0.45f, {420, 1130, 1870, 2960}, 0.15f), 0, 0.7f);
  AddAt(w, Tone(0.4f, 1318.5f, 0.12f, {0.5f, 0.2f}), 0.12f, 0.4f);
  return w;
}

// Brass-like: a sawtooth through a filter that opens with each note.
TWave Brass(float seconds, float freq) {
  TWave w = Silence(seconds);
  float phase = 0;
  TBiquad f = LowPass(500);
  for (size_t i = 0; i < w.size(); ++i) {
    float t = TimeOf(i);
    float vib = 1 + (t > 0.2f ? 0.006f * std::sin(2 * kPi * 5.5f * t) : 0);
    phase += freq * vib / kRate;
    phase -= std::floor(phase);
    float saw = 2 * phase - 1;
    // The cutoff opens from 1.5 to 6.5 times the note within 1/12 s, for 523 Hz from 785 to about
    // 3400 Hz. The 9000 Hz limit keeps LowPass under half the sample rate.
    if (i % 32 == 0)
      Retune(f, LowPass(std::min(9000.0f, freq * (1.5f + 5 * std::min(1.0f, t * 12)))));
    float env = std::min(1.0f, t * 60) * (t > seconds - 0.06f ? (seconds - t) / 0.06f : 1.0f);
    w[i] = f.Step(saw) * env;
  }
  return w;
}

TWave Fanfare() {
  TWave w = Silence(1.2f);
  const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
  const float at[4] = {0.0f, 0.14f, 0.28f, 0.44f};
  for (int i = 0; i < 3; ++i) AddAt(w, Brass(0.13f, notes[i]), at[i], 0.8f);
  AddAt(w, Brass(0.7f, notes[3]), at[3], 0.8f);
  AddAt(w, Brass(0.7f, notes[1]), at[3], 0.45f);
  AddAt(w, Brass(0.7f, 392.0f), at[3], 0.45f);
  return w;
}

TWave SpawnWhoosh() {
  TWave w = Silence(0.7f);
  TRng rng{7301};
  TBiquad f = BandPass(300, 3);
  float phase = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    float t = TimeOf(i) / 0.7f;
    float freq = 300 + 2700 * t * t;
    if (i % 32 == 0) Retune(f, BandPass(freq, 3));
    phase += 2 * kPi * (220 + 660 * t) / kRate;
    float shimmer = 0.5f + 0.5f * std::sin(TimeOf(i) * 2 * kPi * 18);
    float env = std::sin(kPi * t) * std::min(1.0f, (1 - t) * 6);
    w[i] = (f.Step(Noise(rng)) * 1.6f + 0.35f * std::sin(phase) * shimmer) * env;
  }
  return w;
}

TWave ChatBlip() {
  TWave w = Silence(0.14f);
  AddAt(w, Tone(0.06f, 1318.5f, 0.025f, {1, 0.2f}), 0);
  AddAt(w, Tone(0.07f, 1760.0f, 0.025f, {1, 0.2f}), 0.06f);
  return w;
}

void SaveWave(TWave w, const QString& path) {
  // Fade the last few milliseconds and scale to a common loudness.
  size_t fade = std::min<size_t>(w.size(), kRate / 200);
  for (size_t i = 0; i < fade; ++i) w[w.size() - 1 - i] *= float(i) / fade;
  // Starts just above zero so that a silent wave is not divided by zero below.
  float peak = 1e-6f;
  for (float s : w) peak = std::max(peak, std::fabs(s));
  std::vector<char> bytes;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&](uint16_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
  };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  uint32_t dataSize = static_cast<uint32_t>(w.size() * 2);
  tag("RIFF");
  // This field counts what follows it: the 44-byte header less its first 8 bytes, plus the
  // samples.
  put32(36 + dataSize);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  tag("data");
  put32(dataSize);
  // The loudest sample lands on 27000 or -27000, about 82% of the 16-bit range. Going through
  // int16_t first keeps the two's complement bits of negative samples.
  for (float s : w)
    put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s / peak * 27000))));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    // A failed write ends the whole program with status 1. QFile does not create folders, so
    // `sounds` must exist beforehand.
    std::fprintf(stderr, "assetgen: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

}  // namespace

void MakeSounds(const QString& dir) {
  QString s = dir + "/sounds/";
  SaveWave(AmmoClicks(), s + "snd_ammo.wav");
  SaveWave(ChatBlip(), s + "snd_chat.wav");
  SaveWave(HealthChime(), s + "snd_health.wav");
  SaveWave(ArmorClank(), s + "snd_armor.wav");
  SaveWave(Fanfare(), s + "snd_score.wav");
  SaveWave(SpawnWhoosh(), s + "snd_spawn.wav");
  SaveWave(Swish(), s + "snd_g1.wav");
  SaveWave(Shot(0.4f, 0.035f, 2600, 95, 0.06f, 0.14f, 900, 7401), s + "snd_g2.wav");
  SaveWave(Shot(0.22f, 0.022f, 3200, 120, 0.04f, 0.07f, 1200, 7501), s + "snd_g3.wav");
  {
    TWave chain = Shot(0.14f, 0.016f, 4200, 140, 0.03f, 0.05f, 1500, 7601);
    AddAt(chain, Ring(0.1f, {1800, 2650, 3900}, 0.03f), 0, 0.25f);
    SaveWave(chain, s + "snd_g4.wav");
  }
  SaveWave(Shot(0.8f, 0.06f, 2000, 60, 0.15f, 0.3f, 600, 7701), s + "snd_g5.wav");
  for (int t = 0; t < 4; ++t) {
    SaveWave(Death(kVoices[t], 7801u + t), s + "snd_skinD" + QString::number(t) + ".wav");
    SaveWave(Pain(kVoices[t], 7901u + t), s + "snd_skinP" + QString::number(t) + ".wav");
  }
}
