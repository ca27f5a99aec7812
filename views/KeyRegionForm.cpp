/*
 * Lets the user edit the key range, velocity range and root keys of an instrument's splits, one
 * split at a time, by typing or by drawing on a keyboard. The keyboard widget only reports keys
 * through signals; the dialog turns them into spin box values and sets the ranges it paints. Edits
 * stay in the controls, with the enabled Save button as the mark of unsaved changes, until
 * StoreRegionNow writes the split and StoreRootKeys the sample. LoadEntry is the one way to
 * another split: it offers to save first, then refills the controls with loading_ set so that
 * their handlers stay quiet.
 */
#include "KeyRegionForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "DocText.h"
#include "KeyboardRules.h"
#include "Sf2Generators.h"
#include "Sf2Undo.h"
#include "Sf2Zones.h"
#include "Spectrum.h"
#include "UserIO.h"
#include "ZoneTools.h"

namespace zanit {

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// The right edge of white key `n` (0..74) on a keyboard `W` wide.
double WhiteEdge(int n, int W) { return (n + 1) * (W / 75.0); }

}  // namespace

// ---------------------------------------------------------------- keyboard

TRegionKeyboard::TRegionKeyboard(QWidget* parent) : QWidget(parent) {
  setObjectName("pbKeyboard");
  // Without tracking, Qt sends moves only while a button is down, and the key under the mouse
  // would not be shown on plain hovering.
  setMouseTracking(true);
  setMinimumHeight(100);
}

// In the upper half a black key is looked for first, centred on the right edge of the white key
// below it and c - 4 wide. On a width of 750, c is 10, so x from 7 to 13 gives key 1. Everything
// else falls to a white key, clamped so that a drag beyond either end still yields the first or
// last one.
int TRegionKeyboard::KeyAt(QPoint p) const {
  const double c = width() / 75.0;
  if (p.y() <= height() / 2) {
    for (int n = 0; n < 75; ++n) {
      const int key = GetWhiteKey(n);
      if (key + 1 > 127 || !isBlackKey(key + 1)) continue;
      const double f = WhiteEdge(n, width());
      if (p.x() >= f - c / 2 + 2 && p.x() <= f + c / 2 - 2) return key + 1;
    }
  }
  const int n = std::clamp(static_cast<int>(p.x() / c), 0, 74);
  return GetWhiteKey(n);
}

void TRegionKeyboard::paintEvent(QPaintEvent*) {
  QPainter g(this);
  const int W = width(), H = height();
  const double c = W / 75.0;
  const int b = H - 16;
  g.fillRect(rect(), QColor(192, 192, 192));
  g.setPen(Qt::black);
  g.drawRect(0, 0, W - 1, H - 1);
  QFont f = font();
  f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.7));
  g.setFont(f);
  // Both ends count, so {60, 60} is a range of one key.
  auto in = [](int k, TKeyRange r) { return k >= r.Lo && k <= r.Hi; };
  double e = 0;
  for (int n = 0; n < 75; ++n) {
    const int key = GetWhiteKey(n);
    const double s = WhiteEdge(n, W);
    if (in(key, Whole)) {
      // Keys outside Whole keep the grey background. Inside it a suggested key wins over one in
      // the current range, and {0, 0} stands for no suggestion, which is why Hi is tested first.
      QColor fill = Suggested.Hi > 0 && in(key, Suggested) ? QColor(0, 255, 0)
                    : !in(key, Range)                      ? QColor(Qt::white)
                                                           : QColor(219, 255, 217);
      g.fillRect(QRectF(e, 1, s - e, b - 1), fill);
    }
    g.setPen(Qt::black);
    g.drawLine(QPointF(e, 1), QPointF(e, b));
    // Every second white key gets its number.
    if (n % 2 == 0) g.drawText(QPointF(e + 1, b - 2), QString::number(key));
    // The root marker takes the place of the "C" when key 60 is itself the root.
    if (key == Root) g.fillRect(QRectF(e + 2, b - 22, 6, 6), Qt::black);
    else if (key == 60) g.drawText(QPointF(e + 2, b - 14), "C");
    e = s;
  }
  // The black keys need a second pass because each overlaps two white keys, and the white key to
  // its right would otherwise be painted over it.
  for (int n = 0; n < 75; ++n) {
    const int key = GetWhiteKey(n) + 1;
    if (key > 127 || !isBlackKey(key)) continue;
    const double fe = WhiteEdge(n, W);
    const QRect r(Round(fe - c / 2 + 2), 1, Round(fe + c / 2 - 2) - Round(fe - c / 2 + 2), b - b / 2);
    g.fillRect(r, in(key, Range) ? QColor(0, 128, 0) : QColor(Qt::black));
    if (key == Root) g.fillRect(Round(fe) - 3, b - b / 2 - 10, 6, 6, Qt::white);
  }
  g.setPen(Qt::black);
  g.drawLine(0, 1, W, 1);
  g.drawLine(0, b, W, b);
  // The octaves, under the keys: a line each and its number.
  const QFontMetrics fm(g.font());
  // Octave i covers white keys 7 * i to 7 * i + 6. The last one has only five of them (70 to 74),
  // so its line is cut at the widget's edge. Key 60 lies in octave 5, which shows as 3 with
  // MiddleCIsC3.
  for (int i = 0; i <= 10; ++i) {
    const int x0 = Round(7 * i * c + 2), x1 = Round(7 * (i + 1) * c) - 2;
    g.drawLine(x0, b + 3, std::min(x1, W - 2), b + 3);
    const QString t = QString::number(MiddleCIsC3 ? i - 2 : i);
    g.drawText(Round(7 * i * c + 3.5 * c) - fm.horizontalAdvance(t) / 2, H - 1, t);
  }
}

