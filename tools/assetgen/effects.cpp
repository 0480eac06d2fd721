// The short-lived effects, four frames each: blood, the dust of a shot in a wall, and the
// flash of a player spawning. They fade in an ordered dither.
#include <algorithm>
#include <cmath>

#include "assetgen.h"
#include "canvas.h"

namespace {

using P = QPainter;

QImage Blood(int frame) {
  return DitheredArt(20, 20, KeyCyan, [&](P& p) {
    TRng rng{3001u + frame};
    float spread = 2.5f + frame * 2.2f;
    int fade = 255 - frame * 55;
    for (int i = 0; i < 14 + frame * 4; ++i) {
      float a = RngRange(rng, 0, 6.283f), d = spread * std::sqrt(RngFloat(rng));
      QPointF at(10 + std::cos(a) * d, 13 + std::sin(a) * d * 0.8f + frame * 0.8f);
      Fill(p, QColor(int(RngRange(rng, 120, 200)), 10, 14, fade));
      float r = RngRange(rng, 0.8f, 2.2f) * (frame == 0 ? 1.4f : 1.0f);
      p.drawEllipse(at, r, r);
    }
  });
}

QImage Dust(int frame) {
  return DitheredArt(20, 20, KeyCyan, [&](P& p) {
    TRng rng{3101u + frame};
    if (frame == 0) {
      Fill(p, QColor(255, 230, 150));
      p.drawEllipse(QPointF(10, 13), 2.5, 2.5);
    }
    float spread = 2 + frame * 2.0f;
    int fade = 240 - frame * 50;
    for (int i = 0; i < 12; ++i) {
      float a = RngRange(rng, 0, 6.283f), d = spread * std::sqrt(RngFloat(rng));
      QPointF at(10 + std::cos(a) * d, 13 + std::sin(a) * d * 0.7f - frame * 0.7f);
      int g = int(RngRange(rng, 120, 175));
      Fill(p, QColor(g, g - 8, g - 22, fade));
      float r = RngRange(rng, 1.5f, 3.0f) + frame * 0.4f;
      p.drawEllipse(at, r, r);
    }
  });
}

QImage SpawnFlash(int frame) {
  // A saturated blue beam round a warm white core, with gold and white sparks: pale blues
  // alone vanish against the grey floor and ceiling.
  return DitheredArt(32, 56, KeyCyan, [&](P& p) {
    // It opens wide and then closes to a thin line while the sparks fly off: it fades by
    // narrowing, so little of it is left to the dither, whose squares look coarse up close.
    float w = 14 - frame * 3.0f;
    int fade = 255 - frame * 16;
    QLinearGradient beam(16 - w, 0, 16 + w, 0);
    beam.setColorAt(0, QColor(30, 70, 255, 0));
    beam.setColorAt(0.22, QColor(40, 100, 255, fade));
    beam.setColorAt(0.5, QColor(190, 220, 255, fade));
    beam.setColorAt(0.78, QColor(40, 100, 255, fade));
    beam.setColorAt(1, QColor(30, 70, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(beam);
    p.drawRect(QRectF(16 - w, 4 + frame * 4, 2 * w, 52 - frame * 4));
    Fill(p, QColor(255, 246, 214, fade));
    p.drawRect(QRectF(16 - w * 0.3f, 6 + frame * 4, w * 0.6f, 48 - frame * 4));
    TRng rng{3201u + frame};
    for (int i = 0; i < 10 + frame * 4; ++i) {
      QPointF at(RngRange(rng, 16 - w - 4, 16 + w + 4), RngRange(rng, 4, 55));
      Fill(p, i % 2 == 0 ? QColor(255, 214, 80, std::min(255, fade + 20))
                         : QColor(240, 246, 255, std::min(255, fade + 20)));
      p.drawEllipse(at, 1.0, 1.0);
    }
    Fill(p, QColor(50, 110, 255, fade));
    p.drawEllipse(QRectF(16 - w - 4, 52, 2 * w + 8, 4));
  });
}

}  // namespace

void MakeEffects(const QString& dir) {
  for (int f = 0; f < 4; ++f) {
    QString n = QString::number(f);
    SaveBmp(Blood(f), dir + "/sprites/e0_" + n + ".bmp");
    SaveBmp(Dust(f), dir + "/sprites/e1_" + n + ".bmp");
    SaveBmp(SpawnFlash(f), dir + "/sprites/e2_" + n + ".bmp");
  }
}
