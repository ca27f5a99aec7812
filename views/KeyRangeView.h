#pragma once
// The key-range map of a preset's layers or an instrument's splits: every
// zone as a rectangle over key (across) and velocity (down), the selected
// zone highlighted. The main window names its two maps pbPresetKeyRanges
// and pbSplitsKeyRanges and calls Set.../Clear as the selection changes;
// the view keeps no pointer after Clear or ForgetDocument.
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TKeyRangeBox {
  int Zone = 0;      // layer or split number
  QRect Rect;        // x: low .. high key + 1, y: low .. high velocity + 1 (right and bottom exclusive)
  QString LowText;   // note name of the low key (no octave)
  bool TwoLines = false;  // one black key in the splits map: letter, then "#" 14 pixels lower
  QString HighText;  // note name of the high key when above the low key, else empty
  bool Selected = false;
};

class TKeyRangeView : public QWidget {
  Q_OBJECT

 public:
  explicit TKeyRangeView(QWidget* parent = nullptr);

  // Shows a preset's layers (from 1, those with an instrument) or an
  // instrument's splits (from 1, those with their own key range), marking
  // zone `selectedZone` (none when out of range).
  void SetPreset(TSf2Riff* doc, RPresetData* pd, int selectedZone = -1);
  void SetInstrument(TSf2Riff* doc, RInstData* id, int selectedZone = -1);
  void SetSelectedZone(int zone);
  // Shows the empty box and drops every pointer.
  void Clear();
  // Clear, when the view shows something of `doc` (it is about to go).
  void ForgetDocument(const TSf2Riff* doc);

  TSf2Riff* Document() const { return doc_; }
  RPresetData* Preset() const { return preset_; }
  RInstData* Instrument() const { return inst_; }
  int SelectedZone() const { return selected_; }

  // The rectangles at the current size, in zone order.
  std::vector<TKeyRangeBox> Boxes() const;
  static std::vector<TKeyRangeBox> ComputeBoxes(const RPresetData* pd, int selectedZone, int W, int H);
  static std::vector<TKeyRangeBox> ComputeBoxes(const RInstData* id, int selectedZone, int W, int H);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TSf2Riff* doc_ = nullptr;
  RPresetData* preset_ = nullptr;
  RInstData* inst_ = nullptr;
  int selected_ = -1;
};

}  // namespace zanit
