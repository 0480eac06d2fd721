// The stretch's tables are made once per size of picture, view and pause hole, not per frame:
// they cost a few stretches by the painter.
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "shell/view_scale.h"

void TNearest::Fit(QSize from, QSize to, qreal ratio, QRect hole) {
  if (from == From && to == To && ratio == Ratio && hole == Hole) return;
  From = from, To = to, Ratio = ratio, Hole = hole;
  QImage named(from, QImage::Format_RGB32);
  for (int y = 0; y < from.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(named.scanLine(y));
    for (int x = 0; x < from.width(); ++x) line[x] = 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
  }
  const QSize device(qRound(to.width() * ratio), qRound(to.height() * ratio));
  // The stretch drawn into a strip of the picture only (the rest is clipped away, the
  // steps are the same): rows top..top + height - 1 of it.
  auto strip = [&](int left, int top, int width, int height, const QRegion& clip) {
    QImage into(width, height, QImage::Format_RGB32);
    into.setDevicePixelRatio(ratio);
    QPainter p(&into);
    p.translate(-left / ratio, -top / ratio);
    p.drawImage(QRect(QPoint(0, 0), to), named);
    // An opaque widget over the view made Qt paint the view around it, and the stretch
    // starts its steps afresh at each piece's edge.
    if (!clip.isEmpty()) {
      p.setClipRegion(clip);
      p.drawImage(QRect(QPoint(0, 0), to), named);
    }
    return into;
  };
  const QImage row = strip(0, 0, device.width(), 1, QRegion());
  const QImage col = strip(0, 0, 1, device.height(), QRegion());
  Cols.resize(device.width());
  Rows.resize(device.height());
  for (int x = 0; x < device.width(); ++x) Cols[x] = int(row.pixel(x, 0) & 0xFFFu);
  for (int y = 0; y < device.height(); ++y) Rows[y] = int(col.pixel(0, y) >> 12 & 0xFFFu);
  int bandTop = 0, bandRows = 0;
  QImage band;
  if (!hole.isEmpty()) {
    bandTop = std::clamp(qFloor(hole.top() * ratio), 0, device.height());
    bandRows = std::clamp(qCeil((hole.bottom() + 1) * ratio), 0, device.height()) - bandTop;
    if (bandRows > 0)
      band = strip(0, bandTop, device.width(), bandRows,
                   QRegion(QRect(QPoint(0, 0), to)).subtracted(hole));
  }
  Map.clear();
  MapRow.assign(device.height(), -1);
  SameAsAbove.assign(device.height(), 0);
  FirstRow.assign(Rows.begin(), Rows.end());
  LastRow.assign(Rows.begin(), Rows.end());
  std::vector<uint32_t> line(device.width()), above;
  for (int y = 0; y < device.height(); ++y) {
    const bool inBand = y >= bandTop && y < bandTop + bandRows;
    const auto* shown =
        inBand ? reinterpret_cast<const uint32_t*>(band.constScanLine(y - bandTop)) : nullptr;
    bool split = false;
    for (int x = 0; x < device.width(); ++x) {
      const uint32_t plain = uint32_t(Rows[y]) << 12 | uint32_t(Cols[x]);
      line[x] = shown ? shown[x] & 0xFFFFFFu : plain;
      split |= line[x] != plain;
    }
    if (split) {
      MapRow[y] = int(Map.size());
      Map.insert(Map.end(), line.begin(), line.end());
      for (const uint32_t at : line) {
        FirstRow[y] = std::min(FirstRow[y], int(at >> 12));
        LastRow[y] = std::max(LastRow[y], int(at >> 12));
      }
    }
    SameAsAbove[y] = y > 0 && line == above;
    above.swap(line);
    line.resize(device.width());
  }
  FirstCol.assign(from.width() + 1, device.width());
  for (int x = device.width() - 1; x >= 0; --x)
    for (int c = Cols[x]; c >= 0 && FirstCol[c] > x; --c) FirstCol[c] = x;
  // A row as runs: columns shown twice each, columns shown once each, or any other column.
  Runs.clear();
  for (int x = 0; x < device.width();) {
    auto twice = [&](int at) {
      return at + 1 < device.width() && Cols[at + 1] == Cols[at] &&
             (at + 2 >= device.width() || Cols[at + 2] != Cols[at]) &&
             (at == 0 || Cols[at - 1] != Cols[at]);
    };
    auto once = [&](int at) {
      return (at + 1 >= device.width() || Cols[at + 1] != Cols[at]) &&
             (at == 0 || Cols[at - 1] != Cols[at]);
    };
    TRun run{x, Cols[x], 0, TRun::Other};
    if (twice(x)) {
      run.Kind = TRun::Twice;
      while (x < device.width() && twice(x) && Cols[x] == run.From + run.Count) x += 2, ++run.Count;
    } else if (once(x)) {
      run.Kind = TRun::Once;
      while (x < device.width() && once(x) && Cols[x] == run.From + run.Count) ++x, ++run.Count;
    } else {
      ++x, run.Count = 1;
    }
    Runs.push_back(run);
  }
}
