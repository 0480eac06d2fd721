// Decorations, pickups and the short-lived effects: sprites on a colour-key background.
// Standing things touch the bottom row; the two hanging lamps start at the top row and use
// the magenta key, which makes the client lift them to the ceiling.
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "assetgen.h"
#include "canvas.h"

namespace {

using P = QPainter;

// Leaves the painter without a pen, and a later setBrush does not bring it back. Many pictures
// call this once and then set gradient brushes directly, counting on the shapes that follow having
// no outline.
void Fill(P& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
}

// Clears the brush as well as setting the pen, so closed shapes drawn next stay hollow whatever
// brush an earlier step left behind. That lasts until the brush is set again.
void Outline(P& p, const QColor& c, float w) {
  p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

// Base tones that the pictures vary through Scale and Cylinder. A change here shows in several
// sprites at once: kStone colours the pillar, the well and the rubble, and kWood the table, the
// well and the spear rack.
const TRgbF kWood = Rgb(130, 84, 44), kIron = Rgb(80, 82, 88), kStone = Rgb(140, 138, 130),
            kGold = Rgb(210, 170, 70), kLeaf = Rgb(60, 120, 44);

QImage CeilingLamp() {
  QImage art = NewArt(24, 28);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  Fill(p, QColor(40, 40, 40));
  // The rod ends at 14 while the shade starts at 13, so the overlap leaves no gap between them.
  p.drawRect(QRectF(11, 0, 2, 14));
  QPainterPath shade;
  shade.moveTo(8, 13);
  shade.lineTo(16, 13);
  shade.lineTo(22, 22);
  shade.lineTo(2, 22);
  shade.closeSubpath();
  p.setBrush(Cylinder(2, 22, Rgb(50, 110, 70)));
  p.drawPath(shade);
  Fill(p, QColor(255, 240, 170));
  p.drawEllipse(QRectF(7, 20, 10, 6));
  Fill(p, QColor(255, 255, 225));
  p.drawEllipse(QRectF(9.5, 21, 5, 3.5));
  Fill(p, QColor(200, 200, 150));
  // Drawn after the bulb so that the rim passes in front of it: the rim covers 21 to 22.5, and the
  // bulb, which reaches from 20 to 26, hangs out below.
  p.drawRect(QRectF(2, 21, 20, 1.5));
  return KeyOut(art, KeyMagenta);
}

QImage Chandelier() {
  QImage art = NewArt(48, 32);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  Outline(p, QColor(90, 70, 30), 1.2f);
  // Four links at y = 0, 3, 6 and 9. Each is 3.5 tall on a pitch of 3, so neighbours overlap by
  // half a pixel, and the last ends at 12.5, just past the point where the arms meet.
  for (int y = 0; y < 12; y += 3) p.drawEllipse(QRectF(22.5, y, 3, 3.5));
  p.drawLine(QPointF(24, 12), QPointF(6, 20));
  p.drawLine(QPointF(24, 12), QPointF(42, 20));
  p.drawLine(QPointF(24, 12), QPointF(16, 22));
  p.drawLine(QPointF(24, 12), QPointF(32, 22));
  // The ring and its candle cups.
  p.setPen(QPen(ToColor(kGold), 2.4));
  // The brush is still empty from Outline, so the ring is hollow and the arms behind it stay
  // visible.
  p.drawEllipse(QRectF(4, 18, 40, 8));
  p.setPen(QPen(ToColor(Scale(kGold, 1.3f)), 1));
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
  // degrees over 140 more is the lower, nearer side of the ring, which gets the lighter gold.
  p.drawArc(QRectF(4, 18, 40, 8), 200 * 16, 140 * 16);
  for (float x : {5.0f, 14.0f, 24.0f, 34.0f, 43.0f}) {
    // y is the foot of the candle and everything else is measured up from it. For the middle one,
    // y = 23 puts the wax at 16 to 23 and the flame at 12 to 16. Comparing floats with == works
    // here because x is a copy of the same literals, not a computed value.
    float y = (x == 24.0f) ? 23 : ((x == 14.0f || x == 34.0f) ? 23.5f : 20.5f);
    Fill(p, QColor(236, 230, 210));
    p.drawRect(QRectF(x - 1.2, y - 7, 2.4, 7));
    Fill(p, QColor(255, 180, 60));
    p.drawEllipse(QRectF(x - 1.3, y - 11, 2.6, 4));
    Fill(p, QColor(255, 240, 160));
    p.drawEllipse(QRectF(x - 0.6, y - 9.5, 1.2, 2));
  }
  Fill(p, ToColor(kGold));
  p.drawEllipse(QRectF(21, 24, 6, 7));
  return KeyOut(art, KeyMagenta);
}

QImage Puddle() {
  QImage art = NewArt(44, 6);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  Fill(p, QColor(40, 60, 90));
  p.drawEllipse(QRectF(0, 0.5, 44, 5.5));
  Fill(p, QColor(70, 100, 140));
  p.drawEllipse(QRectF(6, 1.2, 26, 3));
  Fill(p, QColor(150, 180, 210));
  p.drawEllipse(QRectF(12, 1.8, 8, 1.2));
  return KeyOut(art, KeyCyan);
}

QImage Bones() {
  QImage art = NewArt(40, 12);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  QColor bone(214, 206, 180), dark(120, 110, 90);
  auto boneAt = [&](QPointF a, QPointF b) {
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
  // Smaller than the dark ellipse beneath it, which therefore shows as a rim half a pixel wide at
  // the sides and one pixel deep under the skull.
  p.drawEllipse(QRectF(8.5, 1, 11, 9));
  p.drawRect(QRectF(11, 8, 6, 4));
  Fill(p, QColor(40, 34, 28));
  p.drawEllipse(QRectF(10.5, 4, 3, 3));
  p.drawEllipse(QRectF(14.5, 4, 3, 3));
  p.drawRect(QRectF(12, 10, 1, 2));
  p.drawRect(QRectF(14, 10, 1, 2));
  return KeyOut(art, KeyCyan);
}

// Draws both kinds of barrel. With hazard set, the stave lines are left out and a round mark is
// added; the outline, hoops and lid are the same for both.
QImage Barrel(TRgbF body, TRgbF hoop, bool hazard) {
  QImage art = NewArt(28, 36);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  QPainterPath shape;
  shape.moveTo(4, 1);
  shape.lineTo(24, 1);
  // A quadratic curve passes only halfway to its control point. Between ends at x = 24, a control
  // at 29 gives a widest point of 26.5, and on the other side a control at -1 gives 1.5. The body
  // therefore stays inside the 28-pixel picture and inside the 1 to 27 span of its shading.
  shape.quadTo(29, 18, 24, 36);
  shape.lineTo(4, 36);
  shape.quadTo(-1, 18, 4, 1);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(1, 27, body));
  p.drawPath(shape);
  if (!hazard) {
    p.setPen(QPen(QColor(0, 0, 0, 70), 0.8));
    // The pen is mostly transparent, so the shading of the body shows through the lines. The hoops
    // come later and cover the lines where they cross.
    for (float x : {8.0f, 12.5f, 17.0f, 21.0f}) p.drawLine(QPointF(x, 2), QPointF(x, 35));
  }
  // The stave lines may have left a pen set, which would put an outline round every hoop.
  p.setPen(Qt::NoPen);
  for (float y : {4.0f, 16.5f, 29.0f}) {
    p.setBrush(Cylinder(1, 27, hoop));
    p.drawRect(QRectF(2.2, y, 23.6, 3));
  }
  if (hazard) {
    Fill(p, QColor(230, 200, 40));
    // The mark spans 19.5 to 28.5, which fits between the middle hoop, ending at 19.5, and the
    // lowest one, starting at 29. Moving a hoop means moving the mark too.
    p.drawEllipse(QRectF(9, 19.5, 10, 9));
    Fill(p, QColor(30, 30, 30));
    p.drawEllipse(QRectF(12.5, 22.5, 3, 3));
  }
  Fill(p, ToColor(Scale(body, 0.45f)));
  p.drawEllipse(QRectF(4, 0, 20, 3));
  return KeyOut(art, KeyCyan);
}

QImage Pillar() {
  // Capital and base stop one column short of the edges: pixel (0, 0) is the key.
  QImage art = NewArt(30, 64);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(1, 29, kStone));
  p.drawRect(QRectF(1, 0, 28, 6));
  p.drawRect(QRectF(1, 57, 28, 7));
  p.setBrush(Cylinder(3, 27, Scale(kStone, 0.95f)));
  p.drawRect(QRectF(3, 5, 24, 3));
  p.drawRect(QRectF(3, 55, 24, 3));
  p.setBrush(Cylinder(5, 25, kStone));
  p.drawRect(QRectF(5, 8, 20, 47));
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  // The half values place a pen one unit wide exactly over one column: 9.5 covers 9 to 10. The
  // pale lines below lie one column to the left of the first two grooves and make their edges look
  // raised.
  for (float x : {9.5f, 14.5f, 19.5f}) p.drawLine(QPointF(x, 9), QPointF(x, 54));
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  for (float x : {8.5f, 13.5f}) p.drawLine(QPointF(x, 9), QPointF(x, 54));
  return KeyOut(art, KeyCyan);
}

// Scatters count small ellipses over a disc round c, squashed to 0.8 of its height, and shades
// each by where it lands. The seed fixes the pattern, and all leaves draw from one running
// sequence, so adding or removing a draw inside the loop changes every leaf after the first. The
// caller's pen and brush are overwritten.
void Leaves(P& p, QPointF c, float r, int count, uint32_t seed, TRgbF leaf) {
  TRng rng{seed};
  for (int i = 0; i < count; ++i) {
    // The square root spreads the leaves evenly. A quarter of the draws then fall within half the
    // radius, which holds a quarter of the area; without the root they would crowd at the centre.
    float a = RngRange(rng, 0, 6.283f), d = r * std::sqrt(RngFloat(rng));
    QPointF at = c + QPointF(std::cos(a) * d, std::sin(a) * d * 0.8f);
    // Lighter towards the top, with a slight gain to the right. Straight above the centre at the
    // full 0.8 r this gives 0.6 + 0.48 * 0.9 = 1.03, at the centre 0.84, and at the bottom 0.65.
    // The sideways term adds or takes away at most 0.09.
    float shade = 0.6f + 0.6f * float(c.y() + r - at.y()) / (2 * r) * 0.8f +
                  0.3f * float(c.x() - at.x()) / r * -0.3f;
    Fill(p, ToColor(Scale(leaf, shade * RngRange(rng, 0.8f, 1.15f))));
    p.drawEllipse(at, RngRange(rng, 2.0f, 3.6f), RngRange(rng, 1.6f, 2.8f));
  }
}

QImage PottedPlant() {
  QImage art = NewArt(32, 44);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // The stems go down first, so the leaves hide their tips, and the pot rim, which starts at 27,
  // hides the point at 28 where they all meet.
  p.setPen(QPen(ToColor(Scale(kLeaf, 0.6f)), 1.2));
  for (float dx : {-9.0f, -4.0f, 0.0f, 5.0f, 9.0f})
    p.drawLine(QPointF(16, 28), QPointF(16 + dx, 10));
  Leaves(p, {16, 14}, 12, 60, 2101, kLeaf);
  QPainterPath pot;
  pot.moveTo(7, 28);
  pot.lineTo(25, 28);
  pot.lineTo(22, 44);
  pot.lineTo(10, 44);
  pot.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(7, 25, Rgb(170, 90, 50)));
  p.drawPath(pot);
  p.setBrush(Cylinder(6, 26, Rgb(190, 104, 60)));
  p.drawRect(QRectF(6, 27, 20, 4));
  return KeyOut(art, KeyCyan);
}

