// The lights among the decorations: the two that hang from the ceiling (on the magenta
// key) and the three that stand.
#include <QPainterPath>
#include <cmath>

#include "canvas.h"
#include "decorations.h"

using P = QPainter;

// The rod meets the top border at x = 11 to 13, well away from the corner pixel that must keep the
// magenta key.
QImage CeilingLamp() {
  return KeyedArt(24, 28, KeyMagenta, [&](P& p) {
    Fill(p, QColor(40, 40, 40));
    p.drawRect(QRectF(11, 0, 2, 14));
    const QPainterPath shade = Poly({{8, 13}, {16, 13}, {22, 22}, {2, 22}});
    p.setBrush(Cylinder(2, 22, Rgb(50, 110, 70)));
    p.drawPath(shade);
    Fill(p, QColor(255, 240, 170));
    p.drawEllipse(QRectF(7, 20, 10, 6));
    Fill(p, QColor(255, 255, 225));
    p.drawEllipse(QRectF(9.5, 21, 5, 3.5));
    // The rim follows the bulb so that it crosses in front, leaving the bulb's lower part showing
    // beneath the shade.
    Fill(p, QColor(200, 200, 150));
    p.drawRect(QRectF(2, 21, 20, 1.5));
  });
}

QImage Chandelier() {
  return KeyedArt(48, 32, KeyMagenta, [&](P& p) {
    Outline(p, QColor(90, 70, 30), 1.2f);
    // Links are 3.5 tall but only 3 apart, so neighbours overlap and the chain looks joined.
    for (int y = 0; y < 12; y += 3) p.drawEllipse(QRectF(22.5, y, 3, 3.5));
    p.drawLine(QPointF(24, 12), QPointF(6, 20));
    p.drawLine(QPointF(24, 12), QPointF(42, 20));
    p.drawLine(QPointF(24, 12), QPointF(16, 22));
    p.drawLine(QPointF(24, 12), QPointF(32, 22));
    // The ring and its candle cups.
    p.setPen(QPen(ToColor(kGold), 2.4));
    p.drawEllipse(QRectF(4, 18, 40, 8));
    p.setPen(QPen(ToColor(Scale(kGold, 1.3f)), 1));
    // Qt angles run counter-clockwise from three o'clock, so 200 to 340 degrees is the lower,
    // nearer side of the ring, picked out in lighter gold.
    p.drawArc(QRectF(4, 18, 40, 8), 200 * 16, 140 * 16);
    for (float x : {5.0f, 14.0f, 24.0f, 34.0f, 43.0f}) {
      // y is the foot of the candle, set lower for the three inner ones to follow the ring's near
      // curve. The comparisons are exact because these literals all fit a float precisely. At x =
      // 5 the candle spans 13.5 to 20.5, with its flame above.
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
  });
}

QImage LampPost() {
  return KeyedArt(20, 64, KeyCyan, [&](P& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Cylinder(8, 12, Rgb(50, 54, 60)));
    p.drawRect(QRectF(8.5, 14, 3, 46));
    p.setBrush(Cylinder(4, 16, Rgb(50, 54, 60)));
    // The base starts at y = 58 and hides the pole's foot, which ends at 60.
    p.drawRect(QRectF(5, 58, 10, 6));
    p.drawRect(QRectF(6, 12, 8, 3));
    QRadialGradient glow(QPointF(10, 7), 7);
    glow.setColorAt(0, QColor(255, 250, 200));
    glow.setColorAt(1, QColor(240, 180, 70));
    p.setBrush(glow);
    p.drawRect(QRectF(5, 3, 10, 9));
    // Outline clears the brush, so repeating the same rectangle adds only the frame and leaves the
    // glow visible.
    Outline(p, QColor(40, 42, 46), 1.2f);
    p.drawRect(QRectF(5, 3, 10, 9));
    p.drawLine(QPointF(10, 3), QPointF(10, 12));
    Fill(p, QColor(40, 42, 46));
    const QPainterPath cap = Poly({{3, 3.5}, {10, 0}, {17, 3.5}});
    p.drawPath(cap);
  });
}

QImage Brazier() {
  return KeyedArt(28, 40, KeyCyan, [&](P& p) {
    p.setPen(QPen(QColor(60, 58, 56), 2));
    p.drawLine(QPointF(14, 22), QPointF(4, 40));
    p.drawLine(QPointF(14, 22), QPointF(24, 40));
    p.drawLine(QPointF(14, 22), QPointF(14, 40));
    // The flame is painted before the bowl, which hides its flat lower edge at y = 18.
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
    // This chord is the lower half of the ellipse, from y = 17 down to 24. It also covers the
    // point at y = 22 where the three legs meet.
    p.drawChord(QRectF(3, 10, 22, 14), 180 * 16, 180 * 16);
  });
}

QImage Candelabra() {
  return KeyedArt(20, 40, KeyCyan, [&](P& p) {
    p.setPen(QPen(ToColor(kGold), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(10, 10), QPointF(10, 38));
    // The lower half of this ellipse ends at x = 3 and x = 17 on y = 10, exactly where the two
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
  });
}
