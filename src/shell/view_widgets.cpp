// The Game page's picture. The view (Image1), the overlay labels over it and the HUD
// (Image3) used to paint themselves, each stretched or laid out anew with every frame. Now
// the view composes them into one picture once per frame, at the size the window shows it,
// row by row, and paints that: the labels from images of their text made again only when
// the text changes, the HUD scaled once by whole pixels. The picture is exactly what the
// separate widgets showed: the scaling takes the very pixels the painter's stretch took,
// and the labels are blended by the painter's own blend.
//
// Most of a frame is the frame before it again (the player stands still, a few things move),
// and every row painted is written to the window's shared memory, which the X server reads
// afterwards: only the rows whose picture changed are composed again. A new frame is compared
// with a copy of the one before, row by row; a label's new text and the HUD's new drawing
// ask for their own rows; everything else (a layer that moves, a new size) for all of it.
#include <immintrin.h>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "render/buffers.h"
#include "render/hud.h"
#include "shell/form_widgets.h"
#include "shell/view_scale.h"

namespace {

TNearest FrameScale, HudScale;

// The painter's blend of a premultiplied pixel over another (per channel, x · a / 255
// rounded as the painter rounds it). Text drawn on a pixel without alpha, as the frame's
// are, is blended the same way.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint64_t t = ((uint64_t(x) | uint64_t(x) << 24) & 0x00FF00FF00FF00FFull) * a;
  t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
  t &= 0x00FF00FF00FF00FFull;
  return uint32_t(t) | uint32_t(t >> 24);
}

inline uint32_t Over(uint32_t s, uint32_t d) {
  return s + ByteMul(d, 255 - (s >> 24));
}

// Over for four pixels at once, by the same arithmetic: each channel times 255 - alpha is
// at most 65025 and with its rounding at most 65407, so it fits a 16-bit lane; the sum with
// s is the same 32-bit addition.
inline __m128i Over4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
  __m128i a = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
  __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
  lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
  hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
  return _mm_add_epi32(s, _mm_packus_epi16(lo, hi));
}

// Over for eight pixels, the same arithmetic in the lanes of AVX2 (which unpacks and packs
// within each half, so the halves are four pixels each, as in Over4).
[[gnu::target("avx2")]] inline __m256i Over8(__m256i s, __m256i d) {
  const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80);
  __m256i a = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(s, 24));
  a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
  __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(a, a));
  __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(a, a));
  lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), half), 8);
  hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), half), 8);
  return _mm256_add_epi32(s, _mm256_packus_epi16(lo, hi));
}

// Row r of the label's image (premultiplied) is laid onto row, whose column 0 is the
// label's column -shift, within the columns [left, right) of the image. An opaque pixel over
// d gives itself and a clear one gives d again, so each block of eight is blended whole,
// whatever its pixels are: text's runs are a pixel or two long, and a branch on each one's
// length and kind cost more than blending the clear and opaque pixels between them. A block
// that reaches past [left, right) is blended pixel by pixel.
constexpr int Block = TOverlayLabel::BlockWidth;
static_assert(Block == 8);

inline void BlendClipped(uint32_t* to, const uint32_t* from, int x, int left, int right) {
  for (int c = std::max(x, left), stop = std::min(x + Block, right); c < stop; ++c)
    to[c] = Over(from[c - x], to[c]);
}

// The blocks of row r of the label, each laid on by blend(to, from) where it lies within
// [left, right) and pixel by pixel where it does not. Inlined into each form, so that the
// AVX2 form's blend is inlined too.
template <typename TBlend>
[[gnu::always_inline]] inline void BlendBlocks(uint32_t* row, const TOverlayLabel& label, int r,
                                               int shift, int left, int right, TBlend blend) {
  uint32_t* const to = row + shift;
  const int* const blocks = label.Blocks().data();
  const uint32_t* const pixels = label.BlockPixels().data();
  for (int k = label.BlockStart()[r], end = label.BlockStart()[r + 1]; k < end; ++k) {
    const int x = blocks[k];
    const uint32_t* const from = pixels + Block * k;
    if (x < left || x + Block > right)
      BlendClipped(to, from, x, left, right);
    else
      blend(to + x, from);
  }
}

struct TBlendNarrow {
  void operator()(uint32_t* to, const uint32_t* from) const {
    for (int h = 0; h < Block; h += 4) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + h));
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + h));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + h), Over4(s, d));
    }
  }
};

struct TBlendWide {
  [[gnu::target("avx2")]] void operator()(uint32_t* to, const uint32_t* from) const {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), Over8(s, d));
  }
};