// mouseIsDown_ is 1 during a left drag, 2 while the right button is held and 0 otherwise; move and
// release decide by it. dragLo_ fixes the low end of the range for the whole drag.
void TRegionKeyboard::mousePressEvent(QMouseEvent* e) {
  const int key = KeyAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton) {
    mouseIsDown_ = 1;
    dragLo_ = key;
    emit rangeStarted(key);
  } else if (e->button() == Qt::RightButton) {
    mouseIsDown_ = 2;
  } else {
    mouseIsDown_ = 0;
  }
}

void TRegionKeyboard::mouseMoveEvent(QMouseEvent* e) {
  const int key = KeyAt(e->position().toPoint());
  emit hovered(key);
  // A range grows only upwards from the pressed key. After a press on 60, moving to 55 reports no
  // range and leaves the last one drawn.
  if (mouseIsDown_ == 1 && key >= dragLo_) emit rangeDrawn(key, false);
}

void TRegionKeyboard::mouseReleaseEvent(QMouseEvent* e) {
  const int key = KeyAt(e->position().toPoint());
  // The root is chosen where the right button is released, not where it was pressed.
  if (mouseIsDown_ == 2) emit rootChosen(key);
  else if (mouseIsDown_ == 1 && key >= dragLo_) emit rangeDrawn(key, true);
  mouseIsDown_ = 0;
}

// ---------------------------------------------------------------- dialog

