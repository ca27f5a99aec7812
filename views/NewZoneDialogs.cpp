/*
 * Lets the user pick the material for a new instrument or preset, or another instrument for a
 * layer. FillList, the folder calls or Prepare load a dialog, the user ticks or selects rows, and
 * the caller reads the choice through the getters; of the three dialogs, the instrument picker
 * alone writes to the document, in Apply. Rows keep a pointer, a split number or a folder index in
 * Qt::UserRole, depending on what filled the list, so the getter must match the last fill.
 * filling_ mutes the combo box handlers while code changes the boxes.
 */
#include "NewZoneDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "DocText.h"
#include "DocNodes.h"
#include "Sf2Generators.h"
#include "Sf2Zones.h"

namespace zanit {

namespace {
QString FileOnly(const std::string& path) {
  return QString::fromStdString(std::filesystem::path(path).filename().string());
}
// Nothing checks the type, so T must be the one that Carry was given. An empty variant reads as 0
// and comes back as null. The rows do not own the objects, so a list must be refilled once its
// document drops one.
template <class T>
T* Carried(const QVariant& v) {
  return reinterpret_cast<T*>(v.value<quintptr>());
}
QVariant Carry(const void* p) { return QVariant::fromValue(reinterpret_cast<quintptr>(p)); }

// The list owns the item. While sorting is on, the item lands at a place given by its text, so
// callers set its data through the returned pointer and not by row.
QListWidgetItem* AddChecked(QListWidget* list, const QString& text) {
  auto* it = new QListWidgetItem(text, list);
  it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
  it->setCheckState(Qt::Checked);
  return it;
}

// The source list of both dialogs: "SELF: " + this document, then the
// documents of the other tabs; nothing while a folder is browsed.
void FillSources(QComboBox* cb, std::vector<TSf2Riff*>& docs, const TDocSources& src, bool excludeSelf) {
  // The box and docs grow together, so a combo index is also an index into docs; both
  // SourceDocument methods rely on this. The current document is skipped among the others and so
  // is never listed twice.
  cb->clear();
  docs.clear();
  if (src.Browsing) return;
  if (!excludeSelf && src.Current) {
    cb->addItem("SELF: " + FileOnly(src.Current->FileName));
    docs.push_back(src.Current);
  }
  for (TSf2Riff* d : src.Others) {
    if (!d || d == src.Current) continue;
    cb->addItem(FileOnly(d->FileName));
    docs.push_back(d);
  }
  if (cb->count()) cb->setCurrentIndex(0);
}

std::vector<RInstData*> SortedInstruments(TSf2Riff* doc) {
  std::vector<RInstData*> v;
  if (!doc) return v;
  for (auto& i : doc->AllInsts) v.push_back(i.get());
  // A stable sort keeps instruments with equal names in document order.
  std::stable_sort(v.begin(), v.end(), [](RInstData* a, RInstData* b) { return CompareNodeTexts(a->IName, b->IName) < 0; });
  return v;
}
}  // namespace

// ---------------------------------------------------------------- new splits

TNewSplitsForm::TNewSplitsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("NewSplitsForm");
  auto* lay = new QVBoxLayout(this);
  lblName = new QLabel("Name", this);
  edName = new QLineEdit(this);
  edName->setObjectName("edName");
  // An SF2 name field has 20 bytes with its closing zero, which leaves 19 characters.
  edName->setMaxLength(19);
  lay->addWidget(lblName);
  lay->addWidget(edName);

  rgSamplesOrSplits = new QWidget(this);
  auto* rg = new QHBoxLayout(rgSamplesOrSplits);
  rg->setContentsMargins(0, 0, 0, 0);
  rg->addWidget(new QLabel("Samples or Splits?", rgSamplesOrSplits));
  rbSplits = new QRadioButton("Use existing Splits", rgSamplesOrSplits);
  rbSamples = new QRadioButton("Create new Splits (from Samples)", rgSamplesOrSplits);
  auto* group = new QButtonGroup(this);
  group->addButton(rbSplits, 0);
  group->addButton(rbSamples, 1);
  rg->addWidget(rbSplits);
  rg->addWidget(rbSamples);
  lay->addWidget(rgSamplesOrSplits);