void BlendRowNarrow(uint32_t* row, const TOverlayLabel& label, int r, int shift, int left,
                    int right) {
  BlendBlocks(row, label, r, shift, left, right, TBlendNarrow{});
}

[[gnu::target("avx2")]] void BlendRowWide(uint32_t* row, const TOverlayLabel& label, int r,
                                          int shift, int left, int right) {
  BlendBlocks(row, label, r, shift, left, right, TBlendWide{});
}

void BlendRow(uint32_t* row, const TOverlayLabel& label, int r, int shift, int left, int right) {
  if (WideVectors())
    BlendRowWide(row, label, r, shift, left, right);
  else
    BlendRowNarrow(row, label, r, shift, left, right);
}

// Columns src[0..count) each shown twice, into dst.
void Twice(const uint32_t* src, uint32_t* dst, int count) {
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k), _mm_unpacklo_epi32(a, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k + 4), _mm_unpackhi_epi32(a, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k + 8), _mm_unpacklo_epi32(b, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k + 12), _mm_unpackhi_epi32(b, b));
  }
  for (; k < count; ++k) dst[2 * k] = dst[2 * k + 1] = src[k];
}

[[gnu::target("avx2")]] void TwiceWide(const uint32_t* src, uint32_t* dst, int count) {
  const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * k),
                        _mm256_permutevar8x32_epi32(a, low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * k + 8),
                        _mm256_permutevar8x32_epi32(a, high));
  }
  for (; k < count; ++k) dst[2 * k] = dst[2 * k + 1] = src[k];
}

// Row y of the frame as the painter's stretch shows it, into line.
void StretchRow(const TNearest& scale, const QImage& frameImage, int y, uint32_t* line) {
  const int w = int(scale.Cols.size());
  const uchar* const frame = frameImage.constBits();
  const qsizetype stride = frameImage.bytesPerLine();
  if (scale.MapRow[y] >= 0) {
    const uint32_t* map = scale.Map.data() + scale.MapRow[y];
    for (int x = 0; x < w; ++x)
      line[x] = reinterpret_cast<const uint32_t*>(frame + (map[x] >> 12) * stride)[map[x] & 0xFFFu];
    return;
  }
  const auto twice = WideVectors() ? TwiceWide : Twice;
  const auto* from = reinterpret_cast<const uint32_t*>(frame + scale.Rows[y] * stride);
  for (const TNearest::TRun& run : scale.Runs) {
    const uint32_t* const src = from + run.From;
    uint32_t* const dst = line + run.At;
    const int count = run.Count;
    if (run.Kind == TNearest::TRun::Twice) {
      twice(src, dst, count);
    } else if (run.Kind == TNearest::TRun::Once) {
      for (int k = 0; k < count; ++k) dst[k] = src[k];
    } else {
      dst[0] = from[scale.Cols[run.At]];
    }
  }
}

}  // namespace