TKeyRegionForm::TKeyRegionForm(QWidget* parent) : QDialog(parent) {
  setObjectName("KeyRegionForm");
  setWindowTitle("Edit split region");
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setMinimumWidth(220);
  btnPrev = new QPushButton("<- Prev", this);
  btnNext = new QPushButton("Next ->", this);
  btnSort = new QPushButton("Orig. Root Sort", this);
  top->addWidget(ComboBox1, 1);
  top->addWidget(btnPrev);
  top->addWidget(btnNext);
  top->addWidget(btnSort);
  lay->addLayout(top);
  pbKeyboard = new TRegionKeyboard(this);
  lay->addWidget(pbKeyboard);
  auto* keyRow = new QHBoxLayout;
  keyRow->addWidget(new QLabel("Key", this));
  stVirtualKey = new QLabel("Move your mouse", this);
  stVirtualKey->setObjectName("stVirtualKey");
  stVirtualKey->setMinimumWidth(140);
  keyRow->addWidget(stVirtualKey);
  keyRow->addStretch();
  lay->addLayout(keyRow);
  auto spin = [this](int lo, int hi) {
    auto* s = new QSpinBox(this);
    s->setRange(lo, hi);
    return s;
  };
  edFrom = spin(0, 127);
  edTo = spin(0, 127);
  edVelLo = spin(0, 127);
  edVelHi = spin(0, 127);
  edOriginal = spin(0, 127);
  // -1 means the split has no root key override; ShowNames shows it as "?".
  edSplitRoot = spin(-1, 127);
  lbOriginal = new QLabel(this);
  lbSplitRoot = new QLabel(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Key range: From", this), 0, 0);
  grid->addWidget(edFrom, 0, 1);
  grid->addWidget(new QLabel("To", this), 0, 2);
  grid->addWidget(edTo, 0, 3);
  grid->addWidget(new QLabel("Velocity range", this), 1, 0);
  grid->addWidget(edVelLo, 1, 1);
  grid->addWidget(edVelHi, 1, 3);
  grid->addWidget(new QLabel("Original", this), 0, 4);
  grid->addWidget(edOriginal, 0, 5);
  grid->addWidget(lbOriginal, 0, 6);
  grid->addWidget(new QLabel("Split override", this), 1, 4);
  grid->addWidget(edSplitRoot, 1, 5);
  grid->addWidget(lbSplitRoot, 1, 6);
  cbSingleKey = new QCheckBox("Single key", this);
  grid->addWidget(cbSingleKey, 2, 0);
  lay->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  auto* suggest = new QPushButton("Suggest a range", this);
  auto* detect = new QPushButton("Detect", this);
  auto* distribute = new QPushButton("Distribute over all keys", this);
  btnSave = new QPushButton("Save", this);
  auto* close = new QPushButton("Close", this);
  for (auto* b : {suggest, detect, distribute}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnSave);
  buttons->addWidget(close);
  lay->addLayout(buttons);
  auto* help = new QLabel(
      "Instructions: Define the region by drawing with the mouse in the keyboard above. Use the RIGHT button to assign "
      "a root key.Press the \"Distribute over all keys\" button to assign all samples equally spaced to the range "
      "defined by \"From\" and \"To\".Leave \"To\" less than or equal to \"From\" to make the step equal to 1 key.",
      this);
  help->setWordWrap(true);
  lay->addWidget(help);
  resize(800, 330);

  // The combo box has already moved when this arrives, but sp_ still names the old split, so
  // LoadEntry can save pending edits to the right one.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!loading_) LoadEntry(i);
  });
  connect(btnNext, &QPushButton::clicked, this, [this] { LoadEntry(ComboBox1->currentIndex() + 1); });
  connect(btnPrev, &QPushButton::clicked, this, [this] { LoadEntry(ComboBox1->currentIndex() - 1); });
  connect(btnSort, &QPushButton::clicked, this, &TKeyRegionForm::SortByRoot);
  connect(btnSave, &QPushButton::clicked, this, &TKeyRegionForm::Save);
  connect(close, &QPushButton::clicked, this, &TKeyRegionForm::CloseForm);
  connect(suggest, &QPushButton::clicked, this, &TKeyRegionForm::SuggestRange);
  connect(detect, &QPushButton::clicked, this, &TKeyRegionForm::Detect);
  connect(distribute, &QPushButton::clicked, this, &TKeyRegionForm::Distribute);
  // Typing: the keyboard shows it, "Save" stores it.
  auto typed = [this] {
    // loading_ tells values set by the program from typed ones. Without it, filling the boxes
    // would mark the split as edited.
    if (loading_) return;
    // Raising From above To pulls To along: From 64 with To 60 becomes 64..64. That setValue runs
    // this handler once more, now with the two in order.
    if (edTo->value() < edFrom->value()) edTo->setValue(edFrom->value());
    pbKeyboard->Suggested = {edFrom->value(), edTo->value()};
    SetDirty();
  };
  for (QSpinBox* s : {edFrom, edTo, edVelLo, edVelHi}) connect(s, &QSpinBox::valueChanged, this, typed);
  for (QSpinBox* s : {edOriginal, edSplitRoot})
    connect(s, &QSpinBox::valueChanged, this, [this] {
      if (loading_) return;
      ShowNames();
      SetDirty();
    });
  connect(pbKeyboard, &TRegionKeyboard::hovered, this, [this](int key) {
    stVirtualKey->setText(QString("Key# %1 = %2%3")
                              .arg(key)
                              .arg(FromDoc(NoteName(key)))
                              .arg(OctaveOf(key, pbKeyboard->MiddleCIsC3)));
  });
  // loading_ keeps the typing handler from turning the drawn range into a suggestion. Whole is
  // widened so that the keys drawn on get their colour: with Whole at 36..72, a drag from 30 to 80
  // makes it 30..80.
  connect(pbKeyboard, &TRegionKeyboard::rangeStarted, this, [this](int key) {
    loading_ = true;
    edFrom->setValue(key);
    edTo->setValue(key);
    loading_ = false;
    pbKeyboard->Range = {key, key};
    pbKeyboard->Whole.Lo = std::min(pbKeyboard->Whole.Lo, key);
    SetDirty();
  });
  // The flag for the end of the drag is not needed, as each step only updates the controls and
  // Save does the storing.
  connect(pbKeyboard, &TRegionKeyboard::rangeDrawn, this, [this](int key, bool) {
    loading_ = true;
    edTo->setValue(key);
    loading_ = false;
    pbKeyboard->Range = {edFrom->value(), key};
    pbKeyboard->Whole.Hi = std::max(pbKeyboard->Whole.Hi, key);
    SetDirty();
  });
  // A right click sets the sample's own root key, not the split's override. The marker shows the
  // clicked key for now; after a load or a stored root key it goes back to the override if there
  // is one.
  connect(pbKeyboard, &TRegionKeyboard::rootChosen, this, [this](int key) {
    edOriginal->setValue(key);
    pbKeyboard->Root = key;
    SetDirty();
  });
}