  lblFiles = new QLabel("Use Splits or Samples in", this);
  cbFiles = new QComboBox(this);
  cbFiles->setObjectName("cbFiles");
  lay->addWidget(lblFiles);
  lay->addWidget(cbFiles);
  lay->addWidget(new QLabel("Source instrument", this));
  cbSourceInstru = new QComboBox(this);
  cbSourceInstru->setObjectName("cbSourceInstru");
  lay->addWidget(cbSourceInstru);
  lblList = new QLabel(this);
  clbSamples = new QListWidget(this);
  clbSamples->setObjectName("clbSamples");
  lay->addWidget(lblList);
  lay->addWidget(clbSamples, 1);
  auto* checks = new QHBoxLayout;
  btnCheckAll = new QPushButton("Check all", this);
  btnCheckNone = new QPushButton("Check none", this);
  btnCheckRange = new QPushButton("Check range", this);
  checks->addWidget(btnCheckAll);
  checks->addWidget(btnCheckNone);
  checks->addWidget(btnCheckRange);
  lay->addLayout(checks);
  cbAssignToKeys = new QCheckBox("Assign to keyboard regions", this);
  cbAssignToKeys->setObjectName("cbAssignToKeys");
  lay->addWidget(cbAssignToKeys);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  btnAddMore = buttons->addButton("Add more samples...", QDialogButtonBox::ActionRole);
  btnAddMore->setVisible(false);
  lay->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Closes the dialog with its own result code and keeps the rows, so the caller can add files and
  // show it again.
  connect(btnAddMore, &QPushButton::clicked, this, [this] { done(ResultAddMore); });
  connect(btnCheckAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(btnCheckNone, &QPushButton::clicked, this, [this] { CheckAll(false); });
  connect(btnCheckRange, &QPushButton::clicked, this, &TNewSplitsForm::CheckRange);
  connect(cbFiles, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Refresh();
  });
  // idClicked answers clicks and not setChecked, so the code in this class can switch the buttons
  // without starting a Refresh.
  connect(group, &QButtonGroup::idClicked, this, [this] { Refresh(); });
  connect(cbSourceInstru, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) ListSplits();
  });
  resize(420, 560);
}

// Mode 1 starts with samples, leaves out the own document and hides the radio buttons. Mode 0
// shows them and starts with splits; another value starts with splits but hides them. The single
// Refresh comes last, when the source and the choice are both settled.
void TNewSplitsForm::FillList(int mode, const TDocSources& src) {
  filling_ = true;
  ExcludeCurrTab = mode == 1 || !src.Current;
  FillSources(cbFiles, docs_, src, ExcludeCurrTab);
  (mode == 1 ? rbSamples : rbSplits)->setChecked(true);
  rgSamplesOrSplits->setVisible(mode == 0);
  filling_ = false;
  Refresh();
}

TSf2Riff* TNewSplitsForm::SourceDocument() const {
  const int i = cbFiles->currentIndex();
  return i >= 0 && i < static_cast<int>(docs_.size()) ? docs_[i] : nullptr;
}

// When ExcludeCurrTab is false there is a current document, and FillSources has put it first. An
// empty box has index -1 and gives false.
bool TNewSplitsForm::SourceIsSelf() const { return !ExcludeCurrTab && cbFiles->currentIndex() == 0; }
int TNewSplitsForm::SamplesOrSplits() const { return rbSamples->isChecked() ? 1 : 0; }
// A tick left in the box does not count while the box is disabled.
bool TNewSplitsForm::AssignToKeys() const { return cbAssignToKeys->isEnabled() && cbAssignToKeys->isChecked(); }
QString TNewSplitsForm::Name() const { return edName->text(); }

RInstData* TNewSplitsForm::SourceInstrument() const {
  return cbSourceInstru->currentIndex() < 0 ? nullptr : Carried<RInstData>(cbSourceInstru->currentData());
}

// Call it for rows that Refresh listed. A folder list has rbSamples checked too but stores folder
// indices in the same role; CheckedFolderFiles reads those.
std::vector<RSampleData*> TNewSplitsForm::CheckedSamples() const {
  std::vector<RSampleData*> v;
  if (SamplesOrSplits() != 1) return v;
  for (int i = 0; i < clbSamples->count(); ++i)
    if (clbSamples->item(i)->checkState() == Qt::Checked)
      v.push_back(Carried<RSampleData>(clbSamples->item(i)->data(Qt::UserRole)));
  return v;
}

// Unticked rows are returned as well, in list order, each as split number and tick; "Global" rows
// have -1.
std::vector<std::pair<int, bool>> TNewSplitsForm::SplitEntries() const {
  std::vector<std::pair<int, bool>> v;
  if (SamplesOrSplits() != 0) return v;
  for (int i = 0; i < clbSamples->count(); ++i)
    v.emplace_back(clbSamples->item(i)->data(Qt::UserRole).toInt(), clbSamples->item(i)->checkState() == Qt::Checked);
  return v;
}

