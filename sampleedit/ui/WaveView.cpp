/*
 * Paints one sample as a waveform or as its magnitude spectrum, and turns mouse drags into loop
 * point changes. The waveform painter and the mouse code both take their frame range from
 * DrawnRange, so a click lands on the frame drawn under it. A drag writes straight into the
 * working copy through the pointer given by SetWork, repaints, then emits loopDragged so that
 * listeners can follow. The pyramid is the view's own, but the working copy and the spectrum are
 * only pointed to and must outlive their use here.
 */
#include "WaveView.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace zanit {

namespace {
const QColor kSky(166, 202, 240);
// One-pixel cosmetic pens draw without the stroker: the curve stays cheap.
QPen Thin(const QColor& c) { return QPen(c, 0); }
}

TWaveView::TWaveView(QWidget* parent) : QWidget(parent) {
  setObjectName("PaintBox1");
  setMinimumSize(300, 150);
  // Qt no longer erases the background, so paintEvent has to cover the whole widget itself, which
  // its black fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

std::pair<int64_t, int64_t> TWaveView::DrawnRange() const {
  int64_t vs = ViewStart, ve = ViewStop;
  const int64_t n = static_cast<int64_t>(pyramid_.Size());
  if (n > 0) {
    // The view may still reach past a sample that got shorter.
    ve = std::min(ve, n - 1);
    // With 1000 points and a view of 2000..5000, the end becomes 999 and the start falls back to
    // 0, so the whole sample shows. ViewStart and ViewStop stay as they were.
    if (vs >= ve) vs = 0;
  }
  return {vs, ve};
}

// Inverse of the X mapping in PaintWave. At width 501 and frames 1000..2000, fx is 0.5 and x = 100
// gives frame 1200. The result is not clamped: x = -10, from a drag past the edge, gives 980.
int64_t TWaveView::FrameAt(int x) const {
  const auto [vs, ve] = DrawnRange();
  if (ve <= vs) return vs;
  const double fx = double(width() - 1) / double(ve - vs);
  return static_cast<int64_t>(std::nearbyint(x / fx)) + vs;
}

void TWaveView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (ShowSpectrum)
    PaintSpectrum(p);
  else
    PaintWave(p);
}

void TWaveView::PaintWave(QPainter& p) {
  const int64_t n = static_cast<int64_t>(pyramid_.Size());
  if (!work_ || n == 0) return;
  const auto [vs, ve] = DrawnRange();
  if (vs >= ve) return;
  const int W = width(), H = height(), mid = H / 2;
  // At VerticalPos 99 the factor is 1 and a 16-bit peak just fits its half: with H = 330, 32767
  // becomes 164 pixels around mid 165. Lower positions enlarge the curve up to 100 times.
  const double q = H / 66000.0 * (100 - VerticalPos);
  const double fx = double(W - 1) / double(ve - vs);
  auto X = [&](int64_t f) { return static_cast<int>(std::nearbyint(double(f - vs) * fx)); };
  // Frames the split leaves out.
  const int64_t end = static_cast<int64_t>(work_->SampleDataX.NumSamples) + StopOffset;
  if (StartOffset > 0) p.fillRect(0, 0, std::max(0, X(StartOffset)), H, Qt::gray);
  // StopOffset is added to the sample's length, so a negative value greys the tail.
  if (StopOffset != 0 && X(end) < W) p.fillRect(std::max(0, X(end)), 0, W, H, Qt::gray);
  p.setPen(Thin(QColor(192, 192, 192)));
  p.drawLine(0, mid, W, mid);
  // One stroke per pixel column from the column's extremes.
  auto curve = [&](int64_t from, int64_t to, int64_t shift, const QColor& c) {
    // Frames per pixel column; below 1 the columns would leave gaps, hence the polyline.
    const double span = double(ve - vs + 1) / W;
    if (span < 1) {
      // Fewer frames than pixels: the points joined by lines.
      const auto& pts = *pyramid_.Points();
      QPolygon poly;
      // Frame f is drawn at f + shift, so the visible frames are the view moved back by shift, cut
      // to from..to.
      for (int64_t f = std::max(vs - shift, from); f <= std::min(ve - shift, to); ++f)
        poly << QPoint(X(f + shift), mid - static_cast<int>(std::nearbyint(pts[static_cast<size_t>(f)] * q)));
      p.setPen(Thin(c));
      p.drawPolyline(poly);
      return;
    }
    int lastY = -1;
    for (int x = 0; x < W; ++x) {
      const int64_t a = vs + static_cast<int64_t>(x * span) - shift;
      // b is exclusive and is also the next column's a, so no frame is skipped: 1000 frames on 300
      // pixels give columns 0..2, 3..5 and so on.
      const int64_t b = std::max(a + 1, vs + static_cast<int64_t>((x + 1) * span) - shift);
      if (b <= from || a > to) continue;
      const auto [mn, mx] = pyramid_.MinMax(static_cast<size_t>(std::max(a, from)), static_cast<size_t>(std::min(b, to + 1)));
      int top = mid - static_cast<int>(std::nearbyint(mx * q));
      int bottom = mid - static_cast<int>(std::nearbyint(mn * q));
      // Kept before the join below widens the stroke. Carrying the widened bottom along would let
      // each column reach down to the lowest point so far.
      const int next = bottom;
      // The stroke from the previous column's end joins in this column.
      if (lastY >= 0) {
        top = std::min(top, lastY);
        bottom = std::max(bottom, lastY);
      }
      // The extra pixel keeps a flat or silent column visible.
      p.fillRect(x, top, 1, bottom - top + 1, c);
      lastY = next;
    }
  };
  curve(0, n - 1, 0, Qt::yellow);
  const int64_t ls = work_->LoopStart, le = work_->LoopEnd;
  // While a point is dragged its marker is left out, as the white line at the mouse stands in for
  // it.
  if (dragging_ != 1 && ls > vs) {
    p.setPen(Thin(Qt::red));
    p.drawLine(X(ls), 0, X(ls), H);
  }
  if (dragging_ != 2 && vs <= le && le < ve) {
    p.setPen(Thin(kSky));
    p.drawLine(X(le), 0, X(le), H);
  }
  if (LoopOverlay && ls < le) {
    // The loop's end laid over its start: how the loop body runs on.
    const int64_t b = std::max(ls, vs);
    // Shift that puts the loop end on the loop start, or on the left edge if the start is scrolled
    // out. For a loop 1000..1200 in a view from 0 it is -200: the body is drawn at 800..1000 and
    // the line below marks 800.
    const int64_t d = std::min<int64_t>(b - le, 0);
    curve(b, std::min(le, n - 1), d, kSky);
    if (b + d >= vs) {
      p.setPen(Thin(kSky));
      p.drawLine(X(b + d), 0, X(b + d), H);
    }
  }
  if (PlayPosition >= vs && PlayPosition <= ve) {
    p.setPen(Thin(Qt::white));
    p.drawLine(X(PlayPosition), 0, X(PlayPosition), H);
  }
  if (mx_ >= 0) {
    p.setPen(Thin(Qt::white));
    p.drawLine(mx_, 0, mx_, H);
  }
}

