#pragma once
// "Edit split region": places the samples of one instrument on the keyboard.
// Each split's key and velocity range, its sample's root key and the split's
// overriding root key are edited on a drawn keyboard and in spin boxes, and
// stored with "Save"; "Distribute over all keys" spreads all splits evenly.
#include <QDialog>
#include <functional>
#include <vector>

#include "KeyRegions.h"
#include "Sf2Model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zanit {

// The keyboard picture: the covered keys coloured, the edited range light
// green, a suggested range lime, the root key dotted; a left drag draws a
// range, the right button picks a root key.
class TRegionKeyboard : public QWidget {
  Q_OBJECT
 public:
  explicit TRegionKeyboard(QWidget* parent = nullptr);
  TKeyRange Range{0, 0}, Whole{0, 127};
  TKeyRange Suggested{0, 0};  // Hi 0: none
  int Root = 60;
  bool MiddleCIsC3 = true;
  int KeyAt(QPoint p) const;
  QSize sizeHint() const override { return {760, 110}; }

 signals:
  void hovered(int key);
  void rangeStarted(int key);
  void rangeDrawn(int key, bool released);
  void rootChosen(int key);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int mouseIsDown_ = 0;  // 1 left (drawing), 2 right (root key)
  int dragLo_ = 0;
};

class TKeyRegionForm : public QDialog {
  Q_OBJECT
 public:
  explicit TKeyRegionForm(QWidget* parent = nullptr);
  // The splits of `id` (in `doc`) to arrange, as ArrangeEntries gives them.
  void Fill(TSf2Riff* doc, RInstData* id, const std::vector<TRegionEntry>& entries);
  // Something was stored into the document since Fill.
  bool Stored() const { return stored_; }
  int Entries() const;
  int CurrentSplit() const { return sp_; }

  // The steps behind the buttons.
  void LoadEntry(int index);
  void Save();
  void SortByRoot();
  void SuggestRange();
  void Detect();
  bool Distribute();
  // "Close": asks "Save changes?" while there are unsaved edits.
  void CloseForm();

  // Called with the split each loaded entry stands for (the grid and tree
  // follow it).
  std::function<void(int split)> SelectSplit;

  QComboBox* ComboBox1 = nullptr;
  QSpinBox* edFrom = nullptr;
  QSpinBox* edTo = nullptr;
  QSpinBox* edVelLo = nullptr;
  QSpinBox* edVelHi = nullptr;
  QSpinBox* edOriginal = nullptr;
  QSpinBox* edSplitRoot = nullptr;
  QLabel* lbOriginal = nullptr;
  QLabel* lbSplitRoot = nullptr;
  QLabel* stVirtualKey = nullptr;
  QCheckBox* cbSingleKey = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnSort = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnPrev = nullptr;
  TRegionKeyboard* pbKeyboard = nullptr;

 protected:
  void reject() override;

 private:
  RInstGenList* Split() const;
  RSampleData* SD() const;
  void SetDirty();
  bool AskSave();
  bool StoreRegionNow();
  bool StoreRootKeys();
  void ShowNames();
  TSf2Riff* doc_ = nullptr;
  RInstData* id_ = nullptr;
  int sp_ = -1;
  int pendingCorrection_ = -1000;  // from Detect, written with the root key
  // "Original" as loaded or last stored: a root key the field cannot show
  // (above 127) is shown as 127 and must not count as changed.
  int originalTag_ = -1;
  bool stored_ = false;
  bool loading_ = false;
};

}  // namespace zanit
