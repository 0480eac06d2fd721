// The stone walls: masonry in courses and brick, the weathering laid over them (soot, moss,
// cracks), cave rock, marble and glazed tiles.
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas.h"
#include "walls.h"

namespace {

// One course of stones: its height and where the joints between stones fall.
struct TCourse {
  // Height includes the mortar rows at the top of the course, and the next course starts at Top +
  // Height.
  int Top, Height;
  std::vector<int> Cuts;  // x of each vertical joint, 0..63, increasing
};

// Courses of masonry with joints from a seeded pattern, so every wall of the kind differs.
std::vector<TCourse> MakeCourses(const std::vector<int>& heights, int minW, int maxW,
                                 uint32_t seed) {
  // One generator serves all courses in turn, so a change to the widths moves the joints of later
  // courses too.
  TRng rng{seed};
  std::vector<TCourse> courses;
  int top = 0;
  for (int h : heights) {
    TCourse c{top, h, {}};
    int x = static_cast<int>(RngRange(rng, 0, maxW));
    int start = x;
    c.Cuts.push_back(x % N);
    for (;;) {
      // x runs on past N and is wrapped when stored. The cast rounds down, so the extra 0.99 lets
      // a stone reach maxW.
      x += static_cast<int>(RngRange(rng, float(minW), float(maxW) + 0.99f));
      // Stop when the stone that closes the ring would be narrower than minW. With start 5 and
      // minW 14 a joint at 55 is kept, leaving 14 texels, and one at 56 is not. The closing stone
      // takes what is left and can be up to minW + maxW - 1 wide.
      if (x >= start + N - minW + 1) break;
      c.Cuts.push_back(x % N);
    }
    // Wrapping puts late joints before early ones (70 becomes 6), and StoneAt pairs each joint
    // with the next larger one.
    std::sort(c.Cuts.begin(), c.Cuts.end());
    courses.push_back(c);
    top += h;
  }
  return courses;
}

struct TStone {
  int Id;      // distinct per stone
  int Lx, Ly;  // position inside the stone
  int W, H;    // the stone's size
};

// Finds the course holding row y, then the stone whose span from joint to joint holds x. Spans
// wrap: with cuts 5, 25 and 50 the last stone is (5 - 50 + 64) % 64 = 19 wide, and x 2 lies 16
// texels into it. The ids stay distinct while a course has at most 32 stones.
TStone StoneAt(const std::vector<TCourse>& courses, int x, int y) {
  for (size_t r = 0; r < courses.size(); ++r) {
    const TCourse& c = courses[r];
    if (y < c.Top || y >= c.Top + c.Height) continue;
    int n = static_cast<int>(c.Cuts.size());
    for (int i = 0; i < n; ++i) {
      int a = c.Cuts[i], b = c.Cuts[(i + 1) % n];
      int w = (b - a + N) % N;
      // A lone joint is its own neighbour, so the difference is 0 though the stone goes all the
      // way round.
      if (w == 0) w = N;
      int lx = (x - a + N) % N;
      if (lx < w) return {static_cast<int>(r) * 32 + i, lx, y - c.Top, w, c.Height};
    }
  }
  // Rows outside the courses count as one stone the size of the texture.
  return {0, x, y, N, N};
}

QImage PaintMasonry(const std::vector<TCourse>& courses, const TMasonry& m) {
  return EveryTexel([&](int x, int y) {
    TStone s = StoneAt(courses, x, y);
    float n1 = TileFractal(x / 8.0f, y / 8.0f, 8, 4, m.Seed);
    float n2 = Hash01(x, y, m.Seed + 7);
    TRgbF c;
    // Mortar is taken from the top and left of each stone alone; the next stone's mortar closes
    // the other two sides, so a joint is MortarWidth wide and not double.
    if (s.Lx < m.MortarWidth || s.Ly < m.MortarWidth) {
      c = Scale(m.Mortar, 0.8f + 0.35f * n1 + 0.1f * n2);
    } else {
      // Brightness and hue are hashed from the stone's id, so they are even across a stone. A
      // positive t raises red and lowers blue by the same share.
      float v = 1.0f + m.Variation * (Hash01(s.Id, 3, m.Seed) - 0.5f) * 2;
      float t = m.Tint * (Hash01(s.Id, 5, m.Seed) - 0.5f) * 2;
      c = {m.Base.R * v * (1 + t), m.Base.G * v, m.Base.B * v * (1 - t)};
      float grain = 1 + m.Grain * ((n1 - 0.5f) * 1.6f + (n2 - 0.5f) * 0.5f);
      c = Scale(c, grain);
      int lx = s.Lx - m.MortarWidth, ly = s.Ly - m.MortarWidth;
      int w = s.W - m.MortarWidth, h = s.H - m.MortarWidth;
      // Light from the top left: a lit upper edge, a shadowed lower one.
      if (ly == 0 || lx == 0)
        c = Scale(c, 1 + 0.35f * m.Bevel);
      else if (ly == 1)
        c = Scale(c, 1 + 0.12f * m.Bevel);
      // This is a second test, not an else, so both effects multiply where edges meet: with Bevel
      // 1 the lower left corner gets 1.35 * 0.6 = 0.81.
      if (ly == h - 1 || lx == w - 1)
        c = Scale(c, 1 - 0.4f * m.Bevel);
      else if (ly == h - 2)
        c = Scale(c, 1 - 0.15f * m.Bevel);
      c = Scale(c, 1.06f - 0.12f * float(ly) / float(h));
    }
    return c;
  });
}

}  // namespace