void TOverlayLabel::Cache(qreal ratio) {
  if (!image_.isNull() && text() == text_ && size() == size_ && isEnabled() == enabled_ &&
      ratio == ratio_)
    return;
  text_ = text(), size_ = size(), enabled_ = isEnabled(), ratio_ = ratio;
  image_ = QImage(qRound(width() * ratio), qRound(height() * ratio),
                  QImage::Format_ARGB32_Premultiplied);
  image_.setDevicePixelRatio(ratio);
  image_.fill(Qt::transparent);
  // The label itself is masked to what sticks out of the view, and rendering it would
  // keep to that mask: an unmasked twin off the screen, set up alike, paints it whole.
  static QLabel* const twin = new QLabel;
  twin->setFont(font());
  twin->setPalette(palette());
  twin->setAlignment(alignment());
  twin->setTextFormat(textFormat());
  twin->setAutoFillBackground(Opaque);
  twin->setEnabled(isEnabled());
  twin->setText(text());
  twin->resize(size());
  twin->render(&image_, QPoint(), QRegion(),
               Opaque ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
  // Most of a label is clear, and its text changes seldom: the blocks that are not clear
  // are found here once instead of the clear pixels being passed over with every frame,
  // and their pixels are kept side by side, so that a frame reads little memory.
  blocks_.clear();
  blockPixels_.clear();
  blockStart_.assign(image_.height() + 1, 0);
  constexpr int B = BlockWidth;
  const int width = image_.width();
  for (int y = 0; y < image_.height(); ++y) {
    blockStart_[y] = int(blocks_.size());
    const auto* line = reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
    for (int x = 0; x < width; x += B) {
      const int stop = std::min(x + B, width);
      if (std::all_of(line + x, line + stop, [](uint32_t p) { return p == 0; })) continue;
      blocks_.push_back(x);
      for (int c = x; c < x + B; ++c) blockPixels_.push_back(c < stop ? line[c] : 0u);
    }
  }
  blockStart_[image_.height()] = int(blocks_.size());
}

void TOverlayLabel::paintEvent(QPaintEvent* event) {
  // Within the view the view draws the label; only what sticks out is painted here (the
  // mask keeps the rest of the label from being asked for).
  if (Within) return;
  if (Opaque) QPainter(this).fillRect(rect(), palette().window());
  QLabel::paintEvent(event);
}

void TFrameView::paintEvent(QPaintEvent* event) {
  const qreal ratio = devicePixelRatioF();
  const QSize device(qRound(width() * ratio), qRound(height() * ratio));
  QPainter p(this);
  // Painting into a picture of the window's own format (the window's backing store, or the
  // picture a render() paints into), the view is composed in place: no picture of its own
  // to copy over afterwards.
  QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
  if (target && target->devType() == QInternal::Image &&
      p.deviceTransform().type() <= QTransform::TxTranslate) {
    auto* image = static_cast<QImage*>(target);
    const QPoint at = p.deviceTransform().map(QPointF(0, 0)).toPoint();
    // Into a premultiplied picture (X11's backing store) the composed bits go as they are:
    // the stretch copied the frame's pixels into it alpha byte and all, the HUD's are
    // opaque and the text blend is the same arithmetic.
    const bool ours = image->format() == QImage::Format_RGB32 ||
                      image->format() == QImage::Format_ARGB32_Premultiplied;
    if (ours && image->devicePixelRatio() == ratio &&
        QRect(QPoint(0, 0), image->size()).contains(QRect(at, device))) {
      QImage onto(image->bits() + at.y() * image->bytesPerLine() + at.x() * 4, device.width(),
                  device.height(), image->bytesPerLine(), image->format());
      // Only the rows asked for are written: the rest of the backing store holds the
      // picture as it stands already, and the X server may still be reading it from the
      // last flush. What changes asks for whole rows, and so a row is composed whole.
      TBands bands;
      for (const QRect& r : event->region()) {
        const int first = std::clamp(qFloor(r.top() * ratio), 0, device.height());
        const int end = std::clamp(qCeil((r.bottom() + 1) * ratio), 0, device.height());
        if (first < end) bands.push_back({first, end});
      }
      std::sort(bands.begin(), bands.end());
      TBands apart;
      for (const auto& band : bands)
        if (!apart.empty() && band.first <= apart.back().second)
          apart.back().second = std::max(apart.back().second, band.second);
        else
          apart.push_back(band);
      Compose(onto, ratio, apart);
      return;
    }
  }
  if (picture_.size() != device) {
    picture_ = QImage(device, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
  }
  // A picture of our own holds no rows of an earlier paint worth keeping: composed whole.
  Compose(picture_, ratio, {{0, device.height()}});
  p.drawImage(QPoint(0, 0), picture_);
}

QRect TFrameView::PauseHole() const {
  // The pause label was the one opaque widget over the view.
  return Pause && !Pause->isHidden() ? Pause->geometry().translated(-pos()) : QRect();
}

void TFrameView::Compose(QImage& picture, qreal ratio, const TBands& bands) {
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return;
  const bool framed = !FrameImage.isNull();
  if (framed) FrameScale.Fit(FrameImage.size(), size(), ratio, PauseHole());
  const QRect whole(0, 0, w, h);
  rowLayers_.clear();
  for (QWidget* layer : Layers) {
    if (layer->isHidden()) continue;
    const QPoint on = layer->pos() - pos();  // the layers are the view's siblings
    const QPoint at(qRound(on.x() * ratio), qRound(on.y() * ratio));
    TRowLayer row{{}, at, nullptr};
    if (layer == Hud) {
      if (!HudShown || !PrepareHud(ratio)) continue;
      row.Onto = QRect(at, QSize(int(HudScale.Cols.size()), int(HudScale.Rows.size())));
    } else {
      row.Label = static_cast<TOverlayLabel*>(layer);
      row.Label->Cache(ratio);
      row.Onto = QRect(at, row.Label->Image().size());
    }
    row.Onto = row.Onto.intersected(whole);
    if (!row.Onto.isEmpty()) rowLayers_.push_back(row);
  }
  // Row by row: stretched, and copied at once to the rows below that show the same (before
  // any layer is laid on it), then the layers over the row laid on it in their order while
  // it is still in the cache, so that the picture is written once and read back only from
  // there.
  uchar* const bits = picture.bits();
  const qsizetype stride = picture.bytesPerLine();
  for (const auto& [first, end] : bands) {
    const int last = std::min(end, h);
    int filled = first;  // rows of the band above this one hold their stretched pixels already
    for (int y = first; y < last; ++y) {
      auto* const to = reinterpret_cast<uint32_t*>(bits + y * stride);
      if (y >= filled) {
        filled = y + 1;
        if (!framed) {
          std::fill(to, to + w, 0xFF000000u);
        } else {
          StretchRow(FrameScale, FrameImage, y, to);
          for (; filled < last && FrameScale.SameAsAbove[filled]; ++filled)
            std::memcpy(bits + filled * stride, to, size_t(w) * 4);
        }
      }
      for (const TRowLayer& l : rowLayers_) {
        if (y < l.Onto.top() || y > l.Onto.bottom()) continue;
        const int left = l.Onto.left() - l.At.x(), right = l.Onto.right() + 1 - l.At.x();
        if (l.Label) {
          const int r = y - l.At.y();
          BlendRow(to, *l.Label, r, l.At.x(), left, right);
          continue;
        }
        const int hr = HudScale.Rows[y - l.At.y()];
        for (int k = runStart_[hr]; k < runStart_[hr + 1]; ++k) {
          const int x0 = std::max(runs_[k].first, left), x1 = std::min(runs_[k].second, right);
          if (x0 >= x1) continue;
          const uint32_t* scaled = runPixels_.data() + runPixelAt_[k] + (x0 - runs_[k].first);
          std::memcpy(to + l.At.x() + x0, scaled, size_t(x1 - x0) * 4);
        }
      }
    }
  }
}

void TFrameView::FrameChanged() {
  // A hidden view is painted whole when it shows again, and its frames are not looked at
  // until then.
  if (!isVisible()) {
    shown_.Valid = false;
    return;
  }
  const qreal ratio = devicePixelRatioF();
  const bool framed = !FrameImage.isNull();
  const TShown now{true, size(), ratio, framed ? FrameImage.size() : QSize(), PauseHole()};
  const int fw = now.Frame.width(), fh = now.Frame.height();
  const size_t rowBytes = size_t(fw) * 4;
  if (!(now == shown_)) {
    // A first frame, or a new size of picture or frame, or a new hole: all of it again.
    shown_ = now;
    shownFrame_.resize(size_t(fw) * fh);
    for (int r = 0; r < fh; ++r)
      std::memcpy(shownFrame_.data() + size_t(r) * fw, FrameImage.constScanLine(r), rowBytes);
    update();
    CheckHud();
    return;
  }
  if (framed) {
    FrameScale.Fit(now.Frame, now.Size, ratio, now.Hole);
    const int rows = int(FrameScale.Rows.size());
    changedBefore_.resize(fh + 1);
    int changed = 0;
    for (int r = 0; r < fh; ++r) {
      changedBefore_[r] = changed;
      const uchar* row = FrameImage.constScanLine(r);
      uint32_t* was = shownFrame_.data() + size_t(r) * fw;
      if (std::memcmp(row, was, rowBytes) != 0) {
        std::memcpy(was, row, rowBytes);
        ++changed;
      }
    }
    changedBefore_[fh] = changed;
    auto dirty = [&](int y) {
      return changedBefore_[FrameScale.LastRow[y] + 1] != changedBefore_[FrameScale.FirstRow[y]];
    };
    for (int y = 0; changed && y < rows;) {
      if (!dirty(y)) {
        ++y;
        continue;
      }
      const int first = y;
      while (y < rows && dirty(y)) ++y;
      AskRows(first, y, ratio);
    }
  }
  CheckHud();
}

void TFrameView::ShowHud(bool shown) {
  HudShown = shown;
  if (hudCheckDue_) return;
  hudCheckDue_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        hudCheckDue_ = false;
        CheckHud();
      },
      Qt::QueuedConnection);
}

