// Small drawing kit shared by every picture the generator makes: a seeded random
// source, tileable noise, colour arithmetic and the colour-key conversion.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdint>
#include <initializer_list>

struct TRng {
  uint32_t State;
};
uint32_t RngNext(TRng& rng);
float RngFloat(TRng& rng);  // 0 <= value < 1
float RngRange(TRng& rng, float lo, float hi);

// Integer hash of a lattice point, 0 <= value < 1.
float Hash01(int x, int y, uint32_t seed);
// Value noise that repeats every `period` lattice cells in x and y.
float TileNoise(float x, float y, int period, uint32_t seed);
// Octaves of TileNoise; x and y run over 0..period of the first octave. Result about 0..1.
float TileFractal(float x, float y, int period, int octaves, uint32_t seed);

struct TRgbF {
  float R, G, B;
};
TRgbF Rgb(int r, int g, int b);
TRgbF Scale(TRgbF c, float f);
TRgbF Mix(TRgbF a, TRgbF b, float t);
QRgb ToQRgb(TRgbF c);
TRgbF FromQRgb(QRgb c);  // its red, green and blue; alpha is dropped
QColor ToColor(TRgbF c);

// A muzzle flash around c: a star of `spikes` tips, each tipScale(i) * r long (inner
// corners at 0.4 r), flattened vertically by squash, filled white-hot to orange.
template <typename TipScale>
void StarFlash(QPainter& p, QPointF c, float r, int spikes, float squash, TipScale tipScale);

// A transparent picture to draw on with antialiasing.
QImage NewArt(int w, int h);
// A w x h picture that draw(painter) has drawn on NewArt's ground with antialiasing; and
// the same keyed out onto key by KeyOut, or for an effect that fades, by KeyOutDither.
template <typename Draw>
QImage DrawArt(int w, int h, Draw draw);
template <typename Draw>
QImage KeyedArt(int w, int h, QRgb key, Draw draw);
template <typename Draw>
QImage DitheredArt(int w, int h, QRgb key, Draw draw);

// Alpha below one half becomes the key colour, everything else becomes opaque; a drawn
// pixel that happens to equal the key is nudged by one step so it stays visible.
QImage KeyOut(const QImage& art, QRgb key);
// The same picture as an opaque image whose (0, 0) is the key again; used for checks.
bool HasKeyAt00(const QImage& img, QRgb key);

void SaveBmp(const QImage& img, const QString& path);
void SavePng(const QImage& img, const QString& path);

// Keeps a colour away from pure white: the overlay treats white as see-through.
QImage NoWhite(const QImage& img);

constexpr QRgb KeyCyan = 0xFF00FFFF;
constexpr QRgb KeyMagenta = 0xFFFF00FF;

// The closed polygon through pts, in order.
QPainterPath Poly(std::initializer_list<QPointF> pts);

// Solid fills without an outline, and outlines without a fill, in round strokes of width w.
void Fill(QPainter& p, const QColor& c);
void Outline(QPainter& p, const QColor& c, float w);

// Left-lit shading across a round thing from x0 to x1.
QLinearGradient Cylinder(float x0, float x1, TRgbF c);
// Like KeyOut, but partly transparent pixels are kept or dropped in an ordered dither, so
// a fading effect thins out instead of blending.
QImage KeyOutDither(const QImage& art, QRgb key);
// Nearest-neighbour enlargement with the key colour made transparent, for web pages.
QImage KeyedToAlpha(const QImage& keyed, int scale);

#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

template <typename TipScale>
void StarFlash(QPainter& p, QPointF c, float r, int spikes, float squash, TipScale tipScale) {
  QPainterPath star;
  for (int i = 0; i < 2 * spikes; ++i) {
    const float a = i * 3.14159265f / spikes;
    const float d = (i % 2 == 0) ? r * tipScale(i / 2) : r * 0.4f;
    const QPointF q = c + QPointF(std::cos(a) * d, std::sin(a) * d * squash);
    if (i == 0)
      star.moveTo(q);
    else
      star.lineTo(q);
  }
  star.closeSubpath();
  QRadialGradient g(c, r);
  g.setColorAt(0, QColor(255, 250, 205));
  g.setColorAt(0.35, QColor(255, 215, 85));
  g.setColorAt(0.8, QColor(245, 120, 25));
  g.setColorAt(1, QColor(225, 85, 20));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(star);
}

template <typename Draw>
QImage DrawArt(int w, int h, Draw draw) {
  QImage art = NewArt(w, h);
  QPainter p(&art);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  return art;
}

template <typename Draw>
QImage KeyedArt(int w, int h, QRgb key, Draw draw) {
  return KeyOut(DrawArt(w, h, draw), key);
}

template <typename Draw>
QImage DitheredArt(int w, int h, QRgb key, Draw draw) {
  return KeyOutDither(DrawArt(w, h, draw), key);
}