QImage Masonry(const std::vector<int>& heights, int minW, int maxW, const TMasonry& m) {
  return PaintMasonry(MakeCourses(heights, minW, maxW, m.Seed), m);
}

QImage GreyStone(uint32_t seed) {
  return Masonry({11, 10, 11, 10, 11, 11}, 14, 26,
                 {Rgb(128, 128, 124), Rgb(62, 60, 58), 0.18f, 0.03f, 0.22f, 1, 1.0f, seed});
}

QImage BlueStone(uint32_t seed) {
  return Masonry({16, 16, 16, 16}, 20, 34,
                 {Rgb(70, 86, 140), Rgb(30, 34, 56), 0.16f, 0.05f, 0.2f, 2, 1.0f, seed});
}

// The joints are fixed, every 16 texels with odd rows shifted by 8, so the seed changes colour and
// grain but not the layout. A shifted row's last brick runs from 56 round to 8.
QImage Brick(TRgbF base, TRgbF mortar, uint32_t seed) {
  std::vector<TCourse> courses;
  for (int r = 0; r < 8; ++r)
    courses.push_back(
        {r * 8, 8, {(r % 2) * 8 + 0, (r % 2) * 8 + 16, (r % 2) * 8 + 32, (r % 2) * 8 + 48}});
  return PaintMasonry(courses, {base, mortar, 0.15f, 0.06f, 0.18f, 1, 0.8f, seed});
}

void Vignette(QImage& img, float amount, uint32_t seed) {
  // Uneven soot and wear over the whole face, tileable.
  RecolourTexels(img, [&](int x, int y, TRgbF c) {
    float n = TileFractal(x / 16.0f, y / 16.0f, 4, 3, seed);
    // Noise of 0.35 leaves the colour alone, more darkens and less brightens: with amount 0.35,
    // noise of 0.75 gives 0.86.
    float f = 1 - amount * (n - 0.35f);
    return Scale(c, f);
  });
}

void Moss(QImage& img, float amount, uint32_t seed) {
  RecolourTexels(img, [&](int x, int y, TRgbF c) {
    float n = TileFractal(x / 8.0f, y / 8.0f, 8, 4, seed);
    // The slope adds from -amount / 4 at the top to nearly +amount / 4 at the bottom.
    float want = n + amount * (float(y) / N - 0.5f) * 0.5f;
    if (want < 0.56f) return c;
    // Moss thickens over about 0.14 above the threshold, so its edge is soft: a want of 0.63 gives
    // t 0.49. The 0.9 below lets a little stone show through even at full cover.
    float t = std::min(1.0f, (want - 0.56f) * 7);
    TRgbF green = Scale(Rgb(62, 104, 38), 0.75f + 0.5f * Hash01(x, y, seed + 9));
    return Mix(c, green, t * 0.9f);
  });
}

