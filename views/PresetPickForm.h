#pragma once
// What "Copy Presets" and "Import SoundFonts" share: a checked list of the
// preset lines of one source at a time, with the marks kept per source while
// the user moves between sources, "Select all" / "Unselect all", and the
// choices for instruments and bank:preset slots that are taken.
#include <QDialog>
#include <vector>

#include "PresetTransfer.h"
#include "Sf2Model.h"

class QBoxLayout;
class QListWidget;
class QRadioButton;

namespace zanit {

class TPresetPickForm : public QDialog {
  Q_OBJECT
 public:
  bool ReuseInstruments() const;
  TBankPolicy Policy() const;

  QListWidget* clbPresets = nullptr;
  QRadioButton* rbUseExisting = nullptr;
  QRadioButton* rbCreateNew = nullptr;
  QRadioButton* rbNextPreset = nullptr;
  QRadioButton* rbNextBank = nullptr;
  QRadioButton* rbAsk = nullptr;

 protected:
  explicit TPresetPickForm(QWidget* parent);

  // The parts, for the subclass to lay out.
  void AddCheckText(QBoxLayout* lay);
  void AddSelectButtons(QBoxLayout* lay);
  void AddChoices(QBoxLayout* lay);
  void AddOkCancel(QBoxLayout* lay);

  struct TPickSource {
    TPresetNameList AllPresets;
    std::vector<bool> CheckedPresets;
  };
  // Appends a source whose lines are given; returns its index.
  int AddSource(TPresetNameList lines, bool checkFirst, bool checkSingle);
  int SourceCount() const { return static_cast<int>(picks_.size()); }
  int Shown() const { return shown_; }
  // Keeps the marks of the source shown, then shows source `index`.
  void ShowPicks(int index);
  void StoreChecks();
  // The checked presets of one source, or of every source in order (-1).
  std::vector<RPresetData*> Checked(int source);
  void ClearPicks();

 private:
  void CheckAll(bool on);
  std::vector<TPickSource> picks_;
  int shown_ = -1;
};

}  // namespace zanit
