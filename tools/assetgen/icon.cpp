// The desktop icon: a riveted steel badge with a red "V" cut into it and a sight ring
// around the point of the V. Drawn as shapes on a 256-unit square at every size, so the
// small icons are rendered, not shrunk, and stay crisp.
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "assetgen.h"
#include "canvas.h"

namespace {

QImage DrawIcon(int size) {
  return DrawArt(size, size, [&](QPainter& p) {
    p.scale(size / 256.0, size / 256.0);

    // The badge: a rounded square of dark blue steel, lit from the upper left.
    const QRectF badge(12, 12, 232, 232);
    QLinearGradient steel(badge.topLeft(), badge.bottomRight());
    steel.setColorAt(0, QColor(92, 110, 132));
    steel.setColorAt(0.55, QColor(46, 56, 72));
    steel.setColorAt(1, QColor(22, 26, 36));
    p.setPen(QPen(QColor(14, 16, 22), 6));
    p.setBrush(steel);
    p.drawRoundedRect(badge, 40, 40);
    p.setPen(QPen(QColor(150, 166, 186, 150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(badge.adjusted(9, 9, -9, -9), 32, 32);

    // Rivets in the corners, each a small lit dome.
    for (QPointF c : {QPointF(42, 42), QPointF(214, 42), QPointF(42, 214), QPointF(214, 214)}) {
      QRadialGradient dome(c - QPointF(2, 2), 9);
      dome.setColorAt(0, QColor(210, 216, 226));
      dome.setColorAt(1, QColor(70, 78, 92));
      p.setPen(QPen(QColor(18, 20, 26), 2));
      p.setBrush(dome);
      p.drawEllipse(c, 7.5, 7.5);
    }

    // The sight ring, behind the letter, centred on its point.
    const QPointF sight(128, 172);
    p.setPen(QPen(QColor(240, 196, 80), 9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(sight, 46, 46);
    p.setPen(QPen(QColor(240, 196, 80), 7, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(sight + QPointF(-70, 0), sight + QPointF(-52, 0));
    p.drawLine(sight + QPointF(52, 0), sight + QPointF(70, 0));
    p.drawLine(sight + QPointF(0, 52), sight + QPointF(0, 62));

    // The V: two slanted strokes meeting low, red hot at the top, dark at the point.
    const QPainterPath v =
        Poly({{46, 50}, {94, 50}, {128, 142}, {162, 50}, {210, 50}, {146, 206}, {110, 206}});
    QLinearGradient hot(QPointF(0, 50), QPointF(0, 206));
    hot.setColorAt(0, QColor(255, 120, 60));
    hot.setColorAt(0.5, QColor(214, 40, 30));
    hot.setColorAt(1, QColor(120, 14, 18));
    p.setPen(QPen(QColor(28, 8, 10), 7, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(hot);
    p.drawPath(v);
    // A highlight along the left edge of each stroke.
    p.setPen(QPen(QColor(255, 214, 170, 190), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(54, 56), QPointF(88, 56));
    p.drawLine(QPointF(170, 56), QPointF(202, 56));
  });
}

}  // namespace

void MakeIcons(const QString& dir) {
  for (int size : {64, 128, 256})
    SavePng(DrawIcon(size), dir + "/vorlen_" + QString::number(size) + ".png");
}
