/*
 * Lets the user pair splits of one instrument with replacement samples and applies the pairs in
 * one call. Fill builds the two lists and parallel vectors: rowSplit_ and chosen_ are indexed by
 * split row, samples_ by row of the available list, so neither list may be sorted or changed on
 * its own. Take and Clear edit only chosen_ and the second column. The instrument stays untouched
 * until Apply passes the collected pairs to ReplaceSplitSamples.
 */
#include "ReplaceSamplesForm.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DocText.h"
#include "ZoneTools.h"

namespace zanit {

TFormReplaceSamples::TFormReplaceSamples(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Replace samples for Instrument Splits");
  splits_ = new QTreeWidget(this);
  splits_->setColumnCount(2);
  splits_->setHeaderLabels({"Original", "New"});
  splits_->setRootIsDecorated(false);
  splits_->setMinimumSize(360, 320);
  available_ = new QListWidget(this);
  available_->setMinimumWidth(200);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  auto* take = new QPushButton("<<", this);
  auto* clear = new QPushButton(">>", this);
  auto* locate = new QPushButton("Locate >", this);
  auto* apply = new QPushButton("Apply", this);
  auto* cancel = new QPushButton("Cancel", this);
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  for (auto* b : {take, clear, locate}) middle->addWidget(b);
  middle->addStretch(1);
  auto* g = new QGridLayout(this);
  g->addWidget(splits_, 0, 0);
  g->addLayout(middle, 0, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Available samples", this));
  right->addWidget(available_, 1);
  g->addLayout(right, 0, 2);
  g->addWidget(note_, 1, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  g->addLayout(buttons, 2, 0, 1, 3);
  connect(take, &QPushButton::clicked, this, &TFormReplaceSamples::Take);
  connect(clear, &QPushButton::clicked, this, &TFormReplaceSamples::Clear);
  connect(locate, &QPushButton::clicked, this, &TFormReplaceSamples::Locate);
  // itemClicked comes from the user's clicks, so moving the selection from code does not clear the
  // note.
  connect(splits_, &QTreeWidget::itemClicked, note_, [this] { note_->clear(); });
  // The dialog closes as accepted even when Apply returns false because nothing was chosen or
  // changed.
  connect(apply, &QPushButton::clicked, this, [this] {
    Apply();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormReplaceSamples::Fill(RInstData* ID) {
  inst_ = ID;
  splits_->clear();
  available_->clear();
  rowSplit_.clear();
  chosen_.clear();
  samples_.clear();
  note_->clear();
  if (!ID) return;
  // Starts at 1 to leave out the global split. Splits without a sample get no row, so rows and
  // split numbers can differ: if split 2 has no sample, splits 1 and 3 become rows 0 and 1, and
  // rowSplit_ holds 1, 3.
  for (int s = 1; s < ID->numSplits(); ++s) {
    const RSampleData* sd = ID->SplitIGENs[static_cast<size_t>(s)].Sample;
    if (!sd) continue;
    new QTreeWidgetItem(splits_, {FromDoc(sd->SName), QString()});
    rowSplit_.push_back(s);
    chosen_.push_back(nullptr);
  }
  for (auto& sd : ID->Sf2->AllSamples) {
    samples_.push_back(sd.get());
    available_->addItem(FromDoc(sd->SName));
  }
  if (splits_->topLevelItemCount() > 0) splits_->setCurrentItem(splits_->topLevelItem(0));
}

void TFormReplaceSamples::Take() {
  const int row = splits_->indexOfTopLevelItem(splits_->currentItem());
  const int pick = available_->currentRow();
  if (row < 0 || pick < 0) return;
  RSampleData* sd = samples_[static_cast<size_t>(pick)];
  chosen_[static_cast<size_t>(row)] = sd;
  splits_->topLevelItem(row)->setText(1, FromDoc(sd->SName));
  if (!sd->SampleLink) return;
  // The partner goes to the row that plays the original's partner.
  const RSampleData* orig = inst_->SplitIGENs[static_cast<size_t>(rowSplit_[static_cast<size_t>(row)])].Sample;
  for (size_t r = 0; r < rowSplit_.size(); ++r) {
    const RSampleData* o = inst_->SplitIGENs[static_cast<size_t>(rowSplit_[r])].Sample;
    // A partner row that already has a new sample is passed over, so an earlier choice is not
    // disturbed.
    if (orig && o == orig->SampleLink && !chosen_[r]) {
      splits_->setCurrentItem(splits_->topLevelItem(static_cast<int>(r)));
      // Selects the new sample's partner as well, so that pressing "<<" once more completes the
      // stereo pair.
      for (size_t a = 0; a < samples_.size(); ++a)
        if (samples_[a] == sd->SampleLink) available_->setCurrentRow(static_cast<int>(a));
      note_->setText(
          "** Please also move the linked stereo pair (now selected in the \"Available samples\" list)! ** ");
      break;
    }
  }
}

void TFormReplaceSamples::Clear() {
  const int row = splits_->indexOfTopLevelItem(splits_->currentItem());
  if (row < 0) return;
  chosen_[static_cast<size_t>(row)] = nullptr;
  splits_->topLevelItem(row)->setText(1, QString());
}

void TFormReplaceSamples::Locate() {
  const QTreeWidgetItem* item = splits_->currentItem();
  if (!item) return;
  // Names need not be unique; among equal ones the first in the list is selected.
  const auto found = available_->findItems(item->text(0), Qt::MatchExactly);
  if (!found.isEmpty()) available_->setCurrentItem(found.front());
}

bool TFormReplaceSamples::Apply() {
  if (!inst_) return false;
  std::vector<std::pair<int, RSampleData*>> choices;
  for (size_t r = 0; r < rowSplit_.size(); ++r)
    if (chosen_[r]) choices.push_back({rowSplit_[r], chosen_[r]});
  // With no choices the instrument is not touched at all.
  return !choices.empty() && ReplaceSplitSamples(inst_, choices).Changed();
}

}  // namespace zanit