void TWaveView::PaintSpectrum(QPainter& p) {
  const TSpectrum* s = spectrum_;
  if (!s || s->FSize == 0 || s->FMax1 == 0 || !work_) return;
  // The 15 pixels under the baseline hold the frequency labels.
  const int W = width(), H = height(), base = H - 15;
  // Half the sample rate is the frequency at bin FSize, so bin i stands for i / FSize * r Hz.
  const int r = static_cast<int>(work_->SampleDataX.SampleRate / 2);
  if (r <= 0) return;
  // The log scale shows magnitudes above 1: those up to 1 lie on the
  // baseline, and a strongest peak of at most 1 leaves nothing above it.
  const double top = LogYScale ? std::log(double(s->FMax1)) : double(s->FMax1);
  double scale = top > 0 ? (H - 20) / top : 0;
  // At VerticalPos 99 the strongest peak is H - 20 pixels high and touches the frame's top at y =
  // 5.
  scale *= 100 - VerticalPos;
  p.setPen(Qt::white);
  p.drawRect(QRect(QPoint(10, 5), QPoint(W - 10, base + 1)));
  int64_t vs = ViewStart, ve = ViewStop;
  if (ve >= s->FSize) ve = s->FSize - 1;
  if (vs >= ve) vs = 0;
  // A single bin leaves no width to spread over, and fx would divide by zero.
  if (vs == ve) return;
  const double fx = double(W - 20) / double(ve - vs);
  p.drawLine(W - 10, base, W - 10, 15);
  QPolygon poly;
  for (int64_t i = vs; i <= ve && i < static_cast<int64_t>(s->Magnitudes.size()); ++i) {
    const double m = s->Magnitudes[static_cast<size_t>(i)];
    double v = m;
    if (LogYScale) v = m > 1 ? std::log(m) : 0;
    poly << QPoint(10 + static_cast<int>(std::nearbyint((i - vs) * fx)), base - static_cast<int>(std::nearbyint(v * scale)));
  }
  p.drawPolyline(poly);
  // Takes a fractional bin, so a key's frequency can fall between two bins, and returns the pixel
  // column for the comparison further down.
  auto marker = [&](double bin, const QColor& c, Qt::PenStyle style, int textY, const QString& text) {
    const int x = 10 + static_cast<int>(std::nearbyint((bin - vs) * fx));
    p.setPen(QPen(c, 1, style));
    p.drawLine(x, base, x, 5);
    p.drawText(x + 3, textY + p.fontMetrics().ascent(), text);  // the text's top at textY
    return x;
  };
  const int key1 = s->FFTRootKey;
  marker(s->FMax1_I, Qt::red, Qt::SolidLine, 10,
         QString("1st: %1 Hz - %2 %3").arg(std::lround(std::nearbyint(s->FFTFreq))).arg(key1)
             .arg(QString::fromStdString(NoteName(key1))));
  if (s->FMax2_I != s->FMax1_I && s->FMax2_I >= 0) {
    const double f2 = double(s->FMax2_I) / s->FSize * r;
    const int k2 = NearestKey(static_cast<float>(f2));
    marker(s->FMax2_I, kSky, Qt::SolidLine, 25,
           QString("2nd: %1 Hz - %2 %3").arg(std::lround(std::nearbyint(f2))).arg(k2).arg(QString::fromStdString(NoteName(k2))));
  }
  const RSampleDataX& x = work_->SampleDataX;
  // 8.176 Hz is MIDI key 0, so key 69 gives 440 Hz. Correction counts in cents and is subtracted:
  // +100 moves the marker down by one key.
  const double fRoot = 8.176 * std::pow(2.0, x.OriginalKey / 12.0 - x.Correction / 1200.0);
  const int xr = marker(s->FSize * fRoot / r, QColor(0, 255, 0), Qt::DashLine, 45, "root key");
  // A SplitRootKey of 0 means the split sets none, and the sample's own key applies.
  const int key = SplitRootKey ? SplitRootKey : x.OriginalKey;
  const double fSplit = 8.176 * std::pow(2.0, (key - SplitCoarse) / 12.0 - SplitFine / 1200.0);
  // Must round exactly as marker does, since the split's marker is drawn only where it would not
  // cover the root key's.
  if (10 + static_cast<int>(std::nearbyint((s->FSize * fSplit / r - vs) * fx)) != xr)
    marker(s->FSize * fSplit / r, QColor(170, 255, 170), Qt::DashDotLine, 65, "Split root key");
  // Frequency grid and labels.
  const double pxPerHz = s->FSize * fx / r;
  p.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
  if (ZoomLevel > 3)
    for (int i = 1; i <= 220; ++i) {
      const int gx = 10 + static_cast<int>(std::nearbyint(i * 100 * pxPerHz - vs * fx));
      // gx grows with i, so the first line past the right edge ends the loop.
      if (gx > W - 10) break;
      p.drawLine(gx, base, gx, 5);
    }
  const int step = ZoomLevel == 1 ? 1000 : 500;
  QFont f = font();
  f.setPixelSize(8);
  p.setFont(f);
  for (int i = 1; i <= 50; ++i) {
    const int gx = 10 + static_cast<int>(std::nearbyint(i * step * pxPerHz - vs * fx));
    if (gx > W - 10) break;
    p.setPen(QPen(Qt::red, 1, Qt::DotLine));
    p.drawLine(gx, base, gx, 5);
    p.drawText(gx - 7, base + 10, QString::number(i * step));
  }
}

