/*
 * Builds a dialog that lists a document's samples by name and hands back the one picked. Fill must
 * run before the choice is read: it keeps the document and the sample selected at opening, which
 * the link search and the test for a new choice work from. Each row carries a raw pointer to its
 * sample, so the document has to keep those samples alive while the list is in use.
 */
#include "AssignAudioForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "DocText.h"
#include "Sf2Edit.h"
#include "UserIO.h"

namespace zanit {

TAssignAudioForm::TAssignAudioForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Audio Samples");
  label_ = new QLabel("Select audio sample", this);
  list_ = new QListWidget(this);
  list_->setMinimumSize(280, 360);
  btnRemove_ = new QPushButton("Remove link", this);
  btnFind_ = new QPushButton("Find link", this);
  btnRemove_->hide();
  btnFind_->hide();
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* extra = new QHBoxLayout;
  extra->addWidget(btnRemove_);
  extra->addWidget(btnFind_);
  extra->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->addWidget(label_);
  v->addWidget(list_, 1);
  v->addLayout(extra);
  v->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A double click on the sample selected at opening leaves the dialog open, while OK accepts
  // whatever is selected, so a caller still has to check ChoseAnother().
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    if (ChoseAnother()) accept();
  });
  connect(btnFind_, &QPushButton::clicked, this, [this] {
    RSampleData* partner = Chosen() ? FindStereoPartner(doc_, Chosen()) : nullptr;
    if (!partner) {
      UserIO().Information("No suitable sample found");
      return;
    }
    // Rows are matched by pointer rather than by name, since two samples may share a name.
    for (int i = 0; i < list_->count(); ++i)
      if (list_->item(i)->data(Qt::UserRole).value<void*>() == partner) {
        list_->setCurrentRow(i);
        list_->scrollToItem(list_->item(i));
      }
  });
}

void TAssignAudioForm::ShowFindLink() { btnFind_->setVisible(true); }

void TAssignAudioForm::Fill(TSf2Riff* doc, RSampleData* current) {
  list_->clear();
  initial_ = current;
  doc_ = doc;
  if (!doc) return;
  std::vector<RSampleData*> samples;
  for (auto& s : doc->AllSamples) samples.push_back(s.get());
  // Samples with equal names keep their document order.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const RSampleData* a, const RSampleData* b) { return a->SName < b->SName; });
  for (RSampleData* s : samples) {
    auto* item = new QListWidgetItem(FromDoc(s->SName), list_);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(s)));
    if (s == current) {
      list_->setCurrentItem(item);
      list_->scrollToItem(item);
    }
  }
}

RSampleData* TAssignAudioForm::Chosen() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? static_cast<RSampleData*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// When Fill got no current sample, any selected row counts as another one.
bool TAssignAudioForm::ChoseAnother() const { return Chosen() && Chosen() != initial_; }

}  // namespace zanit
