/*
 * Lets the user pick one or more cache groups from a list. The caller fills it with SetGroups,
 * runs it as a dialog and reads SelectedGroups once it was accepted. The list rows are the only
 * store of the names, while the last clicked row outlives a refill and is selected again at the
 * next showing.
 */
#include "AddToCacheForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zanit {

TAddToCacheForm::TAddToCacheForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AddToCacheForm");
  setWindowTitle("Preset Cache groups");
  setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel("Select to which group(s) you want to add the preset.", this));
  list_ = new QListWidget(this);
  list_->setObjectName("GroupList");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->addWidget(list_);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOK");
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  auto* newGroup = buttons->addButton("New Group", QDialogButtonBox::ActionRole);
  newGroup->setObjectName("btnNewGroup");
  l->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Calling an empty std::function would throw, hence the test. The returned name is ignored here,
  // so the callback itself has to add the new row.
  connect(newGroup, &QPushButton::clicked, this, [this] {
    if (NewGroup) NewGroup();
  });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { remembered_ = list_->row(it); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TAddToCacheForm::SetGroups(const QStringList& groups) {
  list_->clear();
  for (const QString& g : groups) AddGroup(g);
}

void TAddToCacheForm::AddGroup(const QString& name) {
  // The comparison is exact, so names differing only in letter case both get a row.
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->text() == name) return;
  list_->addItem(name);
}

QStringList TAddToCacheForm::SelectedGroups() const {
  QStringList r;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) r << list_->item(i)->text();
  return r;
}

void TAddToCacheForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A refill can leave fewer rows: with 4 remembered and 3 groups, row 0 is taken, as it is for
  // the initial -1.
  const int row = remembered_ >= 0 && remembered_ < list_->count() ? remembered_ : 0;
  if (list_->count() > 0) list_->setCurrentRow(row);
  list_->setFocus();
}

}  // namespace zanit
