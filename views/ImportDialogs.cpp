#include "ImportDialogs.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "DocText.h"
#include "UserIO.h"

namespace zanit {

TPresetNameList SortedPresetLines(const TSf2Riff& doc) {
  TPresetNameList lines;
  doc.GetPresetNames(lines, false);
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  lines.erase(std::unique(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              lines.end());
  return lines;
}

TfImportSoundFonts::TfImportSoundFonts(QWidget* parent) : QDialog(parent) {
  setObjectName("TfImportSoundFonts");
  setWindowTitle("Import SoundFonts");
  setMinimumWidth(440);
  auto* lay = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName("lbFiles");
  clbPresets = new QListWidget(this);
  clbPresets->setObjectName("clbPresets");
  clbPresets->setMinimumHeight(260);
  lists->addWidget(lbFiles, 1);
  lists->addWidget(clbPresets, 2);
  lay->addLayout(lists, 1);
  lay->addWidget(new QLabel("Check all presets you want to copy and paste into current SoundFont", this));
  auto* sel = new QHBoxLayout;
  auto* all = new QPushButton("Select all", this);
  auto* none = new QPushButton("Unselect all", this);
  all->setObjectName("btnSelectAll");
  none->setObjectName("btnUnselectAll");
  sel->addWidget(all);
  sel->addWidget(none);
  sel->addStretch();
  lay->addLayout(sel);
  connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
  auto* inst = new QGroupBox("When Instrument already exists....", this);
  inst->setObjectName("rgChooseInstrument");
  auto* il = new QVBoxLayout(inst);
  rbUseExisting = new QRadioButton("Use existing Instrument", inst);
  rbCreateNew = new QRadioButton("Create a new (new name)", inst);
  rbUseExisting->setChecked(true);
  il->addWidget(rbUseExisting);
  il->addWidget(rbCreateNew);
  auto* bp = new QGroupBox("When Bank:Preset already exists....", this);
  bp->setObjectName("rgChooseBankPreset");
  auto* bl = new QVBoxLayout(bp);
  rbNextPreset = new QRadioButton("Use next free Preset", bp);
  rbNextBank = new QRadioButton("Use next free Bank", bp);
  rbAsk = new QRadioButton("Ask what to do", bp);
  rbNextPreset->setChecked(true);
  for (auto* r : {rbNextPreset, rbNextBank, rbAsk}) bl->addWidget(r);
  auto* groups = new QHBoxLayout;
  groups->addWidget(inst);
  groups->addWidget(bp);
  lay->addLayout(groups);
  auto* box = new QDialogButtonBox(this);
  box->addButton("&OK", QDialogButtonBox::AcceptRole);
  box->addButton("&Cancel", QDialogButtonBox::RejectRole);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box);
  connect(lbFiles, &QListWidget::currentRowChanged, this, [this](int row) { ShowFile(row); });
}

TfImportSoundFonts::~TfImportSoundFonts() = default;

void TfImportSoundFonts::Fill(const std::vector<std::string>& files) {
  CleanUp();
  for (const std::string& f : files) {
    TFile file;
    auto doc = std::make_unique<TSf2Riff>(f, false);
    // A file that cannot be read (the reader said why) lists no presets.
    if (doc->FileType != 255) {
      file.AllPresets = SortedPresetLines(*doc);
      file.Doc = std::move(doc);
    }
    file.CheckedPresets.assign(file.AllPresets.size(), false);
    if (!file.CheckedPresets.empty()) file.CheckedPresets[0] = true;
    files_.push_back(std::move(file));
  }
  QSignalBlocker b(lbFiles);
  for (const std::string& f : files) lbFiles->addItem(QFileInfo(QString::fromStdString(f)).fileName());
  lbFiles->setCurrentRow(files_.empty() ? -1 : 0);
  ShowFile(lbFiles->currentRow());
}

void TfImportSoundFonts::StoreChecks() {
  if (shown_ < 0 || shown_ >= static_cast<int>(files_.size())) return;
  auto& checks = files_[static_cast<size_t>(shown_)].CheckedPresets;
  for (int i = 0; i < clbPresets->count() && i < static_cast<int>(checks.size()); ++i)
    checks[static_cast<size_t>(i)] = clbPresets->item(i)->checkState() == Qt::Checked;
}

void TfImportSoundFonts::ShowFile(int index) {
  StoreChecks();
  clbPresets->clear();
  shown_ = index;
  if (index < 0 || index >= static_cast<int>(files_.size())) return;
  const TFile& f = files_[static_cast<size_t>(index)];
  for (size_t i = 0; i < f.AllPresets.size(); ++i) {
    auto* it = new QListWidgetItem(FromDoc(f.AllPresets[i].first), clbPresets);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(f.CheckedPresets[i] ? Qt::Checked : Qt::Unchecked);
  }
  if (clbPresets->count() > 0) clbPresets->setCurrentRow(0);
}

void TfImportSoundFonts::CheckAll(bool on) {
  for (int i = 0; i < clbPresets->count(); ++i) clbPresets->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  StoreChecks();
}

std::vector<RPresetData*> TfImportSoundFonts::CheckedPresets() {
  StoreChecks();
  std::vector<RPresetData*> r;
  for (const TFile& f : files_)
    for (size_t i = 0; i < f.AllPresets.size(); ++i)
      if (f.CheckedPresets[i]) r.push_back(f.AllPresets[i].second);
  return r;
}

bool TfImportSoundFonts::ReuseInstruments() const { return rbUseExisting->isChecked(); }

TBankPolicy TfImportSoundFonts::Policy() const {
  if (rbNextBank->isChecked()) return TBankPolicy::NextFreeBank;
  if (rbAsk->isChecked()) return TBankPolicy::Ask;
  return TBankPolicy::NextFreePreset;
}

void TfImportSoundFonts::CleanUp() {
  shown_ = -1;
  {
    QSignalBlocker b(lbFiles);
    lbFiles->clear();
  }
  clbPresets->clear();
  files_.clear();
}

}  // namespace zanit
