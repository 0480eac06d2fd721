// The growing and the fallen among the decorations: plants, a tree, a bush, a puddle,
// bones and rubble.
#include <QPainterPath>
#include <cmath>

#include "canvas.h"
#include "decorations.h"

namespace {

using P = QPainter;

// Paints small sprites back to front with QPainter, each function returning one finished QImage
// from a lambda handed to KeyedArt. Foliage comes from this helper, which scatters ellipses over a
// flattened disc and shades them lighter toward the top. Shapes painted later cover the joins of
// earlier ones, so the drawing order matters. Scattered pieces take their seeds from constants, so
// adding or moving a random draw changes the ones after it.
void Leaves(P& p, QPointF c, float r, int count, uint32_t seed, TRgbF leaf) {
  TRng rng{seed};
  for (int i = 0; i < count; ++i) {
    // The square root spreads leaves evenly by area; a plain random radius would crowd them at the
    // centre.
    float a = RngRange(rng, 0, 6.283f), d = r * std::sqrt(RngFloat(rng));
    QPointF at = c + QPointF(std::cos(a) * d, std::sin(a) * d * 0.8f);
    // Before the random factor, a leaf straight above the centre gets about 1.03 and one straight
    // below about 0.65. The sideways term adds at most 0.09, brightening the right.
    float shade = 0.6f + 0.6f * float(c.y() + r - at.y()) / (2 * r) * 0.8f +
                  0.3f * float(c.x() - at.x()) / r * -0.3f;
    Fill(p, ToColor(Scale(leaf, shade * RngRange(rng, 0.8f, 1.15f))));
    p.drawEllipse(at, RngRange(rng, 2.0f, 3.6f), RngRange(rng, 1.6f, 2.8f));
  }
}

}  // namespace

QImage Puddle() {
  return KeyedArt(44, 6, KeyCyan, [&](P& p) {
    Fill(p, QColor(40, 60, 90));
    p.drawEllipse(QRectF(0, 0.5, 44, 5.5));
    Fill(p, QColor(70, 100, 140));
    p.drawEllipse(QRectF(6, 1.2, 26, 3));
    Fill(p, QColor(150, 180, 210));
    p.drawEllipse(QRectF(12, 1.8, 8, 1.2));
  });
}

QImage Bones() {
  return KeyedArt(40, 12, KeyCyan, [&](P& p) {
    QColor bone(214, 206, 180), dark(120, 110, 90);
    auto boneAt = [&](QPointF a, QPointF b) {
      // The 2.0 stroke over the 3.2 one leaves a 0.6 dark rim along each side.
      p.setPen(QPen(dark, 3.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(a, b);
      p.setPen(QPen(bone, 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(a, b);
      Fill(p, bone);
      for (QPointF e : {a, b}) p.drawEllipse(e, 1.8, 1.8);
    };
    boneAt({3, 10}, {18, 8});
    boneAt({20, 11}, {36, 9.5});
    boneAt({26, 7}, {33, 11});
    // The skull.
    Fill(p, dark);
    p.drawEllipse(QRectF(8, 1, 12, 10));
    Fill(p, bone);
    p.drawEllipse(QRectF(8.5, 1, 11, 9));
    p.drawRect(QRectF(11, 8, 6, 4));
    Fill(p, QColor(40, 34, 28));
    p.drawEllipse(QRectF(10.5, 4, 3, 3));
    p.drawEllipse(QRectF(14.5, 4, 3, 3));
    p.drawRect(QRectF(12, 10, 1, 2));
    p.drawRect(QRectF(14, 10, 1, 2));
  });
}

QImage PottedPlant() {
  return KeyedArt(32, 44, KeyCyan, [&](P& p) {
    p.setPen(QPen(ToColor(Scale(kLeaf, 0.6f)), 1.2));
    for (float dx : {-9.0f, -4.0f, 0.0f, 5.0f, 9.0f})
      p.drawLine(QPointF(16, 28), QPointF(16 + dx, 10));
    // Leaves reach down to about y 23.6, leaving the lower stems bare; the pot then hides the stem
    // ends at y 28.
    Leaves(p, {16, 14}, 12, 60, 2101, kLeaf);
    const QPainterPath pot = Poly({{7, 28}, {25, 28}, {22, 44}, {10, 44}});
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(7, 25, Rgb(170, 90, 50)));
    p.drawPath(pot);
    p.setBrush(Cylinder(6, 26, Rgb(190, 104, 60)));
    p.drawRect(QRectF(6, 27, 20, 4));
  });
}

QImage Tree() {
  return KeyedArt(60, 64, KeyCyan, [&](P& p) {
    const QPainterPath trunk = Poly(
        {{25, 64}, {27, 30}, {20, 18}, {23, 17}, {30, 26}, {36, 14}, {38, 16}, {33, 30}, {35, 64}});
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(24, 36, Rgb(100, 70, 44)));
    p.drawPath(trunk);
    Leaves(p, {30, 20}, 24, 260, 2201, Rgb(50, 110, 40));
  });
}

QImage Bush() {
  return KeyedArt(44, 28, KeyCyan, [&](P& p) {
    Leaves(p, {22, 16}, 16, 150, 2301, Rgb(56, 104, 40));
    Fill(p, QColor(46, 80, 32));
    p.drawRect(QRectF(6, 24, 32, 4));
    // This darker clump hides the flat top of the base strip, and what falls below row 27 is cut
    // off.
    Leaves(p, {22, 24}, 14, 40, 2302, Rgb(50, 90, 34));
  });
}

QImage Rubble() {
  return KeyedArt(48, 20, KeyCyan, [&](P& p) {
    TRng rng{2401};
    for (int i = 0; i < 30; ++i) {
      // Spread shapes the heap: at x 24 it is 1, so y starts from 2; at x 4 it is 1/6, so y starts
      // from 17, still above the upper limit of 18.
      float x = RngRange(rng, 4, 44), spread = 1 - std::fabs(x - 24) / 24;
      float y = RngRange(rng, 20 - spread * 18, 18);
      float r = RngRange(rng, 2.5f, 5.0f);
      p.setPen(QPen(QColor(60, 58, 54), 0.7));
      p.setBrush(ToColor(Scale(kStone, RngRange(rng, 0.65f, 1.15f))));
      p.drawRect(QRectF(x - r, y - r * 0.7f, 2 * r, r * 1.4f));
    }
    Fill(p, ToColor(Scale(kStone, 0.6f)));
    // The ellipse is centred on the bottom edge, so only its upper half shows, as a mound.
    p.drawEllipse(QRectF(0, 15, 48, 10));
  });
}