// Goes by the stored split number, not by the row, so -1 unticks the "Global" rows.
void TNewSplitsForm::UncheckSplit(int split) {
  for (int i = 0; i < clbSamples->count(); ++i)
    if (clbSamples->item(i)->data(Qt::UserRole).toInt() == split) clbSamples->item(i)->setCheckState(Qt::Unchecked);
}

void TNewSplitsForm::CheckAll(bool on) {
  for (int i = 0; i < clbSamples->count(); ++i) clbSamples->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Ticks the rows between the first two ticked ones. With rows 2, 6 and 9 ticked it adds 3, 4 and
// 5; the search stops at 6, so 7 and 8 stay as they are. With fewer than two ticks nothing
// happens.
void TNewSplitsForm::CheckRange() {
  int first = -1, next = -1;
  for (int i = 0; i < clbSamples->count(); ++i)
    if (clbSamples->item(i)->checkState() == Qt::Checked) {
      if (first < 0) {
        first = i;
      } else {
        next = i;
        break;
      }
    }
  if (next < 0) return;
  for (int i = first + 1; i < next; ++i) clbSamples->item(i)->setCheckState(Qt::Checked);
}

// Turns the dialog into a list of file names, which AddFolderFiles then fills. The source controls
// are disabled because a change there would run Refresh and wipe the files. EndFolderList has to
// follow before the dialog is filled from documents again.
void TNewSplitsForm::BeginFolderList() {
  filling_ = true;
  folders_.clear();
  clbSamples->clear();
  btnAddMore->setVisible(true);
  rbSamples->setChecked(true);
  rgSamplesOrSplits->setEnabled(false);
  cbFiles->setEnabled(false);
  cbSourceInstru->setEnabled(false);
  cbAssignToKeys->setEnabled(false);
  clbSamples->setSortingEnabled(true);
  setWindowTitle("New Instrument");
  lblName->setVisible(true);
  edName->setVisible(true);
  edName->setReadOnly(false);
  edName->setText("NewInstr");
  filling_ = false;
}

void TNewSplitsForm::AddFolderFiles(const std::string& folder, const std::vector<std::string>& names) {
  folders_.push_back(folder);
  // Sorting mixes the files of several folders, so each row remembers its folder by index: files
  // added by the second call get 1.
  const int at = static_cast<int>(folders_.size()) - 1;
  for (const std::string& n : names) AddChecked(clbSamples, QString::fromStdString(n))->setData(Qt::UserRole, at);
  clbSamples->clearSelection();
  lblList->setText(QString::asprintf("%d samples in list. Press button to add more", clbSamples->count()));
}

std::vector<std::string> TNewSplitsForm::CheckedFolderFiles() const {
  std::vector<std::string> v;
  for (int i = 0; i < clbSamples->count(); ++i) {
    const QListWidgetItem* it = clbSamples->item(i);
    const int f = it->data(Qt::UserRole).toInt();
    if (it->checkState() != Qt::Checked || f < 0 || f >= static_cast<int>(folders_.size())) continue;
    // The row text doubles as the file name, so it must stay unaltered for the path to be right.
    v.push_back((std::filesystem::path(folders_[f]) / it->text().toStdString()).string());
  }
  return v;
}

int TNewSplitsForm::FolderFileCount() const { return clbSamples->count(); }

void TNewSplitsForm::EndFolderList() {
  btnAddMore->setVisible(false);
  rgSamplesOrSplits->setEnabled(true);
  cbFiles->setEnabled(true);
  cbSourceInstru->setEnabled(true);
  // With sorting still on, Qt would reorder the rows of Refresh and ListSplits by text, and splits
  // would lose their order in the instrument.
  clbSamples->setSortingEnabled(false);
  clbSamples->clear();
  folders_.clear();
  setWindowTitle("New Instrument");
  edName->setText("NewInstr");
}

// Rebuilds what depends on the source document and on the choice of samples or splits; earlier
// ticks are lost. Filling cbSourceInstru would call ListSplits along the way, so that is muted and
// ListSplits runs once at the end.
void TNewSplitsForm::Refresh() {
  filling_ = true;
  TSf2Riff* doc = SourceDocument();
  // A document without instruments has no splits to offer, so the choice must fall to samples
  // before it is read below.
  if (doc && doc->AllInsts.empty()) rbSamples->setChecked(true);
  cbSourceInstru->clear();
  clbSamples->clear();
  const bool samples = rbSamples->isChecked();
  cbAssignToKeys->setEnabled(samples && !ExcludeCurrTab);
  lblFiles->setText(ExcludeCurrTab ? "Copy Samples from"
                    : cbFiles->currentIndex() > 0 ? "Copy Splits or Samples from"
                                                  : "Use Splits or Samples in");
  if (samples) {
    cbSourceInstru->setEnabled(false);
    // isVisibleTo tells whether the field would show once the dialog is open; isVisible would be
    // false for a dialog not yet shown.
    lblList->setText(edName->isVisibleTo(this) ? "Check all Samples you want to use to create splits"
                                               : "Check all Samples you want");
    std::vector<RSampleData*> v;
    if (doc)
      for (auto& s : doc->AllSamples)
        if (s->SampleType < 200) v.push_back(s.get());
    std::stable_sort(v.begin(), v.end(),
                     [](RSampleData* a, RSampleData* b) { return CompareNodeTexts(a->SName, b->SName) < 0; });
    for (RSampleData* s : v) AddChecked(clbSamples, FromDoc(s->SName))->setData(Qt::UserRole, Carry(s));
  } else {
    cbSourceInstru->setEnabled(true);
    lblList->setText("Check all Splits you want to use");
    for (RInstData* id : SortedInstruments(doc)) cbSourceInstru->addItem(FromDoc(id->IName), Carry(id));
    if (cbSourceInstru->count()) cbSourceInstru->setCurrentIndex(0);
  }
  filling_ = false;
  if (!samples) ListSplits();
}

// Split 0 and splits without a sample become "Global" rows with -1, and are left out when the name
// field is hidden. For splits 0, 1 and 2, the last two with samples, the rows hold -1, 1, 2 with
// the name shown and 1, 2 without it, where row 0 is split 1.
void TNewSplitsForm::ListSplits() {
  clbSamples->clear();
  RInstData* id = SourceInstrument();
  if (!id || id->numSplits() < 1) return;
  const bool nameShown = edName->isVisibleTo(this);
  for (int z = 0; z < id->numSplits(); ++z) {
    RSampleData* sd = id->SplitIGENs[z].Sample;
    if (z > 0 && sd) {
      AddChecked(clbSamples, FromDoc(sd->SName))->setData(Qt::UserRole, z);
    } else if (nameShown) {
      AddChecked(clbSamples, "Global")->setData(Qt::UserRole, -1);
    }
  }
}

// ---------------------------------------------------------------- new preset

TNewPresetForm::TNewPresetForm(QWidget* parent) : QDialog(parent) {
  setObjectName("NewPresetForm");
  setWindowTitle("New Preset");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Bank", this), 0, 0);
  spedBank = new QSpinBox(this);
  spedBank->setObjectName("spedBank");
  spedBank->setRange(0, 255);
  grid->addWidget(spedBank, 1, 0);
  grid->addWidget(new QLabel("Preset", this), 0, 1);
  spedIndex = new QSpinBox(this);
  spedIndex->setObjectName("spedIndex");
  spedIndex->setRange(0, 127);
  grid->addWidget(spedIndex, 1, 1);
  grid->addWidget(new QLabel("Name", this), 0, 2);
  edName = new QLineEdit(this);
  edName->setObjectName("edName");
  edName->setMaxLength(19);
  grid->addWidget(edName, 1, 2);
  lay->addLayout(grid);
  lblFiles = new QLabel("Use instruments in", this);
  cbFiles = new QComboBox(this);
  cbFiles->setObjectName("cbFiles");
  lay->addWidget(lblFiles);
  lay->addWidget(cbFiles);
  cbInstruments = new QListWidget(this);
  cbInstruments->setObjectName("cbInstruments");
  lay->addWidget(cbInstruments, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  lay->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(cbFiles, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Refresh(false);
  });
  connect(cbInstruments, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    // A click proposes the instrument's name for the preset, even a click that unticks the row.
    if (!edName->isReadOnly()) edName->setText(it->text().left(19));
  });
  resize(380, 480);
}

