// The wall textures' families, for the A..Z table in walls.cpp. Each texture is N by N;
// every base pattern is computed modulo N so the edges meet their neighbours without a
// seam, and painted details stay clear of the borders.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "canvas.h"

constexpr int N = 64;

// A texture whose texel (x, y) is colourAt(x, y), made row by row from the top left (the
// order matters to a colourAt that draws from a random source).
template <typename ColourAt>
QImage EveryTexel(ColourAt colourAt) {
  QImage img(N, N, QImage::Format_RGB32);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) img.setPixel(x, y, ToQRgb(colourAt(x, y)));
  return img;
}

// Every texel of img made again from its own colour: recolour(x, y, colour), in the same
// order.
template <typename Recolour>
void RecolourTexels(QImage& img, Recolour recolour) {
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      img.setPixel(x, y, ToQRgb(recolour(x, y, FromQRgb(img.pixel(x, y)))));
}

// How a masonry wall looks, beside the courses its stones are laid in.
struct TMasonry {
  TRgbF Base, Mortar;
  float Variation;  // how much stones differ in brightness
  float Tint;       // how much they differ in hue
  float Grain;      // surface noise
  int MortarWidth;
  float Bevel;
  uint32_t Seed;
};

// walls_stone.cpp. Masonry lays courses of the given heights, each of stones minW..maxW
// wide with their joints from m.Seed; Vignette, Moss and Cracks weather a finished wall.
QImage Masonry(const std::vector<int>& heights, int minW, int maxW, const TMasonry& m);
QImage GreyStone(uint32_t seed);
QImage BlueStone(uint32_t seed);
QImage Brick(TRgbF base, TRgbF mortar, uint32_t seed);
void Vignette(QImage& img, float amount, uint32_t seed);
void Moss(QImage& img, float amount, uint32_t seed);
void Cracks(QImage& img, int count, uint32_t seed);
QImage CaveRock();
QImage Marble();
QImage GreenTiles();

// walls_wood.cpp. Wood is planks `plank` pixels wide.
QImage Wood(TRgbF base, int plank, uint32_t seed);
QImage Wallpaper();
QImage Logs();
QImage TimberFrame();
QImage Bookshelf();

// walls_metal.cpp. Rivet paints one rivet head centred on (x, y).
void Rivet(QPainter& p, float x, float y, TRgbF base);
QImage RivetedMetal();
QImage Vent();
QImage HazardSteel();
QImage LiftDoor();

// walls_features.cpp. Banner and Plaque paint over the stone wall they are given.
QImage Door();
QImage Banner(TRgbF cloth, TRgbF trim, QImage stone);
QImage Picture();
QImage BarredWindow();
QImage Plaque(QImage stone);
QImage Torch();
