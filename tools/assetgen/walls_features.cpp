// The walls that show one thing painted over a base: the door, the banner, the painting,
// the barred window, the shield and the torch. Their details stay clear of the borders.
#include <QPainterPath>

#include "canvas.h"
#include "walls.h"

// Paints single objects onto a base wall, which is either made on the spot or, for Banner and
// Plaque, passed in by value and returned painted. Each method opens a QPainter on that image and
// works from back to front, so later shapes cover earlier ones and the order of the calls makes
// the picture. Positions are plain texel numbers for a 64 by 64 image and do not follow N.
QImage Door() {
  TRgbF wood = Rgb(120, 78, 40);
  QImage img = Wood(wood, 8, 51);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TRgbF iron = Rgb(70, 72, 76);
  // Iron frame and bands.
  p.setPen(Qt::NoPen);
  for (int band : {8, 50}) {
    // Three rectangles of shrinking height leave one light row on top, four rows of plain iron and
    // one dark row below; for the band at 8 these are row 8, rows 9 to 12 and row 13. They span
    // the full width so that bands meet across neighbouring doors.
    p.setBrush(ToColor(Scale(iron, 0.6f)));
    p.drawRect(0, band, 64, 6);
    p.setBrush(ToColor(iron));
    p.drawRect(0, band, 64, 5);
    p.setBrush(ToColor(Scale(iron, 1.4f)));
    p.drawRect(0, band, 64, 1);
    for (int x = 4; x < 64; x += 12) Rivet(p, x, band + 2.5f, iron);
  }
  // Rivet has left its own brush behind, so it must be set again here.
  p.setBrush(ToColor(Scale(iron, 0.5f)));
  p.drawRect(0, 0, 2, 64);
  p.drawRect(62, 0, 2, 64);
  // A ring handle.
  p.setBrush(Qt::NoBrush);
  // The dark ring is wider and half a texel lower than the brass one drawn next, so it shows as
  // its shadow.
  p.setPen(QPen(ToColor(Rgb(40, 38, 36)), 2.2));
  p.drawEllipse(QPointF(50, 34), 3.4, 3.4);
  p.setPen(QPen(ToColor(Rgb(176, 150, 80)), 1.4));
  p.drawEllipse(QPointF(50, 33.5), 3.4, 3.4);
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Rgb(60, 56, 50)));
  p.drawRect(48, 28, 4, 3);
  return img;
}

QImage Banner(TRgbF cloth, TRgbF trim, QImage stone) {
  QPainter p(&stone);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = Poly({{17, 5}, {47, 5}, {47, 55}, {32, 47}, {17, 55}});
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 90));
  p.drawPath(shape.translated(2, 2));
  // Seven stops lie 5 texels apart from x 17 to 47, bright at the even ones and dark at the odd,
  // which gives three dark folds and bright outer edges.
  QLinearGradient folds(17, 0, 47, 0);
  for (int i = 0; i <= 6; ++i)
    folds.setColorAt(i / 6.0, ToColor(Scale(cloth, i % 2 ? 0.78f : 1.08f)));
  p.setBrush(folds);
  p.drawPath(shape);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ToColor(trim), 1.6));
  const QPainterPath inner = Poly({{20, 8}, {44, 8}, {44, 50}, {32, 44}, {20, 50}});
  p.drawPath(inner);
  // The house emblem: a ring around a tower.
  p.setPen(QPen(ToColor(trim), 2.0));
  p.drawEllipse(QPointF(32, 25), 8, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(trim));
  p.drawRect(QRectF(29, 20, 6, 10));
  p.drawRect(QRectF(28, 18, 2, 3));
  p.drawRect(QRectF(31, 18, 2, 3));
  p.drawRect(QRectF(34, 18, 2, 3));
  // Rod it hangs from.
  p.setBrush(ToColor(Rgb(60, 44, 26)));
  // The rod comes after the cloth to hide its top edge at y 5.
  p.drawRect(QRectF(14, 3, 36, 3));
  p.setBrush(ToColor(trim));
  p.drawEllipse(QPointF(14, 4.5), 2, 2);
  p.drawEllipse(QPointF(50, 4.5), 2, 2);
  return stone;
}

QImage Picture() {
  QImage img = Wood(Rgb(96, 60, 34), 16, 77);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF outer(11, 10, 42, 36), inner(15, 14, 34, 28);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 100));
  p.drawRect(outer.translated(2, 2));
  QLinearGradient gold(0, 10, 0, 46);
  gold.setColorAt(0, QColor(236, 200, 100));
  gold.setColorAt(0.5, QColor(170, 124, 40));
  gold.setColorAt(1, QColor(110, 76, 24));
  p.setBrush(gold);
  // The gold fills the whole rectangle; the painting later covers all but a rim 4 texels wide.
  p.drawRect(outer);
  // The painting: an evening valley with a castle on the hill.
  p.setClipRect(inner);
  QLinearGradient sky(0, 14, 0, 34);
  sky.setColorAt(0, QColor(60, 80, 150));
  sky.setColorAt(1, QColor(230, 150, 90));
  p.setBrush(sky);
  p.drawRect(inner);
  // The sun goes in before the hills so that the far ridge hides its lower edge.
  p.setBrush(QColor(250, 220, 130));
  p.drawEllipse(QPointF(40, 28), 3.5, 3.5);
  QPainterPath far;
  far.moveTo(15, 34);
  far.cubicTo(22, 26, 28, 30, 34, 31);
  far.cubicTo(40, 32, 44, 27, 49, 30);
  far.lineTo(49, 42);
  far.lineTo(15, 42);
  p.setBrush(QColor(80, 96, 110));
  p.drawPath(far);
  QPainterPath near;
  near.moveTo(15, 38);
  near.cubicTo(24, 33, 32, 36, 49, 36);
  near.lineTo(49, 42);
  near.lineTo(15, 42);
  p.setBrush(QColor(52, 92, 48));
  p.drawPath(near);
  p.setBrush(QColor(50, 50, 60));
  p.drawRect(QRectF(21, 26, 6, 8));
  p.drawRect(QRectF(20, 24, 2, 3));
  p.drawRect(QRectF(23, 24, 2, 3));
  p.drawRect(QRectF(26, 24, 2, 3));
  // The clip has to go before the frame's lines are drawn: the highlight at y 10.5 lies outside
  // inner and would vanish.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(90, 60, 20), 1));
  p.drawRect(inner);
  p.setPen(QPen(QColor(255, 230, 150), 0.8));
  p.drawLine(QPointF(11.5, 10.5), QPointF(52.5, 10.5));
  return img;
}