void TNewPresetForm::FillList(const TDocSources& src) {
  filling_ = true;
  FillSources(cbFiles, docs_, src, false);
  filling_ = false;
  Refresh(true);
}

TSf2Riff* TNewPresetForm::SourceDocument() const {
  const int i = cbFiles->currentIndex();
  return i >= 0 && i < static_cast<int>(docs_.size()) ? docs_[i] : nullptr;
}

bool TNewPresetForm::SourceIsSelf() const {
  // Without a current document the first entry belongs to another tab, so index 0 alone does not
  // prove it is the own one.
  return cbFiles->currentIndex() == 0 && !docs_.empty() && cbFiles->itemText(0).startsWith("SELF: ");
}

// The result is in name order, as listed, not in document order.
std::vector<RInstData*> TNewPresetForm::CheckedInstruments() const {
  std::vector<RInstData*> v;
  for (int i = 0; i < cbInstruments->count(); ++i)
    if (cbInstruments->item(i)->checkState() == Qt::Checked)
      v.push_back(Carried<RInstData>(cbInstruments->item(i)->data(Qt::UserRole)));
  return v;
}

// Call it before FillList, as Refresh replaces the name unless the field is already read-only.
void TNewPresetForm::SetFieldsEditable(bool on) {
  spedBank->setReadOnly(!on);
  spedIndex->setReadOnly(!on);
  edName->setReadOnly(!on);
}

