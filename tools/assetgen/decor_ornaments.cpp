// The ornaments among the decorations: a pillar, a suit of armour, a vase, a flag, a bust
// and a gravestone.
#include <QPainterPath>
#include <cmath>

#include "canvas.h"
#include "decorations.h"

using P = QPainter;

// Builds upright sprites from simple QPainter shapes, each function returning its own QImage
// through a KeyedArt lambda. Cylinder brushes take a left and right x, usually close to the
// shape's own sides, to shade flat shapes as if round. Parts are laid from back to front and often
// overlap slightly, so later ones cover the seams. Pen and brush carry over from one step to the
// next within a lambda, so moving a drawing call can change its colour or outline.
QImage Pillar() {
  // Capital and base stop one column short of the edges: pixel (0, 0) is the key.
  return KeyedArt(30, 64, KeyCyan, [&](P& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(1, 29, kStone));
    p.drawRect(QRectF(1, 0, 28, 6));
    p.drawRect(QRectF(1, 57, 28, 7));
    p.setBrush(Cylinder(3, 27, Scale(kStone, 0.95f)));
    // This ring and its twin at the base overlap the slabs by one row, and the shaft fits exactly
    // between them, from 8 to 55.
    p.drawRect(QRectF(3, 5, 24, 3));
    p.drawRect(QRectF(3, 55, 24, 3));
    p.setBrush(Cylinder(5, 25, kStone));
    p.drawRect(QRectF(5, 8, 20, 47));
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    for (float x : {9.5f, 14.5f, 19.5f}) p.drawLine(QPointF(x, 9), QPointF(x, 54));
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Each light line sits one column left of a dark one, so the pair reads as a carved groove.
    for (float x : {8.5f, 13.5f}) p.drawLine(QPointF(x, 9), QPointF(x, 54));
  });
}

QImage Armour() {
  return KeyedArt(32, 62, KeyCyan, [&](P& p) {
    TRgbF steel = Rgb(160, 166, 176);
    // Halberd behind the figure.
    Fill(p, QColor(90, 60, 34));
    p.drawRect(QRectF(26, 4, 2, 56));
    Fill(p, ToColor(steel));
    const QPainterPath axe = Poly({{27, 0}, {29, 6}, {27, 8}});
    p.drawPath(axe);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at 90
    // and sweeping 180 keeps the left half, x 22 to 28, with its flat side on the shaft's right
    // edge.
    p.drawChord(QRectF(22, 6, 12, 10), 90 * 16, 180 * 16);
    p.setBrush(Cylinder(9, 23, Rgb(70, 60, 50)));
    p.drawRect(QRectF(6, 56, 20, 6));  // stand
    // Each plate is shaded across its own width, so limbs, chest and helm each look round by
    // themselves.
    auto part = [&](QRectF r) {
      p.setBrush(Cylinder(float(r.left()), float(r.right()), steel));
      p.drawRoundedRect(r, 2, 2);
    };
    // From here the order runs from the legs up: the breastplate covers the leg tops, the
    // pauldrons cover the tops of arms and chest, and the helm overlaps the pauldrons.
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
  });
}

QImage Vase() {
  return KeyedArt(22, 32, KeyCyan, [&](P& p) {
    QPainterPath v;
    v.moveTo(8, 0);
    v.lineTo(14, 0);
    v.quadTo(12, 6, 14, 9);
    v.cubicTo(24, 14, 22, 28, 15, 32);
    v.lineTo(7, 32);
    // The control point at x -2 lies outside the picture, but the curve only bends toward it:
    // halfway along, x is (7 + 0 - 6 + 8) / 8, about 1.1.
    v.cubicTo(0, 28, -2, 14, 8, 9);
    v.quadTo(10, 6, 8, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(0, 22, Rgb(210, 214, 224)));
    p.drawPath(v);
    p.setPen(QPen(QColor(40, 70, 150), 1.4));
    // The lower half of the ellipse sags from y 16 to 19, so the band seems to wrap round the
    // belly.
    p.drawArc(QRectF(3, 13, 16, 6), 180 * 16, 180 * 16);
    p.drawArc(QRectF(3, 20, 16, 6), 180 * 16, 180 * 16);
    Fill(p, QColor(40, 70, 150));
    p.drawEllipse(QRectF(9, 14, 4, 4));
  });
}

QImage Flag() {
  return KeyedArt(30, 64, KeyCyan, [&](P& p) {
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
    // The lower edge is the upper curve run backwards and moved down by 20. Change both together
    // to keep the cloth the same height throughout.
    cloth.cubicTo(20, 29, 14, 22, 5.5, 25);
    cloth.closeSubpath();
    // Alternating dark and light stops suggest folds; the lightest falls at x 15.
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
    // The small green disc shares the gold one's centre, (17.5, 14.5), leaving a ring 2.5 wide.
    Fill(p, QColor(40, 110, 64));
    p.drawEllipse(QRectF(15.5, 12.5, 4, 4));
  });
}

QImage Bust() {
  return KeyedArt(24, 50, KeyCyan, [&](P& p) {
    TRgbF marble = Rgb(200, 196, 186);
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(3, 21, Scale(marble, 0.8f)));
    p.drawRect(QRectF(4, 24, 16, 24));
    p.drawRect(QRectF(2, 22, 20, 3));
    p.drawRect(QRectF(2, 46, 20, 4));
    p.setBrush(Cylinder(2, 22, marble));
    // A sweep of 180 degrees from 0 keeps the upper half, giving rounded shoulders with a flat
    // underside.
    p.drawChord(QRectF(2, 12, 20, 18), 0, 180 * 16);
    p.drawRect(QRectF(9, 10, 6, 6));
    p.setBrush(Cylinder(6, 18, marble));
    p.drawEllipse(QRectF(6.5, 1, 11, 12));
    Fill(p, QColor(120, 116, 108));
    p.drawRect(QRectF(9, 6, 2, 1));
    p.drawRect(QRectF(13, 6, 2, 1));
    p.drawRect(QRectF(10.5, 10, 3, 0.8));
  });
}

QImage Gravestone() {
  return KeyedArt(28, 32, KeyCyan, [&](P& p) {
    QPainterPath stone;
    stone.moveTo(4, 30);
    stone.lineTo(4, 10);
    // The arc starts at (4, 10), where the side ends, and the negative sweep runs clockwise over
    // the top to (24, 10). A positive one would dip through the stone instead.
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
    // Painted last, the grass hides the stone's foot at y 30 and runs past the bottom edge, so the
    // sprite meets the ground.
    p.drawEllipse(QRectF(0, 27, 28, 6));
  });
}