int TKeyRegionForm::Entries() const { return ComboBox1->count(); }

// Looks the split up by number on each call. The result is null for zone 0, for the -1 that Fill
// sets and for a number past the end; it points into SplitIGENs, so don't keep it while splits are
// added or removed.
RInstGenList* TKeyRegionForm::Split() const {
  return id_ && sp_ >= 1 && sp_ < id_->numSplits() ? &id_->SplitIGENs[static_cast<size_t>(sp_)] : nullptr;
}

RSampleData* TKeyRegionForm::SD() const { return Split() ? Split()->Sample : nullptr; }

// Enabling Save is what makes AskSave ask later, so an edit that skips this call is dropped
// without a question.
void TKeyRegionForm::SetDirty() {
  btnSave->setEnabled(true);
  pbKeyboard->update();
}

void TKeyRegionForm::ShowNames() {
  lbOriginal->setText(FromDoc(NoteName(edOriginal->value())) +
                      QString::number(OctaveOf(edOriginal->value(), pbKeyboard->MiddleCIsC3)));
  lbSplitRoot->setText(edSplitRoot->value() < 0 ? "?" : FromDoc(NoteName(edSplitRoot->value())));
}

void TKeyRegionForm::Fill(TSf2Riff* doc, RInstData* id, const std::vector<TRegionEntry>& entries) {
  doc_ = doc;
  id_ = id;
  stored_ = false;
  sp_ = -1;
  // Clearing and filling the list changes its current index, which would load entries halfway
  // through.
  loading_ = true;
  ComboBox1->clear();
  for (const TRegionEntry& e : entries) ComboBox1->addItem(FromDoc(e.Text), e.Split);
  ComboBox1->setMaxVisibleItems(entries.size() < 20 ? std::max<int>(1, static_cast<int>(entries.size())) : 20);
  loading_ = false;
  // Must come before SortByRoot: its LoadEntry would otherwise ask about edits left from the
  // previous instrument.
  btnSave->setEnabled(false);
  SortByRoot();
}

void TKeyRegionForm::SortByRoot() {
  if (!id_) return;
  std::vector<TRegionEntry> entries;
  // The entries are rebuilt from the list itself, with each split number carried as item data, so
  // sorting moves rows without changing which split a row stands for.
  for (int i = 0; i < ComboBox1->count(); ++i)
    entries.push_back({ToDoc(ComboBox1->itemText(i)), ComboBox1->itemData(i).toInt()});
  TKeyRange whole;
  SortEntriesByRoot(*id_, entries, whole);
  loading_ = true;
  ComboBox1->clear();
  for (const TRegionEntry& e : entries) ComboBox1->addItem(FromDoc(e.Text), e.Split);
  loading_ = false;
  pbKeyboard->Whole = whole;
  // Disabled before LoadEntry, because saving a pending root key there enables the button again,
  // and the order may then be out of date.
  btnSort->setEnabled(false);
  if (!entries.empty()) LoadEntry(0);
}

// A disabled Save button means there is nothing to ask. Answering No leaves the controls as they
// are but clears the mark, so the same edits are not asked about twice. The result is true in
// either case.
bool TKeyRegionForm::AskSave() {
  if (!btnSave->isEnabled()) return true;
  if (UserIO().Ask("Save changes?", btnYes | btnNo) == TAnswer::Yes) {
    StoreRegionNow();
    StoreRootKeys();
  }
  btnSave->setEnabled(false);
  return true;
}

