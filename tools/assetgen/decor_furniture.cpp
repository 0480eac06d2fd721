// The furniture and stores among the decorations: barrels, table, well, crates, bed, rack,
// sacks and the cage.
#include <QPainterPath>
#include <cmath>

#include "canvas.h"
#include "decorations.h"

namespace {

using P = QPainter;

// Paints from back to front: base colour, plank joints, frame, brace, outline. The frame has to
// follow the joints because it covers their ends.
void Crate(P& p, QRectF r, TRgbF wood) {
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(wood));
  p.drawRect(r);
  p.setBrush(ToColor(Scale(wood, 0.82f)));
  // Joints start 4 below the top and stop short of the bottom edge: a crate from y = 20 to 44 gets
  // them at 24, 29, 34 and 39.
  for (float y = float(r.top()) + 4; y < r.bottom() - 2; y += 5)
    p.drawRect(QRectF(r.left(), y, r.width(), 1));
  float b = 3;
  p.setBrush(ToColor(Scale(wood, 1.25f)));
  p.drawRect(QRectF(r.left(), r.top(), r.width(), b));
  p.drawRect(QRectF(r.left(), r.top(), b, r.height()));
  // The dark bars come after the light ones, so they own the top-right and bottom-left corners
  // where the two pairs overlap.
  p.setBrush(ToColor(Scale(wood, 0.65f)));
  p.drawRect(QRectF(r.left(), r.bottom() - b, r.width(), b));
  p.drawRect(QRectF(r.right() - b, r.top(), b, r.height()));
  p.setPen(QPen(ToColor(Scale(wood, 1.1f)), 2.6));
  p.drawLine(QPointF(r.left() + b, r.bottom() - b), QPointF(r.right() - b, r.top() + b));
  p.setPen(QPen(ToColor(Scale(wood, 0.5f)), 0.8));
  p.setBrush(Qt::NoBrush);
  // The inset is half the 0.8 pen width, which keeps the stroke inside r. Crates that touch the
  // picture's border would otherwise lose part of their outline.
  p.drawRect(r.adjusted(0.4, 0.4, -0.4, -0.4));
}

}  // namespace

// The flag swaps the stave lines for a round mark between the lower two hoops; everything else is
// shared. The outline begins at x = 4, which leaves the corner pixel free for the key.
QImage Barrel(TRgbF body, TRgbF hoop, bool hazard) {
  return KeyedArt(28, 36, KeyCyan, [&](P& p) {
    QPainterPath shape;
    shape.moveTo(4, 1);
    shape.lineTo(24, 1);
    // A quadratic curve goes only halfway to its control point, so the side bulges to x = 26.5,
    // not 29. The left side mirrors it at 1.5, and the shading from 1 to 27 just spans the belly.
    shape.quadTo(29, 18, 24, 36);
    shape.lineTo(4, 36);
    shape.quadTo(-1, 18, 4, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(1, 27, body));
    p.drawPath(shape);
    if (!hazard) {
      p.setPen(QPen(QColor(0, 0, 0, 70), 0.8));
      for (float x : {8.0f, 12.5f, 17.0f, 21.0f}) p.drawLine(QPointF(x, 2), QPointF(x, 35));
    }
    p.setPen(Qt::NoPen);
    for (float y : {4.0f, 16.5f, 29.0f}) {
      p.setBrush(Cylinder(1, 27, hoop));
      p.drawRect(QRectF(2.2, y, 23.6, 3));
    }
    if (hazard) {
      Fill(p, QColor(230, 200, 40));
      p.drawEllipse(QRectF(9, 19.5, 10, 9));
      Fill(p, QColor(30, 30, 30));
      p.drawEllipse(QRectF(12.5, 22.5, 3, 3));
    }
    // The lid goes on last to cover the flat top edge and the upper ends of the stave lines.
    Fill(p, ToColor(Scale(body, 0.45f)));
    p.drawEllipse(QRectF(4, 0, 20, 3));
  });
}