QImage TableChairs() {
  QImage art = NewArt(60, 30);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // x is the left edge of the seat, and left tells on which side of the table the chair stands.
  // The back goes on the outer side and the front leg on the inner, so both chairs face the table:
  // for x = 1 the back is at 1 and the leg at 11, for x = 47 the back is at 57 and the leg at 47.
  auto chair = [&](float x, bool left) {
    float back = left ? x : x + 10;
    Fill(p, ToColor(Scale(kWood, 0.7f)));
    p.drawRect(QRectF(back, 4, 2.5, 26));
    p.drawRect(QRectF(x, 17, 12, 2.5));
    p.drawRect(QRectF(x + (left ? 10 : 0), 18, 2, 12));
    Fill(p, ToColor(Scale(kWood, 0.9f)));
    p.drawRect(QRectF(back, 6, 2.5, 2));
    p.drawRect(QRectF(back, 11, 2.5, 2));
  };
  chair(1, true);
  chair(47, false);
  Fill(p, ToColor(Scale(kWood, 0.55f)));
  p.drawRect(QRectF(14, 14, 3, 16));
  p.drawRect(QRectF(43, 14, 3, 16));
  // The inner pair ends at 28, two pixels above the outer legs, and so reads as standing further
  // back.
  p.drawRect(QRectF(21, 14, 2.5, 14));
  p.drawRect(QRectF(37, 14, 2.5, 14));
  QLinearGradient top(0, 10, 0, 15);
  top.setColorAt(0, ToColor(Scale(kWood, 1.25f)));
  top.setColorAt(1, ToColor(Scale(kWood, 0.8f)));
  p.setBrush(top);
  // Painted after the chairs and legs: the top runs from 11 to 49 and covers the inner ends of
  // both seats, which reach 13 and start at 47.
  p.drawRect(QRectF(11, 10, 38, 5));
  // Something on the table: a jug and a plate.
  p.setBrush(Cylinder(24, 30, Rgb(150, 150, 170)));
  p.drawRect(QRectF(24, 4, 6, 6));
  Fill(p, QColor(200, 190, 160));
  p.drawEllipse(QRectF(33, 8, 10, 2.5));
  return KeyOut(art, KeyCyan);
}