void TKeyRegionForm::LoadEntry(int index) {
  // Also covers Prev and Next stepping past an end and the index -1 of an empty list.
  if (!id_ || index < 0 || index >= ComboBox1->count()) return;
  // Has to run before sp_ and the controls change, since the store methods read both.
  AskSave();
  btnSave->setEnabled(false);
  loading_ = true;
  ComboBox1->setCurrentIndex(index);
  sp_ = ComboBox1->itemData(index).toInt();
  // Corrections lie within -128..127, so -1000 can mean that none is waiting to be stored.
  pendingCorrection_ = -1000;
  RInstGenList* z = Split();
  if (!z || !z->Sample) {
    // Must be reset before leaving, or later typing would be ignored.
    loading_ = false;
    UserIO().Error("No sample data found for split!");
    return;
  }
  const RGenValue& root = z->Gens[gOverridingRootKey];
  edSplitRoot->setValue(root.Defined ? root.sAmount() : -1);
  const RGenValue& vel = z->Gens[gVelRange];
  edVelLo->setValue(vel.Defined ? vel.Lo() : 0);
  edVelHi->setValue(vel.Defined ? vel.Hi() : 127);
  const RGenValue& keys = z->Gens[gKeyRange];
  // A split without a key range shows the sample's root key as a range of one key.
  edFrom->setValue(keys.Defined ? keys.Lo() : z->Sample->OriginalKey);
  edTo->setValue(keys.Defined ? keys.Hi() : z->Sample->OriginalKey);
  edOriginal->setValue(z->Sample->OriginalKey);
  // Read back from the box, not from the sample: a stored key above 127 shows as 127, and that
  // difference must not count as an edit in StoreRootKeys.
  originalTag_ = edOriginal->value();
  loading_ = false;
  pbKeyboard->Range = {edFrom->value(), edTo->value()};
  // The override, when set, is the split's root; otherwise the sample's key is.
  pbKeyboard->Root = edSplitRoot->value() > -1 ? edSplitRoot->value() : z->Sample->OriginalKey;
  pbKeyboard->Suggested = {0, 0};
  ShowNames();
  btnNext->setEnabled(index < ComboBox1->count() - 1);
  btnPrev->setEnabled(index > 0);
  pbKeyboard->update();
  if (SelectSplit) SelectSplit(sp_);
}

// Writes the controls to the split sp_, whatever row the list shows. A To below From is stored as
// From, while velocities are swapped into order: 100 and 20 become 20..100.
bool TKeyRegionForm::StoreRegionNow() {
  btnSave->setEnabled(false);
  if (!doc_ || !id_) return false;
  if (!SD()) {
    UserIO().Error("No sample data found for split");
    return false;
  }
  TKeyRange keys{edFrom->value(), std::max(edFrom->value(), edTo->value())};
  TKeyRange vel{std::min(edVelLo->value(), edVelHi->value()), std::max(edVelLo->value(), edVelHi->value())};
  StoreRegion(*id_, sp_, keys, vel);
  // The split's own root key override: -1 removes it.
  const int over = edSplitRoot->value();
  // The override is touched only on a real change: with 60 stored, a box at 60 does nothing, 62
  // sets it and -1 deletes it.
  const RGenValue& cur = Split()->Gens[gOverridingRootKey];
  if (over < 0 && cur.Defined) DelIGENValue(id_, sp_, gOverridingRootKey);
  else if (over >= 0 && (!cur.Defined || cur.sAmount() != over)) SetIGENValue(id_, sp_, gOverridingRootKey, over);
  stored_ = true;
  pbKeyboard->Range = keys;
  pbKeyboard->Suggested = {0, 0};
  pbKeyboard->update();
  return true;
}

// Writes the root key and a detected correction to the sample, which other splits may share. With
// neither changed it returns true before making an undo state.
bool TKeyRegionForm::StoreRootKeys() {
  RSampleData* sd = SD();
  if (!sd) {
    UserIO().Error("Sample not selected");
    return false;
  }
  const int key = edOriginal->value();
  const bool corr = pendingCorrection_ > -1000 && pendingCorrection_ != sd->Correction;
  if (key == originalTag_ && !corr) return true;
  // The root key is the sample's: its own undo state, partner included.
  if (!AddUndoState(doc_, UndoEditSamples)) {
    UserIO().Error("Could not update sample");
    return false;
  }
  // The linked sample of a stereo pair gets the same values so that both sides stay in tune. For
  // other types the second entry is null and skipped.
  for (RSampleData* s : {sd, (sd->SampleType == stLeft || sd->SampleType == stRight) ? sd->SampleLink : nullptr}) {
    if (!s) continue;
    s->OriginalKey = static_cast<uint8_t>(key);
    if (corr) s->Correction = static_cast<int8_t>(pendingCorrection_);
    s->Changed = true;
  }
  doc_->FChanged = true;
  id_->IChanged = true;
  stored_ = true;
  pendingCorrection_ = -1000;
  originalTag_ = key;
  // A changed root key can change the order, so sorting is offered again.
  btnSort->setEnabled(true);
  pbKeyboard->Root = edSplitRoot->value() > -1 ? edSplitRoot->value() : key;
  ShowNames();
  return true;
}