void Cracks(QImage& img, int count, uint32_t seed) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TRng rng{seed};
  for (int c = 0; c < count; ++c) {
    QPointF at(RngRange(rng, 10, 54), RngRange(rng, 8, 30));
    // In radians with y pointing down, this range lies around straight down (1.57), so cracks
    // start downwards and then wander.
    float dir = RngRange(rng, 1.1f, 2.0f);
    QPainterPath path(at);
    for (int s = 0; s < 7; ++s) {
      dir += RngRange(rng, -0.6f, 0.6f);
      at += QPointF(std::cos(dir) * 4, std::sin(dir) * 4);
      // Clamping keeps the points off the border, where a crack would break at the seam.
      at.setX(std::clamp(at.x(), 3.0, 61.0));
      at.setY(std::clamp(at.y(), 3.0, 61.0));
      path.lineTo(at);
    }
    // A pale copy slightly down and right goes under the dark line and reads as the crack's lit
    // lip.
    p.setPen(QPen(QColor(200, 200, 196, 70), 1.0));
    p.drawPath(path.translated(0.7, 0.7));
    p.setPen(QPen(QColor(24, 22, 20), 1.1));
    p.drawPath(path);
  }
}

QImage CaveRock() {
  return EveryTexel([&](int x, int y) {
    float n = TileFractal(x / 16.0f, y / 16.0f, 4, 5, 303);
    float m = TileFractal(x / 8.0f, y / 8.0f, 8, 3, 304);
    // Fake relief: compare with the neighbour up-left for light and shadow.
    float nl = TileFractal((x - 1) / 16.0f, (y - 1) / 16.0f, 4, 5, 303);
    // Small differences are magnified: a rise of 0.02 over the neighbour adds 0.28 to the
    // brightness.
    float relief = (n - nl) * 14;
    TRgbF c = Mix(Rgb(96, 74, 52), Rgb(140, 116, 84), m);
    c = Scale(c, 0.7f + 0.6f * n + relief);
    return c;
  });
}

QImage Marble() {
  return EveryTexel([&](int x, int y) {
    int lx = x % 32, ly = y % 32;
    int id = (x / 32) + 2 * (y / 32);
    // Each of the four slabs has its own seed, so veins break off at the joints as between
    // separate pieces.
    float warp = TileFractal(x / 16.0f, y / 16.0f, 4, 4, 404 + id) * 8;
    // The absolute sine touches zero along thin lines, and values below 0.12 become the grey
    // veins.
    float vein = std::fabs(std::sin((x + y) * 0.2f + warp));
    TRgbF c = Scale(Rgb(206, 204, 196), 0.85f + 0.15f * vein);
    if (vein < 0.12f) c = Rgb(120, 120, 126);
    if ((id % 3) == 1) c = Scale(c, 0.9f);
    if (lx == 0 || ly == 0)
      c = Rgb(70, 70, 74);
    else if (lx == 1 || ly == 1)
      c = Scale(c, 1.1f);
    else if (lx == 31 || ly == 31)
      c = Scale(c, 0.75f);
    return c;
  });
}

QImage GreenTiles() {
  return EveryTexel([&](int x, int y) {
    int lx = x % 16, ly = y % 16, id = x / 16 + 4 * (y / 16);
    TRgbF c = Scale(Rgb(50, 130, 100), 0.8f + 0.3f * Hash01(id, 1, 707));
    // Glaze: a soft highlight in each tile's upper left.
    float d = std::hypot(lx - 5.0f, ly - 5.0f);
    // The factor is 1.2 at (5, 5) and falls with distance to about 0.78 at the tile's far corner.
    c = Scale(c, 1.2f - 0.03f * d);
    c = Scale(c, 0.95f + 0.08f * Hash01(x, y, 708));
    if (lx == 0 || ly == 0)
      c = Rgb(190, 190, 180);
    else if (lx == 15 || ly == 15)
      c = Scale(c, 0.7f);
    return c;
  });
}