QImage Armour() {
  QImage art = NewArt(32, 62);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  TRgbF steel = Rgb(160, 166, 176);
  // Halberd behind the figure.
  Fill(p, QColor(90, 60, 34));
  p.drawRect(QRectF(26, 4, 2, 56));
  Fill(p, ToColor(steel));
  QPainterPath axe;
  axe.moveTo(27, 0);
  axe.lineTo(29, 6);
  axe.lineTo(27, 8);
  axe.closeSubpath();
  p.drawPath(axe);
  // Half an ellipse from 90 degrees anticlockwise to 270, which is the left half. Its flat side
  // lies at x = 28, along the edge of the shaft, so the blade points to the left.
  p.drawChord(QRectF(22, 6, 12, 10), 90 * 16, 180 * 16);
  p.setBrush(Cylinder(9, 23, Rgb(70, 60, 50)));
  p.drawRect(QRectF(6, 56, 20, 6));  // stand
  // Shades each plate between its own left and right edges, so every one looks round by itself
  // instead of sharing one gradient across the figure. It sets no pen and needs the one cleared by
  // the Fill above.
  auto part = [&](QRectF r) {
    p.setBrush(Cylinder(float(r.left()), float(r.right()), steel));
    p.drawRoundedRect(r, 2, 2);
  };
  // The order of the calls is the order of the layers. Legs come first, the breastplate covers
  // their tops, the pauldrons cover the arms and the helm comes last. The pieces overlap by about
  // a pixel, such as the breastplate ending at 41 over legs that start at 40, so no background
  // shows at the joints.
  part({10, 40, 5, 17});
  part({17, 40, 5, 17});
  part({9, 24, 14, 17});  // breastplate and tasset
  part({5, 22, 5, 16});   // arms
  part({22, 22, 5, 16});
  part({6, 20, 20, 5});   // pauldrons
  part({11, 8, 10, 13});  // helm
  Fill(p, QColor(20, 20, 26));
  p.drawRect(QRectF(12.5, 13, 7, 1.6));
  Fill(p, QColor(170, 30, 30));
  p.drawEllipse(QRectF(14, 3, 4, 7));  // plume
  Fill(p, QColor(255, 255, 255, 70));
  p.drawRect(QRectF(12, 26, 2, 12));
  return KeyOut(art, KeyCyan);
}

QImage Well() {
  QImage art = NewArt(52, 48);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  Fill(p, ToColor(Scale(kWood, 0.8f)));
  // The posts run down to 34 although the stone starts at 30; the ring is painted later and hides
  // their feet.
  p.drawRect(QRectF(6, 8, 3, 26));
  p.drawRect(QRectF(43, 8, 3, 26));
  QPainterPath roof;
  roof.moveTo(26, 0);
  roof.lineTo(50, 11);
  roof.lineTo(2, 11);
  roof.closeSubpath();
  p.setBrush(Cylinder(2, 50, Rgb(140, 60, 40)));
  p.drawPath(roof);
  Fill(p, QColor(60, 40, 20));
  p.drawRect(QRectF(8, 17, 36, 2));
  p.setPen(QPen(QColor(150, 130, 100), 0.8));
  p.drawLine(QPointF(26, 18), QPointF(26, 26));
  Fill(p, ToColor(Scale(kWood, 0.7f)));
  p.drawRect(QRectF(23, 25, 6, 5));
  // The stone ring.
  p.setBrush(Cylinder(2, 50, kStone));
  p.drawRect(QRectF(2, 30, 48, 18));
  Fill(p, QColor(20, 24, 30));
  p.drawEllipse(QRectF(4, 28, 44, 6));
  p.setPen(QPen(QColor(60, 58, 54), 1));
  // These two lines split the 18 rows of stone into three courses of 6, the same step that the
  // upright joints below use.
  for (float y : {36.0f, 42.0f}) p.drawLine(QPointF(2, y), QPointF(50, y));
  // Every second course is shifted by half a stone. Courses 0 and 2 have joints at x = 6, 16, 26,
  // 36 and 46, course 1 at 11, 21, 31 and 41.
  for (int row = 0; row < 3; ++row)
    for (float x = 6 + row % 2 * 5; x < 50; x += 10)
      p.drawLine(QPointF(x, 30 + row * 6), QPointF(x, 36 + row * 6));
  return KeyOut(art, KeyCyan);
}

QImage Tree() {
  QImage art = NewArt(60, 64);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  QPainterPath trunk;
  trunk.moveTo(25, 64);
  trunk.lineTo(27, 30);
  trunk.lineTo(20, 18);
  trunk.lineTo(23, 17);
  trunk.lineTo(30, 26);
  trunk.lineTo(36, 14);
  trunk.lineTo(38, 16);
  trunk.lineTo(33, 30);
  trunk.lineTo(35, 64);
  trunk.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(24, 36, Rgb(100, 70, 44)));
  p.drawPath(trunk);
  // The crown reaches from about 1 to 39 and is painted over the trunk, so most of the fork is
  // hidden and the branches seem to grow into the leaves.
  Leaves(p, {30, 20}, 24, 260, 2201, Rgb(50, 110, 40));
  return KeyOut(art, KeyCyan);
}