void TKeyRegionForm::Save() {
  if (!StoreRegionNow()) return;
  StoreRootKeys();
  // Reloads the split to show what was really stored. StoreRegionNow has disabled Save, so
  // LoadEntry asks nothing.
  LoadEntry(ComboBox1->currentIndex());
}

void TKeyRegionForm::SuggestRange() {
  RSampleData* sd = SD();
  if (!sd || !id_) return;
  if (edOriginal->value() != originalTag_ &&
      UserIO().Ask("You have changed the root key but not yet saved it. Save now?", btnYes | btnNo) == TAnswer::Yes)
    StoreRootKeys();
  // The range starts as the root key alone, say 60..60, and stays so with "Single key" checked.
  // Otherwise SuggestKeyRange works it out.
  int lo = edOriginal->value(), hi = lo;
  if (!cbSingleKey->isChecked()) SuggestKeyRange(*id_, sp_, sd, lo, hi);
  loading_ = true;
  edFrom->setValue(lo);
  edTo->setValue(hi);
  loading_ = false;
  pbKeyboard->Suggested = {lo, hi};
  SetDirty();
}

void TKeyRegionForm::Detect() {
  RSampleData* sd = SD();
  if (!sd || !doc_) {
    UserIO().Error("No sample selected");
    return;
  }
  if (SelectSplit) SelectSplit(sp_);
  const TWaveArr wave = doc_->GetWaveShared(sd);
  if (!wave) return;
  // The length is the smaller of the array's size and NumSamples, so the analysis stays inside the
  // array.
  const TSpectrum s = CalcFFT(wave->data(), std::min<size_t>(wave->size(), sd->NumSamples), sd->SampleRate,
                              IsRomType(sd->SampleType));
  if (s.FSize == 0 || s.FFTFreq <= 0) {
    UserIO().Information("Not found???");
    return;
  }
  // Shown now, written with "Save" (root key and correction together).
  edOriginal->setValue(s.FFTRootKey);
  // StoreRootKeys casts this to int8_t, where 200 would wrap to -56; clamped it becomes 127.
  pendingCorrection_ = std::clamp<int>(s.FFTCorr, -128, 127);
  ShowNames();
  // Needed even though the spin box has a handler: when the detected key equals the one shown,
  // valueChanged is not emitted, yet the correction may still need saving.
  SetDirty();
}

// Gives the splits their ranges in list order, so the first row gets the first range whatever its
// split number. Each split keeps its velocity range, or gets 0..127 if it has none.
bool TKeyRegionForm::Distribute() {
  const int n = ComboBox1->count();
  if (n < 2 || !id_) return false;
  std::vector<TKeyRange> ranges;
  std::string error;
  // Checked before anything is written: all splits or none.
  if (!DistributeRange(n, edFrom->value(), edTo->value(), ranges, error)) {
    UserIO().Error(error);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    const int split = ComboBox1->itemData(i).toInt();
    const RGenValue& vel = id_->SplitIGENs[static_cast<size_t>(split)].Gens[gVelRange];
    StoreRegion(*id_, split, ranges[static_cast<size_t>(i)],
                vel.Defined ? TKeyRange{vel.Lo(), vel.Hi()} : TKeyRange{0, 127});
  }
  stored_ = true;
  // From and To have served as the span to divide. With Save disabled, LoadEntry replaces them by
  // the current split's new range without asking.
  btnSave->setEnabled(false);
  pbKeyboard->Whole = {std::min(pbKeyboard->Whole.Lo, ranges.front().Lo), std::max(pbKeyboard->Whole.Hi, ranges.back().Hi)};
  LoadEntry(ComboBox1->currentIndex());
  return true;
}

void TKeyRegionForm::CloseForm() {
  AskSave();
  accept();
}

// Escape and the window's close button end up here rather than in CloseForm, so the question about
// unsaved edits is needed in both.
void TKeyRegionForm::reject() {
  AskSave();
  QDialog::reject();
}

}  // namespace zanit
