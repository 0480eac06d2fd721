// The wooden walls: planks, wallpaper over a wainscot, logs, plaster in a timber frame and
// the bookshelf.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "walls.h"

// Computes planks, logs, timber and books from hashes and noise, texel by texel. Wood is the
// shared base: Wallpaper copies its lower rows for the wainscot and Bookshelf paints its books and
// boards over it, while Logs and TimberFrame work out their own grain. Seeds are combined with the
// plank or log number, so neighbours differ in grain.
QImage Wood(TRgbF base, int plank, uint32_t seed) {
  return EveryTexel([&](int x, int y) {
    int p = x / plank, lx = x % plank;
    int joint = static_cast<int>(Hash01(p, 1, seed) * N);
    // Distance below the plank's end joint, wrapped: with the joint at 50, row 3 is 17 below it.
    int ly = (y - joint + N) % N;
    float warp = TileFractal(x / 16.0f, y / 16.0f, 4, 3, seed + p) * 6;
    float grain = 0.5f + 0.5f * std::sin((x + warp) * 1.9f + p * 1.3f);
    float fine = TileNoise(x / 1.0f, y / 8.0f, 64, seed + 3);
    float v = 0.78f + 0.3f * Hash01(p, 2, seed);
    TRgbF c = Scale(base, v * (0.8f + 0.18f * grain + 0.12f * fine));
    if (lx == 0)
      c = Scale(base, 0.3f);
    else if (lx == 1)
      c = Scale(c, 1.2f);
    else if (lx == plank - 1)
      c = Scale(c, 0.7f);
    // Tested apart from the plank's sides, so the end joint runs across the full width of the
    // plank.
    if (ly == 0)
      c = Scale(base, 0.35f);
    else if (ly == 1)
      c = Scale(c, 1.15f);
    // A knot here and there.
    float kx = Hash01(p, 4, seed) * (plank - 4) + 2, ky = Hash01(p, 5, seed) * N;
    float dy = std::fabs(y - ky);
    // Measured the short way round, so a knot near the top edge carries on at the bottom: row 62
    // is 3 from a centre at 1, not 61.
    dy = std::min(dy, N - dy);
    float d = std::hypot((lx - kx) * 1.6f, dy);
    if (d < 2.2f) c = Scale(c, 0.55f + 0.15f * d);
    return c;
  });
}

QImage Wallpaper() {
  TRgbF wood = Rgb(110, 70, 40);
  QImage panel = Wood(wood, 16, 606);
  return EveryTexel([&](int x, int y) {
    TRgbF c;
    if (y >= 40) {
      c = FromQRgb(panel.pixel(x, y));
      if (y == 40 || y == 41) c = Rgb(70, 44, 24);
      if (y == 42) c = Rgb(170, 120, 70);
    } else {
      bool stripe = (x % 16) < 8;
      c = stripe ? Rgb(74, 108, 74) : Rgb(94, 130, 88);
      // Small diamonds in the light stripes.
      int lx = x % 16 - 12, ly = y % 12 - 6;
      // Column 12 is the middle of the light stripe, so the diamonds centre on rows 6, 18 and 30
      // and reach 2 texels each way.
      if (!stripe && std::abs(lx) + std::abs(ly) < 3) c = Rgb(170, 150, 80);
      c = Scale(c, 0.85f + 0.2f * TileFractal(x / 16.0f, y / 16.0f, 4, 3, 607));
    }
    return c;
  });
}

QImage Logs() {
  return EveryTexel([&](int x, int y) {
    int ly = y % 16, id = y / 16;
    // Half a sine wave over the log's 16 rows, near 0 at its edges and 1 in the middle, makes it
    // look round.
    float round = std::sin((ly + 0.5f) / 16.0f * 3.14159f);
    float grain = TileNoise(x / 8.0f, y / 1.0f, 8, 808 + id);
    TRgbF c = Scale(Rgb(124, 84, 48), 0.4f + 0.7f * round);
    c = Scale(c, 0.85f + 0.25f * grain);
    if (ly == 0) c = Rgb(30, 20, 12);
    return c;
  });
}

QImage TimberFrame() {
  return EveryTexel([&](int x, int y) {
    TRgbF c = Scale(Rgb(196, 186, 160), 0.88f + 0.18f * TileFractal(x / 8.0f, y / 8.0f, 8, 4, 909));
    // The post stands on the left alone; the next tile's post closes the right side.
    bool post = x < 6;
    bool beam = y >= 29 && y < 35;
    int dx = x - 6, dy = y - 35;
    // The brace leaves the corner under post and beam at 45 degrees, where dx equals dy, and is 7
    // texels wide along a row.
    bool brace = x >= 6 && y >= 35 && std::abs(dx - dy) < 4;
    if (post || beam || brace) {
      float g = TileNoise(x / 1.0f, y / 6.0f, 64, 910);
      c = Scale(Rgb(84, 54, 30), 0.8f + 0.3f * g);
      if (x == 5 || y == 34) c = Scale(c, 0.6f);
    }
    return c;
  });
}

QImage Bookshelf() {
  QImage img = Wood(Rgb(90, 56, 30), 64, 1101);
  TRng rng{1102};
  for (int shelf = 0; shelf < 4; ++shelf) {
    // Each shelf has 16 rows: two of shadow, eleven for books and three for the board.
    int top = shelf * 16 + 2, bottom = shelf * 16 + 13;
    int x = 0;
    while (x < N) {
      int w = 2 + static_cast<int>(RngRange(rng, 0, 3));
      // The cast gives 7 to 11, so the tallest book just reaches top.
      int h = static_cast<int>(RngRange(rng, 7, 11.9f));
      static const TRgbF kinds[] = {Rgb(130, 30, 30),  Rgb(40, 60, 120), Rgb(40, 100, 50),
                                    Rgb(140, 110, 50), Rgb(90, 40, 90),  Rgb(60, 50, 40)};
      TRgbF c = kinds[RngNext(rng) % 6];
      // The last book is cut off at the right edge, since its width may run past N.
      for (int bx = x; bx < std::min(N, x + w); ++bx)
        for (int by = bottom - h; by < bottom; ++by) {
          float f = bx == x ? 0.6f : (bx == x + 1 ? 1.2f : 1.0f);
          if (by == bottom - h + 2) f *= 1.4f;  // a gilt band on the spine
          img.setPixel(bx, by, ToQRgb(Scale(c, f * (0.9f + 0.2f * Hash01(bx, by, 1103)))));
        }
      x += w;
    }
    for (int bx = 0; bx < N; ++bx) {
      img.setPixel(bx, bottom, qRgb(140, 96, 56));
      img.setPixel(bx, bottom + 1, qRgb(100, 66, 36));
      img.setPixel(bx, bottom + 2, qRgb(40, 24, 14));
      for (int by = shelf * 16; by < top; ++by) img.setPixel(bx, by, qRgb(34, 22, 14));
    }
  }
  return img;
}