QImage Vase() {
  QImage art = NewArt(22, 32);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  QPainterPath v;
  v.moveTo(8, 0);
  v.lineTo(14, 0);
  v.quadTo(12, 6, 14, 9);
  // The control points lie outside the 22-pixel picture on both sides, but the curve itself does
  // not get that far: halfway along, the right side is at about 20.9 and the left at about 1.1.
  v.cubicTo(24, 14, 22, 28, 15, 32);
  v.lineTo(7, 32);
  v.cubicTo(0, 28, -2, 14, 8, 9);
  v.quadTo(10, 6, 8, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(0, 22, Rgb(210, 214, 224)));
  p.drawPath(v);
  p.setPen(QPen(QColor(40, 70, 150), 1.4));
  // The lower half of an ellipse, so that the painted band sags as it would round the front of a
  // round body.
  p.drawArc(QRectF(3, 13, 16, 6), 180 * 16, 180 * 16);
  p.drawArc(QRectF(3, 20, 16, 6), 180 * 16, 180 * 16);
  Fill(p, QColor(40, 70, 150));
  p.drawEllipse(QRectF(9, 14, 4, 4));
  return KeyOut(art, KeyCyan);
}

QImage Cage() {
  QImage art = NewArt(36, 58);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // A skeleton slumped inside.
  QColor bone(200, 192, 168);
  Fill(p, bone);
  p.drawEllipse(QRectF(13, 32, 9, 8));
  p.setPen(QPen(bone, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(17.5, 40), QPointF(16, 50));
  for (float y : {42.0f, 44.5f, 47.0f}) p.drawLine(QPointF(13, y), QPointF(20, y));
  p.drawLine(QPointF(16, 50), QPointF(9, 55));
  p.drawLine(QPointF(16, 50), QPointF(25, 55));
  Fill(p, QColor(40, 34, 28));
  p.drawEllipse(QRectF(15, 35, 2, 2));
  p.drawEllipse(QRectF(18.5, 35, 2, 2));
  p.setPen(QPen(ToColor(kIron), 1.8));
  p.setBrush(Qt::NoBrush);
  // Painted after the skeleton, so that it sits behind the bars. The step and both ends are whole
  // numbers, which a float holds exactly, so the loop does reach 33 and draws seven bars.
  for (float x = 3; x <= 33; x += 5) p.drawLine(QPointF(x, 14), QPointF(x, 56));
  p.setPen(QPen(ToColor(Scale(kIron, 1.3f)), 3));
  p.drawLine(QPointF(2, 56), QPointF(34, 56));
  p.drawLine(QPointF(2, 30), QPointF(34, 30));
  // The upper half of an ellipse centred at y = 14. The dome therefore ends at the height where
  // the bars begin, and its top at y = 4 meets the short hanger.
  p.drawArc(QRectF(2, 4, 32, 20), 0, 180 * 16);
  p.drawLine(QPointF(18, 0), QPointF(18, 4));
  Fill(p, ToColor(Scale(kIron, 0.7f)));
  p.drawRect(QRectF(0, 56, 36, 2));
  return KeyOut(art, KeyCyan);
}

QImage Flag() {
  QImage art = NewArt(30, 64);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  Fill(p, QColor(70, 50, 30));
  p.drawRect(QRectF(3, 2, 2.5, 58));
  Fill(p, ToColor(kGold));
  p.drawEllipse(QRectF(2, 0, 4.5, 4));
  p.setBrush(Cylinder(0, 9, Rgb(70, 70, 74)));
  p.drawRect(QRectF(0, 58, 9, 6));
  QPainterPath cloth;
  cloth.moveTo(5.5, 5);
  cloth.cubicTo(14, 2, 20, 9, 30, 6);
  cloth.lineTo(30, 26);
  // The lower edge runs back towards the pole with the control points of the upper edge moved down
  // by 20, so both edges wave together and the cloth keeps its height of 20. Change one edge and
  // the other must follow.
  cloth.cubicTo(20, 29, 14, 22, 5.5, 25);
  cloth.closeSubpath();
  QLinearGradient g(5, 0, 30, 0);
  g.setColorAt(0, QColor(30, 90, 50));
  g.setColorAt(0.4, QColor(50, 140, 80));
  g.setColorAt(0.7, QColor(30, 100, 56));
  g.setColorAt(1, QColor(46, 130, 74));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(cloth);
  Fill(p, QColor(220, 190, 80));
  p.drawEllipse(QRectF(13, 10, 9, 9));
  Fill(p, QColor(40, 110, 64));
  p.drawEllipse(QRectF(15.5, 12.5, 4, 4));
  return KeyOut(art, KeyCyan);
}

QImage LampPost() {
  QImage art = NewArt(20, 64);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(8, 12, Rgb(50, 54, 60)));
  p.drawRect(QRectF(8.5, 14, 3, 46));
  p.setBrush(Cylinder(4, 16, Rgb(50, 54, 60)));
  p.drawRect(QRectF(5, 58, 10, 6));
  p.drawRect(QRectF(6, 12, 8, 3));
  // The corners of the pane are about 7.07 from the centre, just past the radius of 7, so the glow
  // reaches its darker outer colour right in the corners.
  QRadialGradient glow(QPointF(10, 7), 7);
  glow.setColorAt(0, QColor(255, 250, 200));
  glow.setColorAt(1, QColor(240, 180, 70));
  p.setBrush(glow);
  p.drawRect(QRectF(5, 3, 10, 9));
  Outline(p, QColor(40, 42, 46), 1.2f);
  p.drawRect(QRectF(5, 3, 10, 9));
  p.drawLine(QPointF(10, 3), QPointF(10, 12));
  Fill(p, QColor(40, 42, 46));
  QPainterPath cap;
  cap.moveTo(3, 3.5);
  cap.lineTo(10, 0);
  cap.lineTo(17, 3.5);
  cap.closeSubpath();
  p.drawPath(cap);
  return KeyOut(art, KeyCyan);
}

