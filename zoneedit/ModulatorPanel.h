#pragma once
// The modulator controls the split editor and the layer editor share: the
// zone's modulator list, the target, both sources with their curve buttons,
// the amount, Add / Update / Delete and the status. The zone is reached
// through IModulatorList, so the panel does not know splits from layers.
#include <QWidget>

#include "ZoneTools.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace zanit {

// One zone's modulators.
class IModulatorList {
 public:
  virtual ~IModulatorList() = default;
  virtual bool Valid() const = 0;
  virtual int Count() const = 0;
  virtual void Get(int index, TModRec& r) const = 0;
  // The modulator equal in destination and both sources, -1 when none.
  virtual int Find(const TModRec& r) const = 0;
  // Add (index -1) or overwrite; `index` becomes the modulator's position.
  virtual TZoneEditResult Save(int& index, const TModRec& r) = 0;
  virtual TZoneEditResult Delete(int index) = 0;
};

class TModulatorPanel : public QWidget {
  Q_OBJECT

 public:
  // `realTimeOnly`: the layer editor's target list (no sample offsets).
  TModulatorPanel(bool realTimeOnly, QWidget* parent = nullptr);

  // The zone shown; null shows an empty list. Not owned.
  void SetList(IModulatorList* list);
  IModulatorList* List() const { return list_; }
  // Rebuilds the list and shows modulator ModIx.
  void Fill();
  // "Save changes to current modulator?" when the shown one was changed.
  void AskToSavePending();
  // Puts `r` with `amount` into the controls and adds it (the default
  // modulators dialog's copies).
  void AddCopy(const TModRec& r, int amount);
  // The shown modulator, or -1.
  int ModIx = -1;
  TModRec ModRec;
  bool ModHasChanged = false;

  QListWidget* cbModulators;
  QComboBox *cbModContoller1, *cbModContoller2, *cbGenerator;
  QSpinBox* seModAmount;
  QPushButton *btnCurve1, *btnCurve2, *btnAdd, *btnUpdate, *btnDelete, *btnDefaultMods;
  QLabel *stModStatus, *stNonRealTime;

 signals:
  // The zone's modulators were changed (after the change was recorded).
  void changed();
  void defaultModulatorsRequested();

 private:
  void ShowModulator();
  void ReadControls();
  void RefreshStatus();
  void SetFunctionNames();
  void ChooseCurve(bool primary);
  void Save(bool add);
  void Delete();
  void Changed();

  IModulatorList* list_ = nullptr;
  bool updating_ = false;
};

}  // namespace zanit