// dragging_ picks the loop point, so it has to be set before this call and cleared only after it.
void TWaveView::Apply(int x) {
  const auto [vs, ve] = DrawnRange();
  if (!work_ || vs == ve || work_->SampleDataX.NumSamples == 0) return;
  const int64_t f = FrameAt(x);
  if (dragging_ == 2)
    DragLoopEnd(*work_, f);
  else
    DragLoopStart(*work_, f);
}

void TWaveView::mousePressEvent(QMouseEvent* e) {
  if (ShowSpectrum || !MouseEnabled || !work_) return;
  if (e->button() == Qt::LeftButton)
    dragging_ = 1;
  else if (e->button() == Qt::RightButton)
    dragging_ = 2;
  else
    return;
  // From here mx_ is both the mouse line's position and, while not negative, the sign that a drag
  // is running.
  mx_ = e->position().toPoint().x();
  Apply(mx_);
  update();
  emit loopDragged(false);
}

void TWaveView::mouseMoveEvent(QMouseEvent* e) {
  if (mx_ < 0 || !dragging_) return;
  mx_ = e->position().toPoint().x();
  Apply(mx_);
  update();
  emit loopDragged(false);
}

void TWaveView::mouseReleaseEvent(QMouseEvent* e) {
  if (mx_ < 0 || !dragging_) return;
  Apply(e->position().toPoint().x());
  mx_ = -1;
  dragging_ = 0;
  update();
  // Sent once the drag state is cleared, so a listener finds the view at rest and the last
  // position already applied.
  emit loopDragged(true);
}

}  // namespace zanit
