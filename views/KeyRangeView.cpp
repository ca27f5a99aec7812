/*
 * Turns the zones of a preset or an instrument into rectangles over key and velocity and paints
 * them. SetPreset and SetInstrument store pointers the view does not own, each clearing the
 * other's, so Boxes can tell by inst_ which kind is shown. No box is cached: a paint computes them
 * from the zones and the current size, so an edited zone shows after the next update().
 */
#include "KeyRangeView.h"

#include <QPainter>
#include <cmath>

#include "KeyboardRules.h"
#include "Sf2Generators.h"

namespace zanit {

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// Rounds both edges and subtracts, instead of rounding a width, so a zone ending at key 60 and one
// starting at 61 share an edge at any size. With W = 256, key 60 alone gives x0 = 120 and x1 =
// 122, two pixels wide.
TKeyRangeBox MakeBox(int zone, int lo, int hi, int vlo, int vhi, bool splits, int selected, int W, int H) {
  // Keys and velocities are both 128 steps, each range covering its last
  // step: a zone of one velocity keeps a height, and bands meet.
  const double sx = W / 128.0, sy = H / 128.0;
  TKeyRangeBox b;
  b.Zone = zone;
  const int x0 = Round(lo * sx), y0 = Round(vlo * sy), x1 = Round((hi + 1) * sx), y1 = Round((vhi + 1) * sy);
  b.Rect = QRect(x0, y0, x1 - x0, y1 - y0);
  const std::string low = NoteName(lo);
  // A name of two characters is a letter with its sharp: "C#" leaves "C" here and paintEvent adds
  // the "#".
  b.TwoLines = splits && lo == hi && low.size() == 2;
  b.LowText = QString::fromStdString(b.TwoLines ? low.substr(0, 1) : low);
  if (hi > lo) b.HighText = QString::fromStdString(NoteName(hi));
  b.Selected = zone == selected;
  return b;
}

}  // namespace

TKeyRangeView::TKeyRangeView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(128, 60);
}

void TKeyRangeView::SetPreset(TSf2Riff* doc, RPresetData* pd, int selectedZone) {
  doc_ = doc;
  preset_ = pd;
  inst_ = nullptr;
  selected_ = selectedZone;
  update();
}

void TKeyRangeView::SetInstrument(TSf2Riff* doc, RInstData* id, int selectedZone) {
  doc_ = doc;
  preset_ = nullptr;
  inst_ = id;
  selected_ = selectedZone;
  update();
}

void TKeyRangeView::SetSelectedZone(int zone) {
  selected_ = zone;
  update();
}

void TKeyRangeView::Clear() {
  doc_ = nullptr;
  preset_ = nullptr;
  inst_ = nullptr;
  selected_ = -1;
  update();
}

void TKeyRangeView::ForgetDocument(const TSf2Riff* doc) {
  if (!doc) return;
  // Reads through preset_ and inst_, so call this while those elements still exist.
  if (doc_ == doc || (preset_ && preset_->Sf2 == doc) || (inst_ && inst_->Sf2 == doc)) Clear();
}

std::vector<TKeyRangeBox> TKeyRangeView::ComputeBoxes(const RPresetData* pd, int selectedZone, int W, int H) {
  std::vector<TKeyRangeBox> out;
  if (!pd) return out;
  // Zone 0 is passed over. Box numbers stay layer numbers, with gaps where a layer has no
  // instrument.
  for (int i = 1; i < pd->numLayers(); ++i) {
    const RPresetLayersData& L = pd->Layers[i];
    if (!L.Instrument) continue;
    out.push_back(MakeBox(i, L.KeyLo, L.KeyHi, L.VelLo, L.VelHi, false, selectedZone, W, H));
  }
  return out;
}

std::vector<TKeyRangeBox> TKeyRangeView::ComputeBoxes(const RInstData* id, int selectedZone, int W, int H) {
  std::vector<TKeyRangeBox> out;
  if (!id) return out;
  for (int i = 1; i < id->numSplits(); ++i) {
    const TGenSlots& g = id->SplitIGENs[i].Gens;
    if (!g[gKeyRange].Defined) continue;
    // Without a velocity range of its own a split spans 0..127, the full height.
    const bool vel = g[gVelRange].Defined;
    out.push_back(MakeBox(i, g[gKeyRange].Lo(), g[gKeyRange].Hi(), vel ? g[gVelRange].Lo() : 0,
                          vel ? g[gVelRange].Hi() : 127, true, selectedZone, W, H));
  }
  return out;
}

std::vector<TKeyRangeBox> TKeyRangeView::Boxes() const {
  if (inst_) return ComputeBoxes(inst_, selected_, width(), height());
  return ComputeBoxes(preset_, selected_, width(), height());
}

void TKeyRangeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // WA_OpaquePaintEvent stops Qt from clearing the background, so the whole area must be filled
  // here.
  p.fillRect(rect(), Qt::white);
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  const std::vector<TKeyRangeBox> boxes = Boxes();
  auto drawBox = [&](const TKeyRangeBox& b) {
    const QRect r = b.Rect.normalized();
    p.setPen(b.Selected ? QPen(QColor(0, 90, 200), 2) : QPen(Qt::black, 1));
    p.setBrush(b.Selected ? QColor(185, 215, 250) : QColor(192, 192, 192));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    const QRect text(r.left() + 2, r.top() + 2, 40, 14);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, b.LowText);
    if (b.TwoLines) p.drawText(text.translated(0, 14), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("#"));
    if (!b.HighText.isEmpty())
      p.drawText(QRect(r.right() - 42, r.top() + 14, 40, 14), Qt::AlignRight | Qt::AlignTop, b.HighText);
  };
  // The selected zone goes on top so that overlapping zones cannot hide it.
  for (const TKeyRangeBox& b : boxes)
    if (!b.Selected) drawBox(b);
  for (const TKeyRangeBox& b : boxes)
    if (b.Selected) drawBox(b);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace zanit