void TFrameView::CheckHud() {
  const bool shown = HudShown && Hud && !Hud->isHidden() && !HudImage.isNull();
  const bool drawn = HudRevision != shownHudRevision_ || HudImage.cacheKey() != shownHudKey_;
  if (shown != shownHud_ || (shown && drawn)) UpdateLayerRows(Hud);
  shownHud_ = shown;
  shownHudRevision_ = HudRevision;
  shownHudKey_ = HudImage.cacheKey();
}

void TFrameView::UpdateLayerRows(const QWidget* layer) {
  // The rows where Compose lays the layer's image: its top rounded, its height rounded.
  const qreal ratio = devicePixelRatioF();
  const int top = qRound((layer->y() - y()) * ratio);
  AskRows(top, top + qRound(layer->height() * ratio), ratio);
}

void TFrameView::AskRows(int first, int end, qreal ratio) {
  // Every row of the view that shows a part of these rows of the picture, across the view:
  // the paint then composes these rows whole.
  const int top = std::max(qFloor(first / ratio), 0);
  const int bottom = std::min(qCeil(end / ratio), height());
  if (top < bottom) update(0, top, width(), bottom - top);
}

bool TFrameView::PrepareHud(qreal ratio) {
  if (HudImage.isNull()) return false;
  // Read through a reference: a copy of a picture that a painter is open on is a deep copy.
  QImage converted;
  const bool plain =
      HudImage.format() == QImage::Format_RGB32 || HudImage.format() == QImage::Format_ARGB32;
  if (!plain) converted = HudImage.convertToFormat(QImage::Format_RGB32);
  const QImage& hud = plain ? HudImage : converted;
  HudScale.Fit(hud.size(), Hud->size(), ratio);
  // The runs of each row of the HUD that are not white, as columns of the picture: the
  // rest shows the view. They change only when the overlay is drawn again or the HUD's
  // place changes size, and so they are scaled then and only copied with every frame.
  const TRunsOf of{HudRevision, hud.cacheKey(), hud.size(), Hud->size(), ratio};
  if (of == runsOf_) return true;
  runsOf_ = of;
  runs_.clear();
  runStart_.assign(hud.height() + 1, 0);
  const int* firstCol = HudScale.FirstCol.data();
  const int hudW = hud.width();
  for (int r = 0; r < hud.height(); ++r) {
    runStart_[r] = int(runs_.size());
    const auto* line = reinterpret_cast<const uint32_t*>(hud.constScanLine(r));
    for (int c = 0; c < hudW;) {
      if ((line[c] & 0x00FFFFFFu) == 0x00FFFFFFu) {
        ++c;
        continue;
      }
      const int a = c;
      while (c < hudW && (line[c] & 0x00FFFFFFu) != 0x00FFFFFFu) ++c;
      if (firstCol[a] < firstCol[c]) runs_.push_back({firstCol[a], firstCol[c]});
    }
  }
  runStart_[hud.height()] = int(runs_.size());
  const int* cols = HudScale.Cols.data();
  runPixels_.clear();
  runPixelAt_.resize(runs_.size());
  for (int r = 0; r < hud.height(); ++r) {
    const auto* from = reinterpret_cast<const uint32_t*>(hud.constScanLine(r));
    for (int k = runStart_[r]; k < runStart_[r + 1]; ++k) {
      runPixelAt_[k] = int(runPixels_.size());
      for (int x = runs_[k].first; x < runs_[k].second; ++x)
        runPixels_.push_back(from[cols[x]] | 0xFF000000u);
    }
  }
  return true;
}

