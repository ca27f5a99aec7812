#pragma once
// The sample editor's paint box: the waveform (min/max per pixel column from
// a pyramid), loop markers and overlay, split offset shading, the play
// position; or the magnitude spectrum with its peak and root key markers.
// Loop points are set with the mouse: left button the start, right the end.
#include <QLine>
#include <QWidget>
#include <utility>
#include <vector>

#include "SampleOps.h"
#include "Spectrum.h"
#include "WavePyramid.h"

namespace zanit {

class TWaveView : public QWidget {
  Q_OBJECT

 public:
  explicit TWaveView(QWidget* parent = nullptr);

  // What to draw; the view keeps pointers to the editor's state.
  void SetWork(TSampleWork* w) { work_ = w; }
  void SetPyramid(TWavePyramid p) { pyramid_ = std::move(p); }
  const TWavePyramid& Pyramid() const { return pyramid_; }
  void SetSpectrum(const TSpectrum* s) { spectrum_ = s; }

  int64_t ViewStart = 0, ViewStop = 0;
  int ZoomLevel = 1;
  int VerticalPos = 99;  // 0..99; the amplitude is multiplied by 100 - it
  bool LoopOverlay = false;
  bool ShowSpectrum = false, LogYScale = false;
  bool MiddleCIsC3 = false;
  bool MouseEnabled = true;
  int64_t StartOffset = 0, StopOffset = 0;  // of the selected split
  int SplitRootKey = 0, SplitCoarse = 0, SplitFine = 0;
  int64_t PlayPosition = -1;  // frame, -1: none

  // The frame drawn at x.
  int64_t FrameAt(int x) const;

 signals:
  // A loop point moved with the mouse; `done` on release.
  void loopDragged(bool done);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void PaintWave(class QPainter& p);
  void PaintSpectrum(class QPainter& p);
  void Apply(int x);
  // The frames drawn: the view kept inside the points shown.
  std::pair<int64_t, int64_t> DrawnRange() const;
  TSampleWork* work_ = nullptr;
  TWavePyramid pyramid_;
  const TSpectrum* spectrum_ = nullptr;
  int dragging_ = 0;  // 1 start, 2 end
  int mx_ = -1;
};

}  // namespace zanit