// Fills the given rectangle with one crate, from the back layer to the front: boards, edges,
// brace, outline. It sets its own pen first, because the previous crate leaves the outline pen
// behind.
void Crate(P& p, QRectF r, TRgbF wood) {
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(wood));
  p.drawRect(r);
  p.setBrush(ToColor(Scale(wood, 0.82f)));
  // A groove every 5 pixels, kept clear of the bottom edge. A crate from 20 to 44 gets them at 24,
  // 29, 34 and 39.
  for (float y = float(r.top()) + 4; y < r.bottom() - 2; y += 5)
    p.drawRect(QRectF(r.left(), y, r.width(), 1));
  float b = 3;
  p.setBrush(ToColor(Scale(wood, 1.25f)));
  p.drawRect(QRectF(r.left(), r.top(), r.width(), b));
  p.drawRect(QRectF(r.left(), r.top(), b, r.height()));
  p.setBrush(ToColor(Scale(wood, 0.65f)));
  // The dark bottom and right edges come after the light top and left ones and win in the two
  // corners they share, as if the light came from the upper left.
  p.drawRect(QRectF(r.left(), r.bottom() - b, r.width(), b));
  p.drawRect(QRectF(r.right() - b, r.top(), b, r.height()));
  p.setPen(QPen(ToColor(Scale(wood, 1.1f)), 2.6));
  p.drawLine(QPointF(r.left() + b, r.bottom() - b), QPointF(r.right() - b, r.top() + b));
  p.setPen(QPen(ToColor(Scale(wood, 0.5f)), 0.8));
  p.setBrush(Qt::NoBrush);
  // The inset is half the pen width of 0.8, so the outer side of the line lies on the edge of the
  // rectangle and does not spill over it.
  p.drawRect(r.adjusted(0.4, 0.4, -0.4, -0.4));
}

QImage Crates() {
  QImage art = NewArt(50, 44);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  Crate(p, QRectF(0, 20, 26, 24), Rgb(160, 120, 70));
  Crate(p, QRectF(24, 18, 26, 26), Rgb(150, 110, 64));
  // The upper crate goes last and reaches down to 21, over the tops of both lower ones at 20 and
  // 18, so it appears to rest on them.
  Crate(p, QRectF(10, 0, 22, 21), Rgb(170, 130, 76));
  return KeyOut(art, KeyCyan);
}

QImage Bust() {
  QImage art = NewArt(24, 50);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  TRgbF marble = Rgb(200, 196, 186);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(3, 21, Scale(marble, 0.8f)));
  p.drawRect(QRectF(4, 24, 16, 24));
  p.drawRect(QRectF(2, 22, 20, 3));
  p.drawRect(QRectF(2, 46, 20, 4));
  p.setBrush(Cylinder(2, 22, marble));
  p.drawChord(QRectF(2, 12, 20, 18), 0, 180 * 16);
  p.drawRect(QRectF(9, 10, 6, 6));
  p.setBrush(Cylinder(6, 18, marble));
  p.drawEllipse(QRectF(6.5, 1, 11, 12));
  Fill(p, QColor(120, 116, 108));
  p.drawRect(QRectF(9, 6, 2, 1));
  p.drawRect(QRectF(13, 6, 2, 1));
  p.drawRect(QRectF(10.5, 10, 3, 0.8));
  return KeyOut(art, KeyCyan);
}

QImage Bed() {
  QImage art = NewArt(60, 24);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Scale(kWood, 0.7f)));
  p.drawRect(QRectF(0, 2, 4, 22));
  p.drawRect(QRectF(56, 8, 4, 16));
  p.drawRect(QRectF(2, 14, 56, 6));
  QLinearGradient blanket(0, 8, 0, 16);
  blanket.setColorAt(0, QColor(150, 60, 50));
  blanket.setColorAt(1, QColor(100, 36, 30));
  p.setBrush(blanket);
  p.drawRoundedRect(QRectF(14, 8, 43, 8), 2, 2);
  Fill(p, QColor(220, 216, 200));
  // The pillow is painted last and lies over the first two columns of the blanket, which starts at
  // 14.
  p.drawRoundedRect(QRectF(4, 8, 12, 6), 2, 2);
  return KeyOut(art, KeyCyan);
}

QImage SpearRack() {
  QImage art = NewArt(44, 44);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  for (int i = 0; i < 5; ++i) {
    // Shafts stand at x = 6, 14, 22, 30 and 38. The rails are painted after the loop, which puts
    // the spears behind them.
    float x = 6 + i * 8;
    Fill(p, QColor(110, 76, 40));
    p.drawRect(QRectF(x - 0.8, 8, 1.6, 36));
    QPainterPath tip;
    tip.moveTo(x, 0);
    tip.lineTo(x + 2, 6);
    tip.lineTo(x, 9);
    tip.lineTo(x - 2, 6);
    tip.closeSubpath();
    p.setBrush(QColor(190, 196, 206));
    p.drawPath(tip);
  }
  p.setBrush(Cylinder(0, 44, kWood));
  p.drawRect(QRectF(1, 18, 42, 3));
  p.drawRect(QRectF(1, 38, 42, 4));
  p.drawRect(QRectF(1, 16, 3, 28));
  p.drawRect(QRectF(40, 16, 3, 28));
  return KeyOut(art, KeyCyan);
}

QImage Sacks() {
  QImage art = NewArt(40, 24);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  TRgbF jute = Rgb(170, 146, 100);
  auto sack = [&](QRectF r) {
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(float(r.left()), float(r.right()), jute));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(QPen(ToColor(Scale(jute, 0.6f)), 1));
    p.drawLine(QPointF(r.center().x() - 2, r.top() + 2), QPointF(r.center().x() + 2, r.top() + 2));
  };
  sack({0, 8, 18, 16});
  sack({22, 8, 18, 16});
  // Placed last so that it overlaps both lower sacks, whose tops are at 8, and hides the gap
  // between them.
  sack({10, 0, 19, 17});
  return KeyOut(art, KeyCyan);
}

QImage Brazier() {
  QImage art = NewArt(28, 40);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  p.setPen(QPen(QColor(60, 58, 56), 2));
  p.drawLine(QPointF(14, 22), QPointF(4, 40));
  p.drawLine(QPointF(14, 22), QPointF(24, 40));
  p.drawLine(QPointF(14, 22), QPointF(14, 40));
  QPainterPath flame;
  flame.moveTo(14, 0);
  flame.cubicTo(20, 6, 26, 10, 22, 18);
  flame.lineTo(6, 18);
  flame.cubicTo(2, 10, 9, 8, 14, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 100, 30));
  p.drawPath(flame);
  p.setBrush(QColor(255, 200, 60));
  p.drawEllipse(QRectF(9, 8, 10, 11));
  p.setBrush(Cylinder(3, 25, Rgb(90, 86, 80)));
  // The lower half of an ellipse, flat at y = 17. It covers the cut-off base of the flames and the
  // point at 22 where the legs meet, so it has to come after both.
  p.drawChord(QRectF(3, 10, 22, 14), 180 * 16, 180 * 16);
  return KeyOut(art, KeyCyan);
}