bool TFrameView::eventFilter(QObject* watched, QEvent* event) {
  // A layer that moves, changes size or shows or hides changes the view's picture; the
  // labels are masked anew to what sticks out of the view. A hidden layer is not in the
  // picture: the moves it is handed late (a render() hands them on, each time) change
  // nothing in it.
  auto* layer = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      Remask(layer);
      if (!layer->isHidden()) update();
      break;
    case QEvent::EnabledChange:  // a label's image shows whether it is enabled
      if (!layer->isHidden()) update();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      update();
      break;
    default:
      break;
  }
  return false;
}

void TFrameView::resizeEvent(QResizeEvent*) {
  for (QWidget* layer : Layers) Remask(layer);
}

void TFrameView::Remask(QWidget* layer) {
  if (layer == this) return;
  const QRect view = geometry().translated(-layer->pos());
  const QRegion outside = QRegion(layer->rect()).subtracted(view);
  auto* label = dynamic_cast<TOverlayLabel*>(layer);
  if (label) label->Within = outside.isEmpty();
  // A region that misses the widget hides all of it; an empty one would mean no mask.
  const QRegion mask = outside.isEmpty() ? QRegion(-1, -1, 1, 1) : outside;
  if (layer->mask() != mask) layer->setMask(mask);
}

void TFrameView::AddLayer(QWidget* layer) {
  Layers.push_back(layer);
  if (auto* label = dynamic_cast<TOverlayLabel*>(layer)) label->View = this;
  layer->installEventFilter(this);
  Remask(layer);
}
