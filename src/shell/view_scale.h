// The painter's nearest-neighbour stretch as tables, from which the Game page's view composes
// its picture: so that it shows the very pixels that the painter's own stretch showed.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

// For every column and row of a picture of size to, the column and row of from that the
// painter's stretch of from onto it shows. Read back from the painter itself, once per
// size: a picture whose pixels name their own column and row, stretched.
struct TNearest {
  QSize From, To;
  qreal Ratio = 0;
  QRect Hole;
  std::vector<int> Cols, Rows;
  // Where the painter's stretch was split around a hole, the rows that the split changed
  // in full: the place in from of each of their pixels (row << 12 | column), the row's
  // start in Map or -1; and for each row whether it is the row above it again.
  std::vector<uint32_t> Map;
  std::vector<int> MapRow;
  std::vector<char> SameAsAbove;
  // For each column of from, the first column of to that shows it or one further right.
  std::vector<int> FirstCol;
  // For each row of to, the first and last row of from that its pixels come from: the same
  // row but where the split around the hole mixed rows.
  std::vector<int> FirstRow, LastRow;
  struct TRun {
    int At, From, Count;  // Count columns of from, from From on, shown from column At on
    enum { Twice, Once, Other } Kind;
  };
  std::vector<TRun> Runs;

  // Made again only when one of the four differs from the last call's.
  void Fit(QSize from, QSize to, qreal ratio, QRect hole = QRect());
};
