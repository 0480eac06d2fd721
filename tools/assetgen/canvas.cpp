/*
 * Supplies repeatable noise, colour arithmetic and the conversion of painted pictures into opaque
 * colour-keyed ones. Colours stay unclamped floats while they are scaled and mixed, and are
 * rounded and limited only on becoming a QRgb or QColor. Art to be keyed starts transparent, is
 * painted, and then has its alpha turned into key or solid pixels; the dithered route first forces
 * alpha to 0 or 255 and then reuses the plain one. Pixel (0, 0) carries the key, so it must stay
 * unpainted. A painted corner or a failed write ends the process with status 1.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Shifts and XORs can never leave zero, so a zero state is replaced by a non-zero constant first.
// The result is also the next state, so equal seeds replay equal sequences.
uint32_t RngNext(TRng& rng) {
  // xorshift32: tiny, fast and the same on every build.
  uint32_t x = rng.State ? rng.State : 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng.State = x;
  return x;
}

float RngFloat(TRng& rng) {
  // Only the top 24 bits are used because a float holds them exactly: the largest result is
  // 16777215/16777216, whereas all 32 bits could round up to 1.
  return (RngNext(rng) >> 8) * (1.0f / 16777216.0f);
}

float RngRange(TRng& rng, float lo, float hi) {
  return lo + (hi - lo) * RngFloat(rng);
}

float Hash01(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x27D4EB2Du;
  // The unsigned casts make negative coordinates and overflow wrap predictably. x is mixed before
  // y enters, so swapping the two does not simply give the same hash.
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h = (h ^ (h >> 13)) * 0x297A2D39u;
  h ^= h >> 16;
  return (h >> 8) * (1.0f / 16777216.0f);
}

// Eases 0..1 with zero slope at both ends, which keeps creases from showing along the lattice
// lines.
static float Smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

float TileNoise(float x, float y, int period, uint32_t seed) {
  // floor, unlike a plain cast, keeps the fraction in 0..1 for negative input: -0.25 gives cell -1
  // and fraction 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = Smooth(x - fx), ty = Smooth(y - fy);
  auto at = [&](int px, int py) {
    // The second modulo repairs negative remainders: with period 4, -1 becomes 3. The period must
    // be above zero.
    px = ((px % period) + period) % period;
    py = ((py % period) + period) % period;
    return Hash01(px, py, seed);
  };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float TileFractal(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * TileNoise(x, y, period, seed + 101u * o);
    norm += amp;
    x *= 2;
    y *= 2;
    // The period doubles along with the coordinates, so each finer octave still closes on the same
    // tile edge.
    period *= 2;
    amp *= 0.5f;
  }
  // Dividing by the summed weights keeps the range independent of the octave count; three octaves
  // sum to 0.875. At least one octave is needed, or this is 0/0.
  return sum / norm;
}

TRgbF Rgb(int r, int g, int b) {
  return {float(r), float(g), float(b)};
}
TRgbF Scale(TRgbF c, float f) {
  return {c.R * f, c.G * f, c.B * f};
}
TRgbF Mix(TRgbF a, TRgbF b, float t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

static int Clamp255(float v) {
  return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

QRgb ToQRgb(TRgbF c) {
  return qRgb(Clamp255(c.R), Clamp255(c.G), Clamp255(c.B));
}
TRgbF FromQRgb(QRgb c) {
  return Rgb(qRed(c), qGreen(c), qBlue(c));
}
QColor ToColor(TRgbF c) {
  return QColor(Clamp255(c.R), Clamp255(c.G), Clamp255(c.B));
}

QImage NewArt(int w, int h) {
  QImage art(w, h, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so the fill is required before painting.
  art.fill(Qt::transparent);
  return art;
}

QImage KeyOut(const QImage& art, QRgb key) {
  QImage src = art.convertToFormat(QImage::Format_ARGB32);
  if (qAlpha(src.pixel(0, 0)) >= 128) {
    // The client takes pixel (0, 0) as the see-through colour: a drawing there would turn
    // every pixel of its colour invisible.
    std::fprintf(stderr, "assetgen: a keyed picture is drawn at (0, 0)\n");
    std::exit(1);
  }
  QImage out(src.width(), src.height(), QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      QRgb p = src.pixel(x, y);
      if (qAlpha(p) < 128) {
        out.setPixel(x, y, key);
        continue;
      }
      QRgb c = qRgb(qRed(p), qGreen(p), qBlue(p));
      // Flipping the lowest bit of each channel moves an exact match off the key: cyan 00FFFF
      // becomes 01FEFE.
      if ((c & 0xFFFFFF) == (key & 0xFFFFFF)) c = qRgb(qRed(c) ^ 1, qGreen(c) ^ 1, qBlue(c) ^ 1);
      out.setPixel(x, y, c);
    }
  }
  return out;
}

bool HasKeyAt00(const QImage& img, QRgb key) {
  return (img.pixel(0, 0) & 0xFFFFFF) == (key & 0xFFFFFF);
}

void SaveBmp(const QImage& img, const QString& path) {
  if (!img.convertToFormat(QImage::Format_RGB32).save(path, "BMP")) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

void SavePng(const QImage& img, const QString& path) {
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
}

QImage NoWhite(const QImage& img) {
  QImage out = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      if ((out.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) out.setPixel(x, y, qRgb(250, 250, 244));
  return out;
}

QPainterPath Poly(std::initializer_list<QPointF> pts) {
  QPainterPath path;
  bool first = true;
  for (QPointF q : pts) {
    if (first)
      path.moveTo(q);
    else
      path.lineTo(q);
    first = false;
  }
  path.closeSubpath();
  return path;
}

void Fill(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
}

void Outline(QPainter& p, const QColor& c, float w) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

// The brightest stop lies 30 percent across, so 2 to 22 peaks at x = 8. The coordinates are the
// painter's, not relative to the shape, so callers pass the shape's own left and right edges.
QLinearGradient Cylinder(float x0, float x1, TRgbF c) {
  QLinearGradient g(x0, 0, x1, 0);
  g.setColorAt(0, ToColor(Scale(c, 0.55f)));
  g.setColorAt(0.3, ToColor(Scale(c, 1.2f)));
  g.setColorAt(0.45, ToColor(Scale(c, 1.05f)));
  g.setColorAt(1, ToColor(Scale(c, 0.4f)));
  return g;
}

// Each cell of the 4x4 matrix sets its own alpha threshold. Alpha 255 gives 4080, above the
// highest threshold of 3953, so solid pixels all survive; alpha 128 gives 2048 and passes in 8 of
// the 16 cells. KeyOut then sees only 0 or 255.
QImage KeyOutDither(const QImage& art, QRgb key) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  QImage src = art.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      QRgb p = src.pixel(x, y);
      int a = qAlpha(p);
      if (a == 0) continue;
      // Un-premultiplied colour at full strength where the dither keeps the pixel.
      bool keep = a * 16 > (bayer[y % 4][x % 4] * 255 + 128);
      src.setPixel(x, y, keep ? qRgba(qRed(p), qGreen(p), qBlue(p), 255) : qRgba(0, 0, 0, 0));
    }
  return KeyOut(src, key);
}

QImage KeyedToAlpha(const QImage& keyed, int scale) {
  QImage src = keyed.convertToFormat(QImage::Format_RGB32);
  // The key is read from the corner, so the input must already be keyed; every pixel of that exact
  // colour turns transparent. The scale must be at least 1, and at 3 the output columns 0 to 2 all
  // read source column 0.
  QRgb key = src.pixel(0, 0);
  QImage out(src.width() * scale, src.height() * scale, QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      QRgb p = src.pixel(x / scale, y / scale);
      out.setPixel(x, y, p == key ? qRgba(0, 0, 0, 0) : (p | 0xFF000000));
    }
  return out;
}