QImage Bush() {
  QImage art = NewArt(44, 28);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // Two layers with different seeds, so their patterns do not match. The solid strip between them
  // fills the bottom rows, where scattered leaves could leave holes, and the second layer breaks
  // up its straight edge.
  Leaves(p, {22, 16}, 16, 150, 2301, Rgb(56, 104, 40));
  Fill(p, QColor(46, 80, 32));
  p.drawRect(QRectF(6, 24, 32, 4));
  Leaves(p, {22, 24}, 14, 40, 2302, Rgb(50, 90, 34));
  return KeyOut(art, KeyCyan);
}

QImage Rubble() {
  QImage art = NewArt(48, 20);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  TRng rng{2401};
  for (int i = 0; i < 30; ++i) {
    // spread is 1 in the middle and falls towards the sides, which gives the heap its shape. At x
    // = 24 the stones may lie anywhere from y = 2 to 18; at x = 4 spread is 1/6 and the range
    // shrinks to 17 to 18. Widening the range of x could turn the limits of y round, as 20 - 18 *
    // spread passes 18 once spread is below 1/9.
    float x = RngRange(rng, 4, 44), spread = 1 - std::fabs(x - 24) / 24;
    float y = RngRange(rng, 20 - spread * 18, 18);
    float r = RngRange(rng, 2.5f, 5.0f);
    p.setPen(QPen(QColor(60, 58, 54), 0.7));
    p.setBrush(ToColor(Scale(kStone, RngRange(rng, 0.65f, 1.15f))));
    p.drawRect(QRectF(x - r, y - r * 0.7f, 2 * r, r * 1.4f));
  }
  Fill(p, ToColor(Scale(kStone, 0.6f)));
  // Only the upper half falls inside the picture, which is 20 high, so the heap is widest at the
  // floor.
  p.drawEllipse(QRectF(0, 15, 48, 10));
  return KeyOut(art, KeyCyan);
}

QImage Candelabra() {
  QImage art = NewArt(20, 40);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  p.setPen(QPen(ToColor(kGold), 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(10, 10), QPointF(10, 38));
  // The lower half of an ellipse centred at y = 10. Its ends, at x = 3 and 17, are where the two
  // outer candles stand.
  p.drawArc(QRectF(3, 4, 14, 12), 180 * 16, 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(4, 16, kGold));
  p.drawRect(QRectF(4, 37, 12, 3));
  for (float x : {3.0f, 10.0f, 17.0f}) {
    float y = x == 10.0f ? 6 : 10;
    Fill(p, QColor(236, 230, 210));
    p.drawRect(QRectF(x - 1.1, y - 5, 2.2, 5));
    Fill(p, QColor(255, 190, 60));
    p.drawEllipse(QRectF(x - 1.3, y - 9, 2.6, 4));
  }
  return KeyOut(art, KeyCyan);
}

QImage Gravestone() {
  QImage art = NewArt(28, 32);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  QPainterPath stone;
  stone.moveTo(4, 30);
  stone.lineTo(4, 10);
  // A negative sweep runs clockwise: from (4, 10), where the left side ends, over the top at y = 1
  // to (24, 10), where the right side begins. A positive one would go round below.
  stone.arcTo(QRectF(4, 1, 20, 18), 180, -180);
  stone.lineTo(24, 30);
  stone.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(4, 24, Rgb(120, 122, 120)));
  p.drawPath(stone);
  Fill(p, QColor(60, 62, 60));
  p.drawRect(QRectF(8, 14, 12, 1.5));
  p.drawRect(QRectF(9, 18, 10, 1.5));
  p.drawRect(QRectF(10, 22, 8, 1.5));
  Fill(p, QColor(70, 100, 40));
  p.drawEllipse(QRectF(0, 27, 28, 6));
  return KeyOut(art, KeyCyan);
}

// ---- pickups -----------------------------------------------------------------------

void Cartridge(P& p, float x, float bottom, float len, float w) {
  // All heights are shares of len measured up from bottom. With bottom = 12 and len = 11 the case
  // fills 4.85 to 12 and the bullet 1 to 6.5; they overlap, and the bullet is painted over the
  // mouth of the case.
  Fill(p, QColor(190, 150, 60));
  p.drawRect(QRectF(x, bottom - len * 0.65f, w, len * 0.65f));
  Fill(p, QColor(150, 100, 60));
  p.drawEllipse(QRectF(x, bottom - len, w, len * 0.5f));
  Fill(p, QColor(240, 210, 120));
  p.drawRect(QRectF(x + w * 0.2f, bottom - len * 0.6f, w * 0.2f, len * 0.5f));
}

QImage Clip() {
  QImage art = NewArt(12, 12);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // The round comes before the magazine, whose top edge at 4 hides its foot at 5, so it seems to
  // stick out of it.
  Cartridge(p, 3.5f, 5, 5, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(2, 10, Rgb(70, 72, 80)));
  p.drawRect(QRectF(2, 4, 8, 8));
  Fill(p, QColor(40, 40, 44));
  p.drawRect(QRectF(2, 10, 8, 2));
  return KeyOut(art, KeyCyan);
}

QImage AmmoBox() {
  QImage art = NewArt(22, 14);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  for (float x : {4.0f, 8.0f, 12.0f}) Cartridge(p, x, 6, 6, 3.2f);
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Rgb(86, 96, 56)));
  p.drawRect(QRectF(0, 4, 22, 10));
  p.setBrush(ToColor(Rgb(110, 122, 72)));
  p.drawRect(QRectF(0, 4, 22, 2));
  Fill(p, QColor(220, 200, 90));
  p.drawRect(QRectF(4, 8, 14, 3));
  return KeyOut(art, KeyCyan);
}

QImage RifleRounds() {
  QImage art = NewArt(20, 12);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  for (int i = 0; i < 4; ++i) Cartridge(p, 1.5f + i * 4.4f, 12, 11, 3.2f);
  Fill(p, QColor(60, 60, 64));
  p.drawRect(QRectF(0.5, 8, 19, 2));
  return KeyOut(art, KeyCyan);
}