// On a fill the top instrument is ticked and lends its name. After a change of source nothing is
// ticked and the name becomes "?", as it also does when there are no instruments.
void TNewPresetForm::Refresh(bool fromFill) {
  lblFiles->setText(cbFiles->currentIndex() > 0 ? "Copy instruments from" : "Use instruments in");
  cbInstruments->clear();
  for (RInstData* id : SortedInstruments(SourceDocument())) {
    auto* it = new QListWidgetItem(FromDoc(id->IName), cbInstruments);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(Qt::Unchecked);
    it->setData(Qt::UserRole, Carry(id));
  }
  if (fromFill && cbInstruments->count()) {
    cbInstruments->setCurrentRow(0);
    cbInstruments->item(0)->setCheckState(Qt::Checked);
  }
  // "Add layers" shows the preset's own name.
  if (edName->isReadOnly()) return;
  edName->setText(fromFill && cbInstruments->count() ? cbInstruments->item(0)->text().left(19) : QString("?"));
}

// ---------------------------------------------------------------- select instrument

TFormSelectInstr::TFormSelectInstr(QWidget* parent) : QDialog(parent) {
  setObjectName("FormSelectInstr");
  setWindowTitle("Select Instrument");
  auto* lay = new QVBoxLayout(this);
  lbInstruments = new QListWidget(this);
  lbInstruments->setObjectName("lbInstruments");
  lay->addWidget(lbInstruments, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  btnOK = buttons->button(QDialogButtonBox::Ok);
  lay->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (lbInstruments->currentItem()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lbInstruments, &QListWidget::itemDoubleClicked, this, [this] {
    if (btnOK->isEnabled()) accept();
  });
  resize(320, 420);
}

// Takes a layer node with an SLIndex from 1 to numLayers() - 1. The old target is cleared before
// the checks, so after a refused node OK stays disabled and Apply returns null instead of changing
// an earlier layer.
void TFormSelectInstr::Prepare(int tab, TSf2Riff* doc, RPresetData* preset, const TTreeData* node) {
  btnOK->setEnabled(false);
  CurrTab = tab;
  lbInstruments->clear();
  doc_ = nullptr;
  preset_ = nullptr;
  layer_ = -1;
  if (!doc || !preset || !node || node->iType != TNodeType::nLayer || node->SLIndex <= 0 ||
      node->SLIndex >= preset->numLayers())
    return;
  doc_ = doc;
  preset_ = preset;
  layer_ = node->SLIndex;
  btnOK->setEnabled(true);
  const QString current = FromDoc(node->Name);
  for (RInstData* id : SortedInstruments(doc)) {
    auto* it = new QListWidgetItem(FromDoc(id->IName), lbInstruments);
    it->setData(Qt::UserRole, Carry(id));
    // The match is by name: among equal names the last one ends up selected, and without a match
    // this loop selects none.
    if (it->text() == current) lbInstruments->setCurrentItem(it);
  }
}

// Checks the target again, since layers or instruments may have gone after Prepare; a failed check
// returns null before anything is written. Testing preset_ covers doc_ too, because Prepare sets
// and clears them together.
RInstData* TFormSelectInstr::Apply() {
  QListWidgetItem* it = lbInstruments->currentItem();
  if (!it || !preset_ || layer_ <= 0 || layer_ >= preset_->numLayers()) return nullptr;
  RInstData* id = Carried<RInstData>(it->data(Qt::UserRole));
  if (!id || doc_->IndexOfInst(id) < 0) return nullptr;
  preset_->Layers[layer_].Instrument = id;
  // The pointer and generator 41 must change together, or the layer would refer to two different
  // instruments. Choosing the present instrument again still marks the preset and the document as
  // changed.
  SetPGEN(preset_->Layers[layer_], 41, id->IIndx);
  preset_->PChanged = true;
  doc_->FChanged = true;
  ++doc_->Generation;
  return id;
}

}  // namespace zanit