QImage BarredWindow() {
  QImage img = GreyStone(91);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arch;
  arch.moveTo(20, 50);
  arch.lineTo(20, 24);
  // The arc starts at its left end, (20, 24), and the negative sweep takes it clockwise over the
  // top at y 12 to (44, 24).
  arch.arcTo(QRectF(20, 12, 24, 24), 180, -180);
  arch.lineTo(44, 50);
  arch.closeSubpath();
  // The stroke is centred on the outline, so the night fill below covers its inner half and leaves
  // a rim about 1.5 texels wide.
  p.setPen(QPen(QColor(170, 168, 160), 3));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arch);
  QLinearGradient night(0, 12, 0, 50);
  night.setColorAt(0, QColor(14, 18, 44));
  night.setColorAt(1, QColor(40, 44, 80));
  p.setPen(Qt::NoPen);
  p.setBrush(night);
  p.drawPath(arch);
  p.setBrush(QColor(230, 230, 200));
  p.drawEllipse(QPointF(37, 22), 2.5, 2.5);
  p.setPen(QPen(QColor(36, 34, 32), 2));
  for (int x = 25; x < 44; x += 5) p.drawLine(x, 12, x, 50);
  p.drawLine(20, 31, 44, 31);
  p.setPen(QPen(QColor(110, 106, 100), 3));
  p.drawLine(18, 51, 46, 51);
  return img;
}

QImage Plaque(QImage stone) {
  QPainter p(&stone);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shield;
  shield.moveTo(20, 14);
  shield.lineTo(44, 14);
  shield.lineTo(44, 32);
  shield.quadTo(44, 46, 32, 52);
  shield.quadTo(20, 46, 20, 32);
  shield.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawPath(shield.translated(2, 2));
  QLinearGradient metal(20, 14, 44, 52);
  metal.setColorAt(0, QColor(220, 200, 120));
  metal.setColorAt(1, QColor(120, 90, 30));
  p.setBrush(metal);
  p.drawPath(shield);
  // The shield's outline drawn in by 3 texels at the top and sides and 4 at the tip, so the metal
  // stays visible as a rim.
  QPainterPath field;
  field.moveTo(23, 17);
  field.lineTo(41, 17);
  field.lineTo(41, 32);
  field.quadTo(41, 43, 32, 48);
  field.quadTo(23, 43, 23, 32);
  field.closeSubpath();
  p.setBrush(QColor(140, 26, 30));
  p.drawPath(field);
  // A gold chevron over three roundels.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(230, 210, 130), 3.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p.drawPolyline(QPolygonF({QPointF(24, 34), QPointF(32, 24), QPointF(40, 34)}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 210, 130));
  p.drawEllipse(QPointF(27, 21), 2, 2);
  p.drawEllipse(QPointF(37, 21), 2, 2);
  p.drawEllipse(QPointF(32, 40), 2, 2);
  return stone;
}

QImage Torch() {
  QImage img = GreyStone(1201);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Warm glow on the stones around the flame.
  QRadialGradient glow(QPointF(32, 22), 20);
  // Alpha falls to 0 at radius 20, the radius of the circle drawn, so the glow ends without a
  // visible edge.
  glow.setColorAt(0, QColor(255, 170, 60, 120));
  glow.setColorAt(1, QColor(255, 140, 40, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(32, 22), 20, 20);
  p.setBrush(QColor(50, 40, 34));
  p.drawRect(QRectF(29, 28, 6, 16));
  p.drawRect(QRectF(26, 40, 12, 3));
  p.setBrush(QColor(90, 74, 60));
  p.drawRect(QRectF(29, 28, 2, 16));
  QPainterPath flame;
  flame.moveTo(32, 10);
  flame.cubicTo(36, 16, 38, 22, 35, 28);
  flame.lineTo(29, 28);
  flame.cubicTo(26, 22, 29, 17, 32, 10);
  p.setBrush(QColor(240, 120, 30));
  p.drawPath(flame);
  p.setBrush(QColor(255, 220, 90));
  // This overload takes a bounding rectangle, not a centre and radii: the core spans x 30 to 34
  // and y 18 to 27.
  p.drawEllipse(QRectF(30, 18, 4, 9));
  return img;
}