// Works in shares of w and h, because the small and the large kit are both made here. At 16 by 12
// the handle takes the top 1.8 pixels and the case the other 10.2.
QImage Medkit(int w, int h) {
  QImage art = NewArt(w, h);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  float top = h * 0.15f;
  p.setPen(Qt::NoPen);
  Fill(p, QColor(120, 120, 116));
  // One pixel longer than the space above the case, so that the case, painted next, covers its
  // lower end and leaves no gap.
  p.drawRect(QRectF(w * 0.35f, 0, w * 0.3f, top + 1));
  QLinearGradient g(0, top, 0, h);
  g.setColorAt(0, QColor(236, 236, 230));
  g.setColorAt(1, QColor(170, 170, 164));
  p.setBrush(g);
  p.drawRect(QRectF(0, top, w, h - top));
  Fill(p, QColor(30, 150, 60));
  // Both bars are sized from the height of the case, so the cross has equal arms whatever the
  // width. At 16 by 12, arm is about 3.7 and t, half the thickness, about 1.65.
  float cx = w / 2.0f, cy = top + (h - top) / 2.0f, arm = (h - top) * 0.36f, t = arm * 0.45f;
  p.drawRect(QRectF(cx - t, cy - arm, 2 * t, 2 * arm));
  p.drawRect(QRectF(cx - arm, cy - t, 2 * arm, 2 * t));
  return KeyOut(art, KeyCyan);
}

QImage Vest() {
  QImage art = NewArt(24, 22);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  QPainterPath v;
  v.moveTo(2, 4);
  v.lineTo(8, 0);
  v.lineTo(10, 4);
  v.lineTo(14, 4);
  v.lineTo(16, 0);
  v.lineTo(22, 4);
  v.lineTo(22, 22);
  v.lineTo(2, 22);
  v.closeSubpath();
  p.setPen(QPen(QColor(30, 34, 30), 1));
  p.setBrush(Cylinder(2, 22, Rgb(80, 96, 70)));
  p.drawPath(v);
  p.setPen(QPen(QColor(50, 60, 44), 1));
  for (float y : {9.0f, 14.0f, 19.0f}) p.drawLine(QPointF(3, y), QPointF(21, y));
  p.drawLine(QPointF(12, 5), QPointF(12, 22));
  return KeyOut(art, KeyCyan);
}

QImage Helmet() {
  QImage art = NewArt(22, 13);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Cylinder(1, 21, Rgb(84, 96, 74)));
  p.drawChord(QRectF(3, 1, 16, 20), 0, 180 * 16);
  p.setBrush(Cylinder(0, 22, Rgb(70, 80, 60)));
  // The brim starts at 10, one row above the flat side of the dome at 11, and covers it.
  p.drawRect(QRectF(0, 10, 22, 3));
  return KeyOut(art, KeyCyan);
}

}  // namespace

// Side views of the guns, shared with the weapon icons of the panel.
void DrawGunSide(QPainter& p, int weapon, QRectF box);