QImage TableChairs() {
  return KeyedArt(60, 30, KeyCyan, [&](P& p) {
    // The flag mirrors the chair: the back stands at x or at x + 10, and the front leg takes the
    // opposite end of the seat.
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
    // The seats end at x = 13 and begin at x = 47, while the table top runs from 11 to 49. Both
    // chairs therefore tuck under it, two units below its underside.
    chair(1, true);
    chair(47, false);
    Fill(p, ToColor(Scale(kWood, 0.55f)));
    p.drawRect(QRectF(14, 14, 3, 16));
    p.drawRect(QRectF(43, 14, 3, 16));
    // The inner legs stop at y = 28 while the outer ones reach 30, so they read as the far pair.
    p.drawRect(QRectF(21, 14, 2.5, 14));
    p.drawRect(QRectF(37, 14, 2.5, 14));
    QLinearGradient top(0, 10, 0, 15);
    top.setColorAt(0, ToColor(Scale(kWood, 1.25f)));
    top.setColorAt(1, ToColor(Scale(kWood, 0.8f)));
    // Fill has already switched the pen off, so changing the brush alone keeps the top free of an
    // outline.
    p.setBrush(top);
    p.drawRect(QRectF(11, 10, 38, 5));
    // Something on the table: a jug and a plate.
    p.setBrush(Cylinder(24, 30, Rgb(150, 150, 170)));
    p.drawRect(QRectF(24, 4, 6, 6));
    Fill(p, QColor(200, 190, 160));
    p.drawEllipse(QRectF(33, 8, 10, 2.5));
  });
}

QImage Well() {
  return KeyedArt(52, 48, KeyCyan, [&](P& p) {
    Fill(p, ToColor(Scale(kWood, 0.8f)));
    p.drawRect(QRectF(6, 8, 3, 26));
    p.drawRect(QRectF(43, 8, 3, 26));
    const QPainterPath roof = Poly({{26, 0}, {50, 11}, {2, 11}});
    p.setBrush(Cylinder(2, 50, Rgb(140, 60, 40)));
    p.drawPath(roof);
    Fill(p, QColor(60, 40, 20));
    p.drawRect(QRectF(8, 17, 36, 2));
    p.setPen(QPen(QColor(150, 130, 100), 0.8));
    p.drawLine(QPointF(26, 18), QPointF(26, 26));
    // The bucket is painted before the ring and its dark opening. The opening starts at y = 28 and
    // hides the bucket's lower end, so it seems to hang into the shaft.
    Fill(p, ToColor(Scale(kWood, 0.7f)));
    p.drawRect(QRectF(23, 25, 6, 5));
    // The stone ring.
    p.setBrush(Cylinder(2, 50, kStone));
    p.drawRect(QRectF(2, 30, 48, 18));
    Fill(p, QColor(20, 24, 30));
    p.drawEllipse(QRectF(4, 28, 44, 6));
    p.setPen(QPen(QColor(60, 58, 54), 1));
    for (float y : {36.0f, 42.0f}) p.drawLine(QPointF(2, y), QPointF(50, y));
    // Three courses of height 6 fill y = 30 to 48. The joints start at x = 6 in the outer courses
    // and at 11 in the middle one, half of the spacing of 10, which gives a running bond.
    for (int row = 0; row < 3; ++row)
      for (float x = 6 + row % 2 * 5; x < 50; x += 10)
        p.drawLine(QPointF(x, 30 + row * 6), QPointF(x, 36 + row * 6));
  });
}

QImage Cage() {
  return KeyedArt(36, 58, KeyCyan, [&](P& p) {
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
    // The bars follow the skeleton so that they pass in front of it. They stand at x = 3, 8 and so
    // on to 33.
    for (float x = 3; x <= 33; x += 5) p.drawLine(QPointF(x, 14), QPointF(x, 56));
    p.setPen(QPen(ToColor(Scale(kIron, 1.3f)), 3));
    p.drawLine(QPointF(2, 56), QPointF(34, 56));
    p.drawLine(QPointF(2, 30), QPointF(34, 30));
    // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the ellipse.
    // Its centre line is y = 14, exactly where the bars begin.
    p.drawArc(QRectF(2, 4, 32, 20), 0, 180 * 16);
    p.drawLine(QPointF(18, 0), QPointF(18, 4));
    Fill(p, ToColor(Scale(kIron, 0.7f)));
    p.drawRect(QRectF(0, 56, 36, 2));
  });
}

