// The players: a soldier built from body parts in three dimensions, posed for walking,
// firing and dying, and projected for each of the five view sectors. Unmirrored frames face
// screen left (sector 0 is seen from behind, 2 from the side, 4 from the front); the
// client mirrors them for the other side. Also the panel's faces in the same colours.
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "assetgen.h"
#include "canvas.h"

namespace {

constexpr float kPi = 3.14159265f;
float Rad(float deg) {
  return deg * kPi / 180.0f;
}

struct TVec {
  float F, L, U;  // forward, left, up, in pixels of the 64-row image
};
TVec operator+(TVec a, TVec b) {
  return {a.F + b.F, a.L + b.L, a.U + b.U};
}
TVec operator-(TVec a, TVec b) {
  return {a.F - b.F, a.L - b.L, a.U - b.U};
}
TVec operator*(TVec a, float s) {
  return {a.F * s, a.L * s, a.U * s};
}
float Dot(TVec a, TVec b) {
  return a.F * b.F + a.L * b.L + a.U * b.U;
}
float Len(TVec a) {
  return std::sqrt(Dot(a, a));
}
TVec Norm(TVec a) {
  return a * (1.0f / std::max(Len(a), 1e-6f));
}

// Tips the up axis towards forward by `deg` about a pivot (a lean or a fall).
TVec Pitch(TVec p, TVec pivot, float deg) {
  float a = Rad(deg), c = std::cos(a), s = std::sin(a);
  TVec d = p - pivot;
  return pivot + TVec{d.F * c + d.U * s, d.L, -d.F * s + d.U * c};
}

struct TLook {
  TRgbF Tunic, Trousers, Boots, Skin, Gear, Trim;
  int HeadGear;  // 0 steel helmet, 1 none (bald), 2 peaked cap
};

const TLook kLooks[4] = {
    // A darker, faintly green field grey: a plain grey would melt into the grey floor.
    {Rgb(82, 90, 84), Rgb(58, 62, 60), Rgb(22, 22, 24), Rgb(222, 172, 132), Rgb(34, 34, 38),
     Rgb(16, 16, 18), 0},
    {Rgb(58, 96, 48), Rgb(70, 74, 44), Rgb(44, 38, 28), Rgb(128, 176, 92), Rgb(0, 0, 0),
     Rgb(120, 40, 30), 1},
    {Rgb(160, 138, 90), Rgb(118, 92, 60), Rgb(60, 42, 28), Rgb(212, 160, 118), Rgb(106, 96, 62),
     Rgb(70, 54, 34), 0},
    {Rgb(52, 74, 150), Rgb(36, 46, 96), Rgb(22, 22, 26), Rgb(226, 180, 142), Rgb(40, 56, 120),
     Rgb(210, 170, 60), 2},
};

struct TPose {
  float Swing[2];     // hip angle of the left and the right leg, forward positive
  float Knee[2];      // how far each shin bends back
  float Lean;         // upper body, forward positive
  float Fall;         // whole body tipping backwards about the feet
  int Gun;            // 0 none (dropped), 1 carried, 2 aimed
  float Bob;          // the gun's small rise and fall with the steps
  TVec HandL, HandR;  // free hands, relative to the pelvis, when there is no gun
  float HeadTilt;
  float Sway;  // the hips shift over the foot that carries the weight
  bool Flash;
  bool Blood;
  bool DroppedGun;
};

struct TPart {
  int Kind;  // 0 capsule, 1 torso, 2 head, 3 flash, 4 ellipse on the floor
  TVec A, B;
  float W0, W1;
  TRgbF Colour;
  float Bias;
};

struct TFigure {
  std::vector<TPart> Parts;
  TVec Forward;  // facing, after the fall
  TVec Up;
  TVec HeadAt;
};

void Capsule(TFigure& fig, TVec a, TVec b, float w, TRgbF c, float bias = 0) {
  fig.Parts.push_back({0, a, b, w, w, c, bias});
}

// Elbow position for a two-bone arm reaching from shoulder to hand, bending outwards.
TVec Elbow(TVec shoulder, TVec hand, float upper, float fore, TVec pole) {
  TVec d = hand - shoulder;
  float dist = std::min(Len(d), upper + fore - 0.01f);
  TVec dir = Norm(d);
  float cosA = (upper * upper + dist * dist - fore * fore) / (2 * upper * dist);
  cosA = std::clamp(cosA, -1.0f, 1.0f);
  TVec perp = Norm(pole - dir * Dot(pole, dir));
  return shoulder + dir * (upper * cosA) + perp * (upper * std::sqrt(1 - cosA * cosA));
}

TFigure Build(const TPose& pose, const TLook& look) {
  TFigure fig;
  const float thigh = 10.5f, shin = 10.5f;
  TVec pelvis{0, pose.Sway, 23.5f};
  // Legs first: the pelvis is then lowered so that the lower foot stands on the ground.
  TVec hip[2], knee[2], ankle[2], toe[2];
  for (int s = 0; s < 2; ++s) {
    float side = s == 0 ? 1.0f : -1.0f;
    float a = Rad(pose.Swing[s]), k = Rad(pose.Swing[s] - pose.Knee[s]);
    hip[s] = pelvis + TVec{0, 3.4f * side, 0};
    knee[s] = hip[s] + TVec{std::sin(a) * thigh, 0, -std::cos(a) * thigh};
    ankle[s] = knee[s] + TVec{std::sin(k) * shin, 0, -std::cos(k) * shin};
    float foot = std::min(k, 0.35f);
    toe[s] = ankle[s] + TVec{std::cos(foot) * 4.2f, 0, std::sin(foot) * 4.2f};
  }
  float lowest = std::min(std::min(ankle[0].U, ankle[1].U), std::min(toe[0].U, toe[1].U));
  float drop = lowest - 2.1f;
  for (int s = 0; s < 2; ++s) {
    hip[s].U -= drop;
    knee[s].U -= drop;
    ankle[s].U -= drop;
    toe[s].U -= drop;
  }
  pelvis.U -= drop;

  auto upper = [&](TVec rel) { return Pitch(pelvis + rel, pelvis, pose.Lean); };
  TVec neck = upper({0, 0, 15.5f});
  TVec head = Pitch(upper({0, 0, 21}), neck, pose.HeadTilt);
  TVec shoulder[2] = {upper({0, 6.0f, 14.5f}), upper({0, -6.0f, 14.5f})};
  TVec hand[2];
  TVec gunRear{}, gunMuzzle{};
  if (pose.Gun) {
    if (pose.Gun == 2) {
      gunRear = upper({1.5f, -3.0f, 13.0f});
      gunMuzzle = upper({19, -2.2f, 13.6f});
    } else {
      gunRear = upper({3.5f, -2.0f, 6.5f + pose.Bob});
      gunMuzzle = upper({17.5f, -1.5f, 9.5f + pose.Bob});
    }
    hand[1] = gunRear + (gunMuzzle - gunRear) * 0.18f + TVec{0, 0, -1.2f};
    hand[0] = gunRear + (gunMuzzle - gunRear) * 0.62f + TVec{0, 0, -1.0f};
  } else {
    hand[0] = upper(pose.HandL);
    hand[1] = upper(pose.HandR);
  }

  TRgbF boots = look.Boots, legs = look.Trousers, tunic = look.Tunic;
  TRgbF sleeve = Scale(tunic, 0.8f);
  TRgbF metal = Rgb(46, 46, 52), wood = Rgb(104, 66, 36);

  if (pose.Blood) fig.Parts.push_back({4, pelvis, {}, 38, 5, Rgb(120, 10, 12), 40});
  for (int s = 0; s < 2; ++s) {
    Capsule(fig, hip[s], knee[s], 5.2f, legs);
    Capsule(fig, knee[s], ankle[s], 4.4f, legs);
    Capsule(fig, ankle[s] + TVec{0, 0, 1.5f}, ankle[s], 4.6f, boots, -0.1f);
    Capsule(fig, ankle[s], toe[s], 3.8f, boots, -0.2f);
  }
  fig.Parts.push_back({1, pelvis, neck, 4.9f, 6.2f, tunic, -1.5f});
  {
    // The belt, across the hips.
    TVec l = upper({0.3f, 4.2f, 1.0f}), r = upper({0.3f, -4.2f, 1.0f});
    Capsule(fig, l, r, 2.2f, look.Trim, -1.6f);
  }
  fig.Parts.push_back({2, head, head, 4.7f, 4.7f, look.Skin, -2.0f});
  for (int s = 0; s < 2; ++s) {
    float side = s == 0 ? 1.0f : -1.0f;
    TVec pole = Pitch(pelvis + TVec{-0.3f, side * 1.0f, -1.0f}, pelvis, pose.Lean) - pelvis;
    TVec elbow = Elbow(shoulder[s], hand[s], 8.2f, 8.0f, pole);
    Capsule(fig, shoulder[s], elbow, 4.2f, sleeve, -1.0f);
    Capsule(fig, elbow, hand[s], 3.6f, sleeve, -1.2f);
    Capsule(fig, hand[s], hand[s] + (hand[s] - elbow) * 0.12f, 3.0f, look.Skin, -1.3f);
  }
  if (pose.Gun) {
    TVec along = Norm(gunMuzzle - gunRear);
    Capsule(fig, gunRear - along * 3.5f, gunRear + along * 2.0f, 3.0f, wood, -1.4f);
    Capsule(fig, gunRear, gunMuzzle, 2.4f, metal, -1.45f);
    Capsule(fig, gunRear + along * 6.0f, gunRear + along * 6.0f + TVec{0, 0, -4.0f}, 1.8f, metal,
            -1.45f);
    if (pose.Flash) fig.Parts.push_back({3, gunMuzzle + along * 3.5f, {}, 5.5f, 0, {}, -50});
  }
  if (pose.DroppedGun) {
    TVec at{-16, -4, 1.4f};
    Capsule(fig, at, at + TVec{-13, -3, 0}, 2.4f, metal, 30);
    Capsule(fig, at + TVec{-2, -0.5f, 0}, at + TVec{2.5f, 0.6f, 0}, 3.0f, wood, 29);
  }

  // The fall turns everything about the feet.
  TVec pivot{0, 0, 0};
  for (TPart& part : fig.Parts) {
    if (part.Kind == 4 || (pose.DroppedGun && part.Bias >= 29)) continue;
    part.A = Pitch(part.A, pivot, -pose.Fall);
    part.B = Pitch(part.B, pivot, -pose.Fall);
  }
  fig.Forward = Pitch({1, 0, 0}, {0, 0, 0}, pose.Lean - pose.Fall);
  fig.Up = Pitch({0, 0, 1}, {0, 0, 0}, pose.Lean - pose.Fall);
  fig.HeadAt = Pitch(head, pivot, -pose.Fall);
  if (pose.Fall > 0) {
    // A falling body rests on whatever part is lowest.
    float low = 1e9f;
    for (const TPart& part : fig.Parts)
      if (part.Kind <= 2) low = std::min({low, part.A.U - part.W0 / 2, part.B.U - part.W1 / 2});
    for (TPart& part : fig.Parts)
      if (part.Kind <= 3) {
        part.A.U -= low;
        part.B.U -= low;
      }
  }
  return fig;
}

struct TView {
  float Cos, Sin;  // of the facing relative to the viewer's look direction
  float CentreX, GroundY;
};

float Depth(const TView& v, TVec p) {
  return p.F * v.Cos - p.L * v.Sin;
}
// Seen from a little above: nearer points sit a little lower, which also makes steps
// towards or away from the viewer show.
QPointF Project(const TView& v, TVec p) {
  float r = -p.F * v.Sin - p.L * v.Cos;
  return {v.CentreX + r, v.GroundY - p.U - 0.28f * Depth(v, p)};
}

QPainterPath CapsulePath(QPointF a, QPointF b, float w0, float w1) {
  QPointF d = b - a;
  float len = std::hypot(d.x(), d.y());
  QPainterPath path;
  if (len < 0.05f) {
    path.addEllipse(a, w0 / 2, w0 / 2);
    return path;
  }
  QPointF n(-d.y() / len, d.x() / len);
  path.moveTo(a + n * (w0 / 2));
  path.lineTo(b + n * (w1 / 2));
  path.lineTo(b - n * (w1 / 2));
  path.lineTo(a - n * (w0 / 2));
  path.closeSubpath();
  QPainterPath ends;
  ends.addEllipse(a, w0 / 2, w0 / 2);
  QPainterPath other;
  other.addEllipse(b, w1 / 2, w1 / 2);
  return path.united(ends).united(other);
}

// Light from the upper left of the screen.
QBrush LitAcross(QPointF a, QPointF b, float w, TRgbF c) {
  QPointF d = b - a;
  float len = std::hypot(d.x(), d.y());
  QPointF n = len < 0.05f ? QPointF(-0.7, -0.7) : QPointF(-d.y() / len, d.x() / len);
  if (n.x() + n.y() > 0) n = -n;
  QPointF m = (a + b) / 2;
  QLinearGradient g(m + n * (w / 2), m - n * (w / 2));
  g.setColorAt(0, ToColor(Scale(c, 1.28f)));
  g.setColorAt(0.45, ToColor(c));
  g.setColorAt(1, ToColor(Scale(c, 0.62f)));
  return g;
}

void DrawHead(QPainter& p, const TView& v, const TFigure& fig, const TPart& part,
              const TLook& look) {
  QPointF c = Project(v, part.A);
  float r = part.W0;
  QPointF fwd = Project(v, part.A + fig.Forward) - c;  // screen direction of the face
  float facing = -Depth(v, fig.Forward);               // 1 towards the viewer
  QPointF up = Project(v, part.A + fig.Up) - c;
  QPointF side = Project(v, part.A + TVec{0, 1, 0}) - c;
  auto at = [&](float f, float s, float u) { return c + fwd * f + side * s + up * u; };
  TRgbF skin = look.Skin;
  QPen edge(ToColor(Scale(skin, 0.35f)), 1.0);
  p.setPen(edge);
  p.setBrush(LitAcross(c + QPointF(-1, -1), c + QPointF(1, 1), 2 * r, skin));
  p.drawEllipse(c, r, r);
  p.setPen(Qt::NoPen);
  // Face: eyes and mouth where the front of the head is turned towards us.
  if (facing > -0.2f) {
    p.setBrush(QColor(30, 24, 20));
    for (float s : {1.7f, -1.7f}) {
      TVec eye = part.A + fig.Forward * 3.9f + TVec{0, s, 0} + fig.Up * 0.6f;
      if (Depth(v, eye) < Depth(v, part.A) - 0.5f)
        p.drawRect(QRectF(Project(v, eye) - QPointF(0.6, 0.6), QSizeF(1.3, 1.3)));
    }
    TVec mouth = part.A + fig.Forward * 4.1f + fig.Up * -2.2f;
    if (Depth(v, mouth) < Depth(v, part.A)) {
      p.setBrush(ToColor(Scale(skin, 0.45f)));
      p.drawRect(QRectF(Project(v, mouth) - QPointF(1.0, 0.4), QSizeF(2.0, 0.9)));
    }
  }
  if (std::fabs(facing) < 0.8f) {
    // In profile the nose and ear show.
    p.setBrush(ToColor(Scale(skin, 0.95f)));
    p.drawEllipse(at(4.6f, 0, -0.4f), 1.1, 1.1);
    p.setBrush(ToColor(Scale(skin, 0.75f)));
    p.drawEllipse(at(-0.6f, 0, 0), 1.0, 1.3);
  }
  switch (look.HeadGear) {
    case 0: {
      // Steel helmet: a dome over the upper head and a flared rim.
      QPainterPath dome;
      dome.moveTo(at(0, 0, 0) + (c - at(0, 0, 0)));
      QPointF top = at(0, 0, 1.0f);
      QPainterPath helmet;
      helmet.addEllipse(top, r * 1.12f, r * 1.0f);
      QPainterPath lower;
      QPointF cut = c + up * 0.2f;
      QPointF ax = QPointF(up.y(), -up.x());
      lower.moveTo(cut + ax * 20);
      lower.lineTo(cut - ax * 20);
      lower.lineTo(cut - ax * 20 - up * 20);
      lower.lineTo(cut + ax * 20 - up * 20);
      lower.closeSubpath();
      helmet = helmet.subtracted(lower);
      p.setPen(QPen(ToColor(Scale(look.Gear, 0.4f)), 0.9));
      p.setBrush(
          LitAcross(top + QPointF(-1, -1), top + QPointF(1, 1), 2 * r, Scale(look.Gear, 1.3f)));
      p.drawPath(helmet);
      p.setPen(QPen(ToColor(Scale(look.Gear, 0.8f)), 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(cut + ax * (r * 1.25f), cut - ax * (r * 1.25f));
      break;
    }
    case 1: {
      // Bald and scarred, with a sore red eye glow.
      p.setBrush(ToColor(Scale(skin, 1.25f)));
      p.drawEllipse(at(-0.5f, 0, 2.4f), 1.6, 1.0);
      p.setPen(QPen(ToColor(look.Trim), 0.7));
      p.drawLine(at(-1.5f, 0, 3.5f), at(1.0f, 0, 1.0f));
      break;
    }
    default: {
      // Peaked cap: crown, a gold band, and the visor towards the face.
      QPointF crown = at(0, 0, 2.4f);
      QPointF ax = QPointF(up.y(), -up.x());
      p.setPen(QPen(ToColor(Scale(look.Gear, 0.4f)), 0.9));
      p.setBrush(LitAcross(crown - ax * r, crown + ax * r, 2 * r, look.Gear));
      p.drawEllipse(crown + up * 0.8f, r * 1.2f, r * 0.75f);
      p.setPen(QPen(ToColor(look.Trim), 1.2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(crown - ax * (r * 0.95f) - up * 1.0f, crown + ax * (r * 0.95f) - up * 1.0f);
      if (facing > -0.3f) {
        // The visor is a flat half disc in front of the brow: a line from the side, a wide
        // shade above the eyes from the front.
        QPolygonF visor;
        for (int i = 0; i <= 8; ++i) {
          float a = Rad(-90.0f + 22.5f * i);
          visor << at(1.4f + std::cos(a) * 3.8f, std::sin(a) * 4.4f, 3.3f - std::cos(a) * 0.3f);
        }
        p.setPen(QPen(QColor(14, 14, 18), 0.6));
        p.setBrush(QColor(24, 24, 30));
        p.drawPolygon(visor);
      }
      break;
    }
  }
}

void DrawFlash(QPainter& p, QPointF c, float r) {
  StarFlash(p, c, r, 8, 1.0f, [](int) { return 1.0f; });
}

QImage Render(const TFigure& fig, const TLook& look, float facingDeg, bool centre) {
  TView v{std::cos(Rad(facingDeg)), std::sin(Rad(facingDeg)), 32, 64};
  if (centre) {
    float lo = 1e9f, hi = -1e9f;
    for (const TPart& part : fig.Parts)
      for (TVec q : {part.A, part.B}) {
        if (part.Kind == 4 || part.Kind == 3) continue;
        float x = Project(v, q).x(),
              r = std::max(part.W0, part.W1) * (part.Kind == 2 ? 1.2f : 0.5f);
        lo = std::min(lo, x - r);
        hi = std::max(hi, x + r);
      }
    v.CentreX += 32 - (lo + hi) / 2;
  }
  // Far parts first, so nearer ones cover them.
  std::vector<const TPart*> order;
  for (const TPart& part : fig.Parts) order.push_back(&part);
  std::stable_sort(order.begin(), order.end(), [&](const TPart* a, const TPart* b) {
    float da = (Depth(v, a->A) + Depth(v, a->B)) / 2 + a->Bias;
    float db = (Depth(v, b->A) + Depth(v, b->B)) / 2 + b->Bias;
    return da > db;
  });
  return KeyedArt(64, 64, KeyCyan, [&](QPainter& p) {
    for (const TPart* part : order) {
      QPointF a = Project(v, part->A), b = Project(v, part->B);
      switch (part->Kind) {
        case 0: {
          QPainterPath path = CapsulePath(a, b, part->W0, part->W1);
          p.setPen(QPen(ToColor(Scale(part->Colour, 0.45f)), 0.7));
          p.setBrush(LitAcross(a, b, part->W0, part->Colour));
          p.drawPath(path);
          break;
        }
        case 1: {
          // The torso's width follows the view: broad from the front, narrow from the side.
          float wWaist = 2 * std::sqrt(std::pow(part->W0 * v.Cos, 2) + std::pow(3.2f * v.Sin, 2));
          float wChest = 2 * std::sqrt(std::pow(part->W1 * v.Cos, 2) + std::pow(3.6f * v.Sin, 2));
          QPainterPath path = CapsulePath(a, b, wWaist, wChest);
          p.setPen(QPen(ToColor(Scale(part->Colour, 0.45f)), 0.7));
          p.setBrush(LitAcross(a, b, wChest, part->Colour));
          p.drawPath(path);
          // Buttons or a strap across the chest where the front shows.
          float facing = -Depth(v, fig.Forward);
          if (facing > 0.3f) {
            p.setPen(Qt::NoPen);
            p.setBrush(ToColor(Scale(look.Trim, 1.0f)));
            for (float t : {0.45f, 0.65f, 0.85f}) p.drawEllipse(a + (b - a) * t, 0.6, 0.6);
          } else if (facing < -0.3f) {
            p.setPen(QPen(ToColor(Scale(part->Colour, 0.6f)), 1.0));
            p.drawLine(a + (b - a) * 0.3f, a + (b - a) * 0.9f);
          }
          break;
        }
        case 2:
          DrawHead(p, v, fig, *part, look);
          break;
        case 3: {
          // Always drawn, so that a player sees a shot from any side; from behind, where the
          // body would hide it, a smaller one beside the head rather than a blaze over it.
          float facing = -Depth(v, fig.Forward);
          if (facing < -0.7f) {
            float headX = float(Project(v, fig.HeadAt).x());
            a.rx() = headX + (a.x() >= headX ? 6.0f : -6.0f);
          }
          DrawFlash(p, a, part->W0 * (facing < -0.7f ? 0.6f : 1.0f));
          break;
        }
        case 4: {
          p.setPen(Qt::NoPen);
          p.setBrush(ToColor(part->Colour));
          p.drawEllipse(QPointF(32, 62.5), part->W0 / 2, part->W1 / 2);
          break;
        }
      }
    }
  });
}

TPose Walking(int step, bool firing) {
  // Steps: left leg ahead, passing with the left knee up, right leg ahead, passing again.
  static const float swing[4][2] = {{30, -26}, {14, -4}, {-26, 30}, {-4, 14}};
  static const float knee[4][2] = {{6, 16}, {52, 4}, {16, 6}, {4, 52}};
  TPose pose{};
  for (int s = 0; s < 2; ++s) {
    pose.Swing[s] = swing[step][s];
    pose.Knee[s] = knee[step][s];
  }
  if (firing) {
    // Feet planted apart to take the recoil.
    pose.Swing[0] = 12;
    pose.Swing[1] = -10;
    pose.Knee[0] = 8;
    pose.Knee[1] = 4;
  }
  pose.Lean = firing ? 2 : 5;
  pose.Gun = firing ? 2 : 1;
  pose.Bob = (step % 2 == 1) ? 0.8f : 0;
  if (!firing) pose.Sway = step == 1 ? -1.2f : (step == 3 ? 1.2f : 0);
  pose.Flash = firing;
  return pose;
}

TPose Dying(int k) {
  TPose pose{};
  const float lean[5] = {-14, -10, -6, -2, 0};
  const float fall[5] = {0, 10, 45, 75, 90};
  const float knee[5] = {10, 56, 22, 10, 4};
  pose.Swing[0] = k < 2 ? 6 : 14;
  pose.Swing[1] = k < 2 ? -4 : 4;
  pose.Knee[0] = knee[k];
  pose.Knee[1] = knee[k] * 0.7f;
  pose.Lean = lean[k];
  pose.Fall = fall[k];
  pose.Gun = 0;
  pose.HeadTilt = k < 3 ? -20.0f : -5.0f;
  // Arms thrown up at the hit, then falling loose beside the body.
  const TVec handsL[5] = {{-3, 11, 17}, {-2, 10, 13}, {0, 9, 10}, {-1, 9, 8}, {-1, 9.5f, 6}};
  const TVec handsR[5] = {{-2, -11, 16}, {-1, -10, 12}, {2, -10, 11}, {0, -10, 8}, {2, -9.5f, 4}};
  pose.HandL = handsL[k];
  pose.HandR = handsR[k];
  pose.DroppedGun = k >= 2;
  pose.Blood = k == 4;
  return pose;
}

QImage Face(const TLook& look) {
  QImage img(32, 24, QImage::Format_RGB32);
  img.fill(QColor(18, 22, 34));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  TRgbF skin = look.Skin;
  // Shoulders and collar.
  p.setPen(Qt::NoPen);
  p.setBrush(LitAcross(QPointF(2, 20), QPointF(30, 20), 28, look.Tunic));
  p.drawRoundedRect(QRectF(3, 19, 26, 8), 4, 4);
  p.setBrush(ToColor(Scale(look.Tunic, 0.7f)));
  p.drawPolygon(QPolygonF({QPointF(12, 19), QPointF(16, 23), QPointF(20, 19)}));
  // Head.
  p.setPen(QPen(ToColor(Scale(skin, 0.35f)), 0.8));
  QRadialGradient g(QPointF(13, 9), 11);
  g.setColorAt(0, ToColor(Scale(skin, 1.15f)));
  g.setColorAt(1, ToColor(Scale(skin, 0.65f)));
  p.setBrush(g);
  p.drawEllipse(QRectF(9, 3, 14, 17));
  p.setPen(Qt::NoPen);
  p.setBrush(ToColor(Scale(skin, 0.8f)));
  p.drawEllipse(QRectF(7.5, 10, 3, 4));
  p.drawEllipse(QRectF(21.5, 10, 3, 4));
  // Eyes, brows, nose and mouth.
  QColor eye = look.HeadGear == 1 ? QColor(200, 40, 30) : QColor(40, 50, 70);
  p.setBrush(QColor(236, 232, 220));
  p.drawEllipse(QRectF(11.5, 10, 3.5, 2.4));
  p.drawEllipse(QRectF(17, 10, 3.5, 2.4));
  p.setBrush(eye);
  p.drawEllipse(QRectF(12.5, 10.3, 1.8, 1.8));
  p.drawEllipse(QRectF(18, 10.3, 1.8, 1.8));
  p.setBrush(ToColor(Scale(skin, 0.4f)));
  p.drawRect(QRectF(11.5, 8.6, 3.6, 1));
  p.drawRect(QRectF(17, 8.6, 3.6, 1));
  p.setBrush(ToColor(Scale(skin, 0.7f)));
  p.drawPolygon(QPolygonF({QPointF(16, 11), QPointF(17.3, 15), QPointF(15, 15)}));
  p.setBrush(ToColor(Scale(skin, 0.4f)));
  p.drawRect(QRectF(13.5, 16.4, 5, 1.1));
  switch (look.HeadGear) {
    case 0: {
      QPainterPath helmet;
      helmet.moveTo(7, 10);
      helmet.cubicTo(7, 0, 25, 0, 25, 10);
      helmet.lineTo(27, 11);
      helmet.lineTo(5, 11);
      helmet.closeSubpath();
      p.setPen(QPen(ToColor(Scale(look.Gear, 0.4f)), 0.8));
      p.setBrush(LitAcross(QPointF(8, 2), QPointF(24, 10), 16, Scale(look.Gear, 1.3f)));
      p.drawPath(helmet);
      break;
    }
    case 1:
      p.setPen(QPen(ToColor(look.Trim), 0.8));
      p.drawLine(QPointF(12, 4.5), QPointF(15, 7.5));
      p.drawLine(QPointF(19, 14), QPointF(21, 17));
      break;
    default: {
      p.setPen(QPen(ToColor(Scale(look.Gear, 0.4f)), 0.8));
      p.setBrush(LitAcross(QPointF(6, 2), QPointF(26, 6), 8, look.Gear));
      p.drawEllipse(QRectF(6, 0.5, 20, 7.5));
      p.setPen(Qt::NoPen);
      p.setBrush(ToColor(look.Trim));
      p.drawRect(QRectF(9, 6, 14, 1.6));
      p.setBrush(QColor(24, 24, 28));
      p.drawChord(QRectF(8.5, 6, 15, 5), 180 * 16, 180 * 16);
      break;
    }
  }
  p.end();
  return NoWhite(img);
}

}  // namespace

void MakeSkins(const QString& dir) {
  for (int team = 0; team < 4; ++team) {
    const TLook& look = kLooks[team];
    auto save = [&](int frame, const QImage& img) {
      SaveBmp(img, dir + "/sprites/skin_" + QString::number(team) + "_" + QString::number(frame) +
                       ".bmp");
    };
    for (int s = 0; s < 5; ++s) {
      for (int w = 0; w < 4; ++w)
        save(4 * s + w, Render(Build(Walking(w, false), look), look, 45.0f * s, false));
      save(20 + s, Render(Build(Walking(0, true), look), look, 45.0f * s, false));
    }
    for (int k = 0; k < 5; ++k) save(25 + k, Render(Build(Dying(k), look), look, 70, true));
    SaveBmp(Face(look), dir + "/sprites/hud_skin_" + QString::number(team) + ".bmp");
  }
}
