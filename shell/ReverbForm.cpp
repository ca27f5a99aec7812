/*
 * Builds the reverb dialog and connects it to the sound only through three callbacks, so the
 * dialog knows no engine. When it is shown, Current supplies the values for the sliders; a moved
 * slider sends the whole set the other way through SliderMoved and OnChanged. loading_ is raised
 * while code fills the sliders, so that filling them is not reported as a change. The check box
 * has its own path, through the stored settings and OnUseChanged.
 */
#include "ReverbForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "ConfigStore.h"

namespace zanit {

namespace {
const char kSection[] = "Reverb";
const char kKey[] = "Use Reveeerb";

// The range starts at 0, so a max of 5 gives six positions.
QSlider* MakeSlider(QWidget* parent, const char* name, int max, int page, int ticks) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(0, max);
  s->setPageStep(page);
  s->setTickInterval(ticks);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

QLabel* MakeNumber(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(32);
  return l;
}
}  // namespace

// Reads the store on each call instead of asking the check box, so it also works without a dialog.
bool ReadUseReverb() { return ConfigStore().ReadBool(kSection, kKey, true); }

TReverbForm::TReverbForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TFmReverb");
  setWindowTitle("Reveeerb");
  auto* g = new QGridLayout(this);
  const TReverbParams initial;

  amount_ = MakeSlider(this, "tbAmount", 100, 10, 10);
  amountText_ = MakeNumber(this, "lblAmount");
  g->addWidget(new QLabel("Amount", this), 0, 0);
  g->addWidget(amount_, 0, 1, 1, 3);
  g->addWidget(amountText_, 0, 4);
  g->addWidget(new QLabel("%", this), 0, 5);

  width_ = MakeSlider(this, "tbWidth", 100, 10, 10);
  widthText_ = MakeNumber(this, "lblWidth");
  g->addWidget(new QLabel("Width", this), 1, 0);
  g->addWidget(width_, 1, 1, 1, 3);
  g->addWidget(widthText_, 1, 4);
  g->addWidget(new QLabel("%", this), 1, 5);

  size_ = MakeSlider(this, "tbSize", 5, 1, 1);
  g->addWidget(new QLabel("Size", this), 2, 0);
  g->addWidget(new QLabel("Smaller", this), 2, 1);
  g->addWidget(size_, 2, 2);
  g->addWidget(new QLabel("Larger", this), 2, 3);

  use_ = new QCheckBox("Use Reveeerb", this);
  use_->setObjectName("cbUseReverb");
  use_->setChecked(ReadUseReverb());
  // A click is the user's choice: stored at once and passed to the engine.
  connect(use_, &QCheckBox::clicked, this, [this](bool on) {
    // The clicked signal, unlike toggled, is not emitted by setChecked in code. Storing comes
    // first, so a handler that calls ReadUseReverb already gets the new value.
    ConfigStore().WriteBool(kSection, kKey, on);
    if (OnUseChanged) OnUseChanged(on);
  });
  g->addWidget(use_, 3, 0, 1, 3);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  g->addWidget(ok, 3, 3, 1, 3, Qt::AlignRight);

  loading_ = true;
  amount_->setValue(initial.Amount);
  width_->setValue(initial.Width);
  size_->setValue(initial.Size);
  loading_ = false;
  // The sliders are connected only below, so the labels have to be set by hand here.
  amountText_->setNum(initial.Amount);
  widthText_->setNum(initial.Width);
  for (auto* s : {amount_, width_, size_}) connect(s, &QSlider::valueChanged, this, &TReverbForm::SliderMoved);
}

TReverbParams TReverbForm::Params() const { return {amount_->value(), width_->value(), size_->value()}; }

bool TReverbForm::UseReverb() const { return use_->isChecked(); }

// Refreshes both labels whichever slider moved. While loading_ is set the labels still follow, but
// OnChanged is not called.
void TReverbForm::SliderMoved() {
  amountText_->setNum(amount_->value());
  widthText_->setNum(width_->value());
  if (!loading_ && OnChanged) OnChanged(Params());
}

void TReverbForm::showEvent(QShowEvent* e) {
  if (Current) {
    if (const std::optional<TReverbParams> p = Current()) {
      // Showing the reverberator's values is no change to it.
      loading_ = true;
      // Without the flag each of these calls could report a half-filled set, such as the new
      // Amount with the old Width and Size.
      amount_->setValue(p->Amount);
      width_->setValue(p->Width);
      size_->setValue(p->Size);
      loading_ = false;
      // Read back from the sliders because they clamp to their range: an Amount of 120 is shown as
      // 100.
      amountText_->setNum(amount_->value());
      widthText_->setNum(width_->value());
    }
  }
  QDialog::showEvent(e);
}

}  // namespace zanit