QImage Crates() {
  return KeyedArt(50, 44, KeyCyan, [&](P& p) {
    Crate(p, QRectF(0, 20, 26, 24), Rgb(160, 120, 70));
    Crate(p, QRectF(24, 18, 26, 26), Rgb(150, 110, 64));
    // The upper crate comes last because it reaches y = 21, overlapping the tops of the lower two
    // at 20 and 18. Starting at x = 10 also keeps the corner pixel clear.
    Crate(p, QRectF(10, 0, 22, 21), Rgb(170, 130, 76));
  });
}

QImage Bed() {
  return KeyedArt(60, 24, KeyCyan, [&](P& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(ToColor(Scale(kWood, 0.7f)));
    // The headboard touches the left border but starts at y = 2; at y = 0 it would paint the
    // corner pixel and KeyOut would stop the program.
    p.drawRect(QRectF(0, 2, 4, 22));
    p.drawRect(QRectF(56, 8, 4, 16));
    p.drawRect(QRectF(2, 14, 56, 6));
    QLinearGradient blanket(0, 8, 0, 16);
    blanket.setColorAt(0, QColor(150, 60, 50));
    blanket.setColorAt(1, QColor(100, 36, 30));
    p.setBrush(blanket);
    p.drawRoundedRect(QRectF(14, 8, 43, 8), 2, 2);
    Fill(p, QColor(220, 216, 200));
    // The pillow covers the blanket's left end, where they overlap from x = 14 to 16.
    p.drawRoundedRect(QRectF(4, 8, 12, 6), 2, 2);
  });
}

QImage SpearRack() {
  return KeyedArt(44, 44, KeyCyan, [&](P& p) {
    for (int i = 0; i < 5; ++i) {
      // Five spears stand at x = 6, 14, 22, 30 and 38. Each tip reaches one unit below the top of
      // its shaft, so no gap shows between them.
      float x = 6 + i * 8;
      Fill(p, QColor(110, 76, 40));
      p.drawRect(QRectF(x - 0.8, 8, 1.6, 36));
      const QPainterPath tip = Poly({{x, 0}, {x + 2, 6}, {x, 9}, {x - 2, 6}});
      p.setBrush(QColor(190, 196, 206));
      p.drawPath(tip);
    }
    // One gradient spans the whole rack, so the right post comes out darker than the left. Rails
    // and posts follow the spears in order to cross in front of them.
    p.setBrush(Cylinder(0, 44, kWood));
    p.drawRect(QRectF(1, 18, 42, 3));
    p.drawRect(QRectF(1, 38, 42, 4));
    p.drawRect(QRectF(1, 16, 3, 28));
    p.drawRect(QRectF(40, 16, 3, 28));
  });
}

QImage Sacks() {
  return KeyedArt(40, 24, KeyCyan, [&](P& p) {
    TRgbF jute = Rgb(170, 146, 100);
    auto sack = [&](QRectF r) {
      p.setPen(Qt::NoPen);
      // The shading is built from each sack's own edges; a shared gradient would light the three
      // as one wide body.
      p.setBrush(Cylinder(float(r.left()), float(r.right()), jute));
      p.drawRoundedRect(r, 5, 5);
      p.setPen(QPen(ToColor(Scale(jute, 0.6f)), 1));
      p.drawLine(QPointF(r.center().x() - 2, r.top() + 2),
                 QPointF(r.center().x() + 2, r.top() + 2));
    };
    sack({0, 8, 18, 16});
    sack({22, 8, 18, 16});
    // Drawn last, this sack spans x = 10 to 29 and rests over both lower ones, hiding the gap
    // between 18 and 22.
    sack({10, 0, 19, 17});
  });
}