namespace {

// The gun gets the whole picture as its box. DrawGunSide is declared between the two unnamed
// namespaces on purpose: declared inside one, it would be a separate function local to this
// source, with no definition.
QImage GunPickup(int weapon, int w, int h) {
  QImage art = NewArt(w, h);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  DrawGunSide(p, weapon, QRectF(0, 0, w, h));
  return KeyOut(art, KeyCyan);
}

// ---- effects -----------------------------------------------------------------------

QImage Blood(int frame) {
  QImage art = NewArt(20, 20);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // Each frame has a seed of its own, so its drops are a fresh scatter, not the drops of the
  // previous frame moved along.
  TRng rng{3001u + frame};
  float spread = 2.5f + frame * 2.2f;
  // Alpha goes 255, 200, 145, 90 over frames 0 to 3. From frame 5 on it would be negative, which
  // QColor does not accept, so a longer animation needs a smaller step.
  int fade = 255 - frame * 55;
  for (int i = 0; i < 14 + frame * 4; ++i) {
    float a = RngRange(rng, 0, 6.283f), d = spread * std::sqrt(RngFloat(rng));
    // y grows downwards, so the frame term makes the cloud sink as it spreads. Dust subtracts its
    // own and rises.
    QPointF at(10 + std::cos(a) * d, 13 + std::sin(a) * d * 0.8f + frame * 0.8f);
    Fill(p, QColor(int(RngRange(rng, 120, 200)), 10, 14, fade));
    float r = RngRange(rng, 0.8f, 2.2f) * (frame == 0 ? 1.4f : 1.0f);
    p.drawEllipse(at, r, r);
  }
  return KeyOutDither(art, KeyCyan);
}

QImage Dust(int frame) {
  QImage art = NewArt(20, 20);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  TRng rng{3101u + frame};
  // The spark appears in the first frame alone, and the puffs are painted over it.
  if (frame == 0) {
    Fill(p, QColor(255, 230, 150));
    p.drawEllipse(QPointF(10, 13), 2.5, 2.5);
  }
  float spread = 2 + frame * 2.0f;
  int fade = 240 - frame * 50;
  for (int i = 0; i < 12; ++i) {
    float a = RngRange(rng, 0, 6.283f), d = spread * std::sqrt(RngFloat(rng));
    QPointF at(10 + std::cos(a) * d, 13 + std::sin(a) * d * 0.7f - frame * 0.7f);
    // One grey level with less green and still less blue gives a dusty brown. The lowest draw,
    // 120, leaves blue at 98, so no channel drops below zero.
    int g = int(RngRange(rng, 120, 175));
    Fill(p, QColor(g, g - 8, g - 22, fade));
    float r = RngRange(rng, 1.5f, 3.0f) + frame * 0.4f;
    p.drawEllipse(at, r, r);
  }
  return KeyOutDither(art, KeyCyan);
}

QImage SpawnFlash(int frame) {
  // A saturated blue beam round a warm white core, with gold and white sparks: pale blues
  // alone vanish against the grey floor and ceiling.
  QImage art = NewArt(32, 56);
  P p(&art);
  p.setRenderHint(P::Antialiasing);
  // It opens wide and then closes to a thin line while the sparks fly off: it fades by
  // narrowing, so little of it is left to the dither, whose squares look coarse up close.
  float w = 14 - frame * 3.0f;
  int fade = 255 - frame * 16;
  QLinearGradient beam(16 - w, 0, 16 + w, 0);
  // The outer stops have zero alpha, so the sides of the beam fade out instead of ending in a hard
  // edge.
  beam.setColorAt(0, QColor(30, 70, 255, 0));
  beam.setColorAt(0.22, QColor(40, 100, 255, fade));
  beam.setColorAt(0.5, QColor(190, 220, 255, fade));
  beam.setColorAt(0.78, QColor(40, 100, 255, fade));
  beam.setColorAt(1, QColor(30, 70, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(beam);
  // The top drops by 4 a frame and the height shrinks by the same amount, so the foot of the beam
  // stays at 56.
  p.drawRect(QRectF(16 - w, 4 + frame * 4, 2 * w, 52 - frame * 4));
  Fill(p, QColor(255, 246, 214, fade));
  p.drawRect(QRectF(16 - w * 0.3f, 6 + frame * 4, w * 0.6f, 48 - frame * 4));
  TRng rng{3201u + frame};
  for (int i = 0; i < 10 + frame * 4; ++i) {
    QPointF at(RngRange(rng, 16 - w - 4, 16 + w + 4), RngRange(rng, 4, 55));
    // Sparks alternate between gold and white and are a little more solid than the beam. The limit
    // matters in the first two frames, where fade + 20 is 275 and 259, beyond the largest alpha of
    // 255.
    Fill(p, i % 2 == 0 ? QColor(255, 214, 80, std::min(255, fade + 20))
                       : QColor(240, 246, 255, std::min(255, fade + 20)));
    p.drawEllipse(at, 1.0, 1.0);
  }
  Fill(p, QColor(50, 110, 255, fade));
  p.drawEllipse(QRectF(16 - w - 4, 52, 2 * w + 8, 4));
  return KeyOutDither(art, KeyCyan);
}

}  // namespace

// The place in the array decides the letter in the file name, so inserting or moving an entry
// renames all the pictures between its old and new place. Entries that use random numbers seed
// their own generator, so a change to one picture leaves the others as they were.
void MakeDecorations(const QString& dir) {
  QImage decor[26] = {
      CeilingLamp(),                                     // a
      Puddle(),                                          // b
      Chandelier(),                                      // c
      Bones(),                                           // d
      Barrel(Rgb(140, 92, 48), Rgb(70, 70, 74), false),  // e
      Pillar(),                                          // f
      PottedPlant(),                                     // g
      TableChairs(),                                     // h
      Armour(),                                          // i
      Well(),                                            // j
      Tree(),                                            // k
      Vase(),                                            // l
      Cage(),                                            // m
      Flag(),                                            // n
      LampPost(),                                        // o
      Crates(),                                          // p
      Bust(),                                            // q
      Barrel(Rgb(60, 120, 60), Rgb(50, 80, 50), true),   // r
      Bed(),                                             // s
      SpearRack(),                                       // t
      Sacks(),                                           // u
      Brazier(),                                         // v
      Bush(),                                            // w
      Rubble(),                                          // x
      Candelabra(),                                      // y
      Gravestone(),                                      // z
  };
  // QChar turns the sum back into a letter; 'a' + i alone is an int.
  for (int i = 0; i < 26; ++i) SaveBmp(decor[i], dir + "/sprites/d" + QChar('a' + i) + ".bmp");
}

namespace {

// A pickup gets a soft dark patch of floor under it, two rows deep and a little wider than
// it, so that it sits on the floor instead of floating just above it.
QImage WithShadow(const QImage& keyed) {
  // Takes the top left pixel as the background colour, so a pickup must leave that corner empty.
  const QRgb key = keyed.pixel(0, 0);
  const int w = keyed.width(), h = keyed.height();
  // Starts as an empty range, which the first pixel found replaces. If there is none, x1 stays at
  // -1, and the test below returns the enlarged picture without a shadow.
  int x0 = w, x1 = -1;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (keyed.pixel(x, y) != key) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
  // Two columns more on each side and two rows more at the bottom. The picture moves right by 2
  // but not down, so the new rows lie under it.
  QImage out(w + 4, h + 2, QImage::Format_RGB32);
  out.fill(key);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) out.setPixel(x + 2, y, keyed.pixel(x, y));
  if (x1 < 0) return out;
  // The centre includes the shift of 2. For pixels from x0 = 0 to x1 = 15, cx is 9.5 and rx is 10,
  // so in row h the shadow takes all columns from 0 to 19, two beyond the pickup on either side.
  const float cx = (x0 + x1) / 2.0f + 2, rx = (x1 - x0) / 2.0f + 2.5f;
  // Covers the last two rows of the pickup as well, so that the shadow also shows in the gaps
  // beside its foot. The height must be at least 2, or y would start below zero.
  for (int y = h - 2; y < h + 2; ++y)
    for (int x = 0; x < w + 4; ++x) {
      const float dx = (x - cx) / rx, dy = (y - (h + 0.0f)) / 2.0f;
      const float r = dx * dx + dy * dy;
      // Beyond the ellipse nothing is drawn, and a pixel that already belongs to the pickup is
      // kept, so the shadow lies behind it.
      if (r > 1 || out.pixel(x, y) != key) continue;
      // Two solid greys, darker in the middle, stand in for a soft edge, because a pixel of a
      // keyed picture is either shown or not.
      const int shade = r < 0.5f ? 52 : 72;
      out.setPixel(x, y, qRgb(shade, shade, shade + 2));
    }
  return out;
}

}  // namespace

// The place in the array is the number in the file name. The guns at 7, 8 and 9 are weapons 3, 4
// and 5, so the two numberings must not be mixed up.
void MakeItems(const QString& dir) {
  QImage items[10] = {
      Clip(), AmmoBox(), RifleRounds(),        Medkit(16, 12),       Medkit(28, 19),
      Vest(), Helmet(),  GunPickup(3, 36, 14), GunPickup(4, 44, 16), GunPickup(5, 54, 12)};
  for (int i = 0; i < 10; ++i) {
    // Has to come before both saves, so that the sprite and the picture for the help pages show
    // the same shadow.
    items[i] = WithShadow(items[i]);
    SaveBmp(items[i], dir + "/sprites/it" + QString::number(i) + ".bmp");
    SavePng(KeyedToAlpha(items[i], 2), dir + "/help/img/it" + QString::number(i) + ".png");
  }
}

// Writes frames 0 to 3 of three effects, named by effect and then by frame. The fading and
// narrowing in the drawing functions are worked out for these four frames, so raising the limit
// means checking those formulas too.
void MakeEffects(const QString& dir) {
  for (int f = 0; f < 4; ++f) {
    QString n = QString::number(f);
    SaveBmp(Blood(f), dir + "/sprites/e0_" + n + ".bmp");
    SaveBmp(Dust(f), dir + "/sprites/e1_" + n + ".bmp");
    SaveBmp(SpawnFlash(f), dir + "/sprites/e2_" + n + ".bmp");
  }
}
