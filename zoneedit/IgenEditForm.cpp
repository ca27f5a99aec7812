/*
 * Edits the generators of one split of an instrument, where split 0 is the global one. UpdatePars
 * puts the controls at their defaults, loads the generators the split defines and notes loaded
 * values in "tag" properties. The attenuation, filter and wave handlers compare their controls
 * with these tags and pass on the differences; the steppers hand over their amounts as they stand.
 * Writes end in Report, which reloads the editor and emits documentChanged if something changed.
 * While updating_ is set, changes to the controls come from loading and must not count as edits.
 */
#include "IgenEditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <optional>

#include "DocText.h"
#include "DefModulatorsForm.h"
#include "EnvelopeShape.h"
#include "ModulatorPanel.h"
#include "GenText.h"
#include "ModulatorText.h"
#include "Sf2Generators.h"
#include "Sf2Zones.h"
#include "UserIO.h"
#include "ZoneTools.h"

namespace zanit {

namespace {

// A spin box that tells when its arrows (or the arrow keys, or the wheel)
// stepped it; typing alone does not.
class TArrowSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  // Gets the signed number of steps, positive for up. It may be left empty.
  std::function<void(int)> OnStep;
  // The base class moves the value first, so OnStep finds the new one in value(). Since setValue
  // does not pass through here, loading a split cannot write a range back.
  void stepBy(int steps) override {
    QSpinBox::stepBy(steps);
    if (OnStep) OnStep(steps);
  }
};

// The envelope clipboards live as long as the program.
std::optional<std::array<int, 8>> gVolEnvClip;
std::optional<std::array<int, 10>> gModEnvClip;
// Slot order of the two clipboards. Copy and Paste both go through these tables, so a slot returns
// to the generator it came from; the lengths must match the clipboard arrays and the loops.
const int kVolEnvGens[8] = {33, 34, 35, 36, 38, 37, 39, 40};
const int kModEnvGens[10] = {25, 26, 27, 28, 30, 29, 31, 32, 7, 11};
// The Envelopes page's Apply, in its order.
const std::vector<int> kEnvApplyGens = {33, 34, 35, 36, 38, 37, 39, 40, 25, 26, 27, 28, 30, 29, 7,
                                        11, 31, 32, 18, 19, 21, 22, 5,  10, 13, 24, 23, 6,  14};
// ApplyWave looks these numbers up with WaveEdits.at(), which throws for a missing key, so a
// generator added here also needs its field in BuildWavePage.
const std::vector<int> kWaveGens = {0, 4, 1, 12, 51, 52, 58};
// Kept apart from kWaveGens so that the loop offsets come after the loop mode in the list of
// amounts.
const std::vector<int> kLoopGens = {2, 45, 3, 50};

// The octave is the key divided by 12, less 2 when c3 is set: key 60 gets octave 5, or 3 with c3,
// and key 0 then gets -2.
QString KeyName(int key, bool c3) {
  return QString("%1%2").arg(QString::fromStdString(NoteName(key))).arg(key / 12 - (c3 ? 2 : 0));
}

// The amount the slider had when the split was loaded. A slider without the property reads as 0.
int FromSlider(QSlider* s) { return s->property("tag").toInt(); }

}  // namespace

// The example envelope beside the envelope pages.
class TEnvelopePreview : public QWidget {
 public:
  explicit TEnvelopePreview(TIgenEditForm* form) : QWidget(form), form_(form) { setMinimumSize(260, 120); }

 protected:
  // Reads the steppers and not the document, so steps that are not applied yet are drawn too.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // With a one pixel pen drawRect covers one pixel more than the width and height it is given,
    // so the last column and row are left for the frame.
    const int w = width() - 1, h = height() - 1;
    p.fillRect(rect(), QColor(192, 192, 192));
    p.setPen(Qt::black);
    p.drawRect(0, 0, w, h);
    // Page 0 shows the volume envelope. The other pages, the LFO page included, show the
    // modulation envelope.
    const bool vol = form_->pcEnvelopes->currentIndex() == 0;
    auto a = [&](int gen) { return form_->Steppers.at(gen)->Amount(); };
    // Sustain is 37 and 29 and comes before release here, unlike in the clipboard tables, because
    // EnvelopeShape takes its arguments in this order.
    const TEnvelopeShape e = vol ? EnvelopeShape(a(33), a(34), a(35), a(36), a(37), a(38), w, h)
                                 : EnvelopeShape(a(25), a(26), a(27), a(28), a(29), a(30), w, h);
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.drawLine(0, e.SustainY, w, e.SustainY);
    const QColor colours[6] = {Qt::black, Qt::blue, Qt::green, Qt::black, Qt::black, Qt::red};
    // Seven corners make six lines, and colour i belongs to the line from corner i to i + 1: blue
    // is the attack, green the hold and red the release.
    for (int i = 0; i < 6; ++i) {
      p.setPen(QPen(colours[i], 2));
      p.drawLine(e.X[i], e.Y[i], e.X[i + 1], e.Y[i + 1]);
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // Carries the decay on from the sustain level to silence, where it would end if the note did
    // not sustain.
    p.drawLine(e.X[4], e.Y[4], e.DecayEndX, h);
    p.setPen(Qt::black);
    p.drawText(4, 14, vol ? "0 dB" : "100 %");
    p.drawText(4, h - 4, vol ? "-100 dB" : "0.10 %");
    p.drawText(w - 60, h - 4, QString::number(double(e.AxisSeconds), 'f', 2));
    const QString caption = QString("Example envelope for a note that stays in sustain for %1 sec").arg(e.Sustain, 0, 'f', 2);
    // The caption starts at x = 60, so a width of w - 64 ends it 4 pixels before the frame.
    p.drawText(60, 14, p.fontMetrics().elidedText(caption, Qt::ElideRight, w - 64));
  }

 private:
  TIgenEditForm* form_;
};

TGenStepper::TGenStepper(int gen, const QString& caption, bool fineSmall, QWidget* parent)
    : QWidget(parent), gen_(gen), fineSmall_(fineSmall) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(2);
  auto* label = new QLabel(caption, this);
  label->setMinimumWidth(70);
  text_ = new QLabel(this);
  text_->setFrameShape(QFrame::Panel);
  text_->setFrameShadow(QFrame::Sunken);
  text_->setMinimumWidth(60);
  text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text_->setAutoFillBackground(true);
  auto* up = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(this);
  down->setArrowType(Qt::DownArrow);
  // Two buttons of 11 pixels, stacked without spacing, keep a stepper at about the height of one
  // line of text.
  for (auto* b : {up, down}) b->setFixedSize(16, 11);
  auto* arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  arrows->addWidget(up);
  arrows->addWidget(down);
  h->addWidget(label);
  h->addWidget(text_, 1);
  h->addLayout(arrows);
  connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
  setObjectName(QString("gen%1").arg(gen));
  // Going through SetAmount gives the field its text and background from the start, which storing
  // the number alone would not do.
  SetAmount(GenTable[gen].Default);
}

// Emits nothing, so that loading a split does not look like an edit. Code that sets amounts for
// the user, such as Paste, has to report the change itself.
void TGenStepper::SetAmount(int amount) {
  GetAmountWithinLimits(gen_, amount);
  amount_ = amount;
  // The default is shown as an empty field in the button colour and other amounts as text on
  // white, so a glance tells which generators differ.
  const bool def = amount == GenTable[gen_].Default;
  QPalette pal = text_->palette();
  pal.setColor(QPalette::Window, def ? palette().color(QPalette::Button) : Qt::white);
  text_->setPalette(pal);
  text_->setText(def ? QString() : QString::fromStdString(GenToStr(gen_, static_cast<int16_t>(amount))).trimmed());
}

void TGenStepper::Step(int dir) {
  // The new amount is stored before the signal goes out, because the receivers read it back
  // through Amount(). The signal is sent even if the step did not move the amount, for example at
  // a limit.
  SetAmount(StepGenAmount(gen_, amount_, dir, fineSmall_));
  emit stepped();
}

// The modulators of the split the editor shows.
class TSplitModList : public IModulatorList {
 public:
  explicit TSplitModList(TIgenEditForm* form) : form_(form) {}
  bool Valid() const override { return Zone() != nullptr; }
  int Count() const override { return Zone() ? Zone()->numMods() : 0; }
  void Get(int index, TModRec& r) const override {
    // Without a split the record keeps what the caller put in it.
    if (Zone()) GetSplitModRec(*Zone(), r, index);
  }
  int Find(const TModRec& r) const override {
    TModRec probe = r;
    // The search gets a copy because the caller's record is constant. Index -1 selects matching by
    // content, and a missing split answers -1 like a failed search.
    return Zone() ? GetSplitModRec(*Zone(), probe, -1) : -1;
  }
  TZoneEditResult Save(int& index, const TModRec& r) override {
    return SaveSplitModulator(form_->Instrument(), form_->splitnr(), index, r);
  }
  TZoneEditResult Delete(int index) override {
    return DeleteSplitModulator(form_->Instrument(), form_->splitnr(), index);
  }

 private:
  // Looked up again at each call: a kept pointer would still lead to the old split after the
  // editor has moved to another one or to another instrument.
  const RInstGenList* Zone() const {
    RInstData* ID = form_->Instrument();
    const int s = form_->splitnr();
    return ID && s >= 0 && s < ID->numSplits() ? &ID->SplitIGENs[static_cast<size_t>(s)] : nullptr;
  }
  TIgenEditForm* form_;
};

// Placed after TSplitModList so that the class is complete where modList_ deletes its object.
TIgenEditForm::~TIgenEditForm() = default;

// The order of the tabs matters: UpdatePars disables page 2, the wave data, for the global split,
// and UpdateParameters takes page 3 for the modulators. The pages have to exist before the closing
// UpdatePars, which sets controls on each of them.
TIgenEditForm::TIgenEditForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TIgenEditForm");
  setWindowTitle("Edit Instrument Generators");
  pages_ = new QTabWidget(this);
  pages_->addTab(BuildBasicPage(), "Basic");
  pages_->addTab(BuildEnvelopePage(), "Envelopes");
  wavePage_ = BuildWavePage();
  pages_->addTab(wavePage_, "Wave data");
  pages_->addTab(BuildModulatorPage(), "Modulators");
  pages_->addTab(BuildCustomPage(), "Custom Features");
  scbSplit = new QScrollBar(Qt::Vertical, this);
  scbSplit->setObjectName("scbSplit");
  scbSplit->setToolTip("Select split");
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(pages_, 1);
  h->addWidget(scbSplit);
  // The bar runs backwards, with split 0 at the bottom. With 5 splits the maximum is 4, so value 4
  // asks for split 0 and value 1 for split 3. The handler just sends a request; splitnr_ changes
  // when UpdateParameters is called.
  connect(scbSplit, &QScrollBar::valueChanged, this, [this](int v) {
    if (!updating_) emit splitRequested(scbSplit->maximum() - v);
  });
  UpdatePars();
}

// --- pages ---

QWidget* TIgenEditForm::BuildBasicPage() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);

  auto* keys = new QGroupBox("Keys and Velocity", page);
  keys->setObjectName("gbKeys");
  auto* kg = new QGridLayout(keys);
  // Returns the derived type because OnStep is not part of QSpinBox, the type through which the
  // rest of the class sees these boxes.
  auto spin = [&](int lo, int hi) {
    auto* s = new TArrowSpinBox(keys);
    s->setRange(lo, hi);
    return s;
  };
  auto* kLo = spin(0, 127);
  auto* kHi = spin(0, 127);
  auto* vLo = spin(0, 127);
  // An upper velocity of 0 cannot be entered; UpdatePars raises a loaded 0 to 1 to match.
  auto* vHi = spin(1, 127);
  seKeyLo = kLo;
  seKeyHi = kHi;
  seVelLo = vLo;
  seVelHi = vHi;
  stKeyLo = new QLabel(keys);
  stKeyHi = new QLabel(keys);
  btnSuggest = new QPushButton("Suggest a key range", keys);
  btnSuggest->setToolTip("Let Zanit find a suitable range");
  for (QSpinBox* sb : {seKeyLo, seKeyHi, seVelLo, seVelHi}) sb->setMaximumWidth(90);
  kg->setColumnStretch(4, 1);
  kg->addWidget(new QLabel("Key range", keys), 0, 0);
  kg->addWidget(stKeyLo, 0, 1);
  kg->addWidget(seKeyLo, 1, 1);
  kg->addWidget(stKeyHi, 0, 2);
  kg->addWidget(seKeyHi, 1, 2);
  kg->addWidget(btnSuggest, 1, 3);
  kg->addWidget(new QLabel("Velocity range", keys), 2, 0);
  kg->addWidget(seVelLo, 2, 1);
  kg->addWidget(seVelHi, 2, 2);
  // Ranges have no Apply button: an arrow step writes at once. The flag tells WriteRange which end
  // moved, so that it knows which one may push the other.
  kLo->OnStep = [this](int d) { WriteRange(gKeyRange, seKeyLo, seKeyHi, true, d); };
  kHi->OnStep = [this](int d) { WriteRange(gKeyRange, seKeyLo, seKeyHi, false, d); };
  vLo->OnStep = [this](int d) { WriteRange(gVelRange, seVelLo, seVelHi, true, d); };
  vHi->OnStep = [this](int d) { WriteRange(gVelRange, seVelLo, seVelHi, false, d); };
  connect(seKeyLo, &QSpinBox::valueChanged, this, [this] { ShowKeyNames(); });
  connect(seKeyHi, &QSpinBox::valueChanged, this, [this] { ShowKeyNames(); });
  // The global split and splits without a sample get no suggestion. S is checked before its Sample
  // is read, and SuggestKeyRange fills lo and hi, which have no value before it.
  connect(btnSuggest, &QPushButton::clicked, this, [this] {
    const RInstGenList* S = Split();
    if (!S || !S->Sample || splitnr_ < 1) return;
    int lo, hi;
    SuggestKeyRange(*inst_, splitnr_, S->Sample, lo, hi);
    emit regionChanged(lo, hi, S->Sample->OriginalKey);
    // A bound at the end of the keyboard leaves its field alone. If 48 is shown as the low key and
    // the suggestion is 0 to 64, the fields become 48 to 64, and that is what is written.
    if (lo > 0) seKeyLo->setValue(lo);
    if (hi < 127) seKeyHi->setValue(hi);
    ShowKeyNames();
    Report(SetSplitRange(inst_, splitnr_, gKeyRange, seKeyLo->value(), seKeyHi->value()));
  });

  auto* att = new QGroupBox("Attenuation and pan", page);
  auto* ag = new QGridLayout(att);
  edAttenuation = new QLineEdit(att);
  edAttenuation->setObjectName("edAttenuation");
  tbAttenuation = new QSlider(Qt::Horizontal, att);
  // Slider positions are tenths of a dB, the unit of the stored amount, so 960 stands for 96.0 dB.
  tbAttenuation->setRange(0, 960);
  tbPan = new QSlider(Qt::Horizontal, att);
  tbPan->setRange(-500, 500);
  stPan = new QLabel(att);
  btnCenter = new QPushButton("Center", att);
  btnApplyAttPan = new QPushButton("Apply", att);
  edAttenuation->setMaximumWidth(90);
  ag->addWidget(new QLabel("Attenuation (dB)", att), 0, 0);
  ag->addWidget(edAttenuation, 0, 1);
  ag->addWidget(tbAttenuation, 0, 2);
  ag->addWidget(new QLabel("Pan (%)", att), 1, 0);
  ag->addWidget(stPan, 1, 1);
  ag->addWidget(tbPan, 1, 2);
  ag->addWidget(btnCenter, 1, 3);
  ag->addWidget(btnApplyAttPan, 2, 3);
  connect(tbAttenuation, &QSlider::valueChanged, this, [this] { AttenuationMoved(); });
  // textEdited comes from typing and not from setText, so the slider writing its number into the
  // field does not come back here. Typing 12.5 moves the slider to 125; unreadable or negative
  // text leaves it where it is.
  connect(edAttenuation, &QLineEdit::textEdited, this, [this](const QString& t) {
    double x;
    if (ReadGridNumber(t.toStdString(), x) && x >= 0) tbAttenuation->setValue(static_cast<int>(std::nearbyint(x * 10)));
  });
  // When the entry is finished a negative number counts as 0, whereas during typing it is passed
  // over. Numbers above 96 stop at the end of the slider.
  connect(edAttenuation, &QLineEdit::editingFinished, this, [this] {
    double x;
    if (ReadGridNumber(edAttenuation->text().toStdString(), x))
      tbAttenuation->setValue(std::max(0, static_cast<int>(std::nearbyint(x * 10))));
  });
  connect(tbPan, &QSlider::valueChanged, this, [this] { PanMoved(); });
  connect(btnCenter, &QPushButton::clicked, this, [this] {
    tbPan->setValue(0);
    // Needed because setValue(0) sends no signal when the slider already stands at 0, and PanMoved
    // would then not run.
    btnApplyAttPan->setEnabled(true);
  });
  connect(btnApplyAttPan, &QPushButton::clicked, this, [this] { ApplyAttenuationPan(); });

  auto* filter = new QGroupBox("Low Pass Filter", page);
  auto* fg = new QGridLayout(filter);
  seFilterFreq = new QSpinBox(filter);
  seFilterFreq->setRange(0, 20000);
  seFilterFreq->setSingleStep(10);
  seFilterFreq->setSuffix(" Hz");
  seFilterRes = new QSpinBox(filter);
  seFilterRes->setRange(0, 96);
  seFilterRes->setSuffix(" dB");
  btnApplyFilter = new QPushButton("Apply", filter);
  btnRemoveFreq = new QPushButton("Remove", filter);
  btnRemoveRes = new QPushButton("Remove", filter);
  seFilterFreq->setMaximumWidth(110);
  seFilterRes->setMaximumWidth(110);
  fg->setColumnStretch(3, 1);
  fg->addWidget(new QLabel("Frequency", filter), 0, 0);
  fg->addWidget(seFilterFreq, 0, 1);
  fg->addWidget(btnRemoveFreq, 0, 2);
  fg->addWidget(new QLabel("Resonance", filter), 1, 0);
  fg->addWidget(seFilterRes, 1, 1);
  fg->addWidget(btnRemoveRes, 1, 2);
  fg->addWidget(btnApplyFilter, 2, 2);
  // Only a change the user makes enables Apply.
  for (auto* s : {seFilterFreq, seFilterRes})
    connect(s, &QSpinBox::valueChanged, this, [this] {
      if (!updating_) btnApplyFilter->setEnabled(true);
    });
  connect(btnApplyFilter, &QPushButton::clicked, this, [this] { ApplyFilter(); });
  // Remove acts on the document directly, without waiting for Apply.
  connect(btnRemoveFreq, &QPushButton::clicked, this, [this] { RemoveFilter(gInitialFilterFc); });
  connect(btnRemoveRes, &QPushButton::clicked, this, [this] { RemoveFilter(gInitialFilterQ); });

  v->addWidget(keys);
  v->addWidget(att);
  v->addWidget(filter);
  v->addStretch(1);
  return page;
}

TGenStepper* TIgenEditForm::AddStepper(QWidget* page, QGridLayout* grid, int row, int col, int gen,
                                       const QString& caption, bool fineSmall) {
  auto* s = new TGenStepper(gen, caption, fineSmall, page);
  grid->addWidget(s, row, col);
  // UpdatePars, the preview and ApplyAmounts find steppers by generator number. A second stepper
  // for the same number would replace the first one here and leave it out of loading and writing.
  Steppers[gen] = s;
  // The number is captured by value because the handler outlives this call.
  connect(s, &TGenStepper::stepped, this, [this, gen] {
    if (gen == 18 || gen == 19)
      btnApplyDls->setEnabled(true);
    else
      EnvelopeChanged();
  });
  return s;
}

QWidget* TIgenEditForm::BuildEnvelopePage() {
  auto* page = new QWidget(this);
  auto* h = new QHBoxLayout(page);
  pcEnvelopes = new QTabWidget(page);
  auto* volPage = new QWidget(pcEnvelopes);
  auto* vg = new QGridLayout(volPage);
  const char* envCaptions[6] = {"Delay", "Attack", "Hold", "Decay", "Sustain", "Release"};
  // Relies on the six stages having consecutive numbers: 33 is the delay, 37 the sustain and 38
  // the release. The modulation page does the same from 25 to 30.
  for (int i = 0; i < 6; ++i) AddStepper(volPage, vg, i, 0, 33 + i, envCaptions[i]);
  AddStepper(volPage, vg, 0, 1, 39, "Key to H.");
  AddStepper(volPage, vg, 1, 1, 40, "Key to D.");
  btnCopyVol = new QPushButton("Copy", volPage);
  btnPasteVol = new QPushButton("Paste", volPage);
  vg->addWidget(btnCopyVol, 4, 1);
  vg->addWidget(btnPasteVol, 5, 1);
  vg->setRowStretch(6, 1);
  pcEnvelopes->addTab(volPage, "Vol Envelope");

  auto* modPage = new QWidget(pcEnvelopes);
  auto* mg = new QGridLayout(modPage);
  for (int i = 0; i < 6; ++i) AddStepper(modPage, mg, i, 0, 25 + i, envCaptions[i]);
  AddStepper(modPage, mg, 0, 1, 31, "Key to H.");
  AddStepper(modPage, mg, 1, 1, 32, "Key to D.");
  AddStepper(modPage, mg, 2, 1, 7, "-> Pitch");
  AddStepper(modPage, mg, 3, 1, 11, "-> Filter Fq");
  btnCopyMod = new QPushButton("Copy", modPage);
  btnPasteMod = new QPushButton("Paste", modPage);
  mg->addWidget(btnCopyMod, 4, 1);
  mg->addWidget(btnPasteMod, 5, 1);
  mg->setRowStretch(6, 1);
  pcEnvelopes->addTab(modPage, "Mod Envelope");

  auto* lfoPage = new QWidget(pcEnvelopes);
  auto* lg = new QGridLayout(lfoPage);
  lg->addWidget(new QLabel("<b>Mod LFO</b>", lfoPage), 0, 0);
  AddStepper(lfoPage, lg, 1, 0, 21, "Delay");
  AddStepper(lfoPage, lg, 2, 0, 22, "Frequency");
  AddStepper(lfoPage, lg, 3, 0, 5, "-> Pitch");
  AddStepper(lfoPage, lg, 4, 0, 10, "-> Filter Fq");
  AddStepper(lfoPage, lg, 5, 0, 13, "-> Volume");
  lg->addWidget(new QLabel("<b>Vib LFO</b>", lfoPage), 0, 1);
  AddStepper(lfoPage, lg, 1, 1, 23, "Delay");
  AddStepper(lfoPage, lg, 2, 1, 24, "Frequency");
  AddStepper(lfoPage, lg, 3, 1, 6, "-> Pitch");
  lg->setRowStretch(6, 1);
  pcEnvelopes->addTab(lfoPage, "LFOs");

  preview_ = new TEnvelopePreview(this);
  btnApplyEnv = new QPushButton("Apply", page);
  auto* right = new QVBoxLayout;
  right->addWidget(preview_, 1);
  right->addWidget(btnApplyEnv, 0, Qt::AlignRight);
  h->addWidget(pcEnvelopes, 1);
  h->addLayout(right, 1);

  btnPasteVol->setEnabled(false);
  btnPasteMod->setEnabled(false);
  // The drawing depends on the page in front, so changing pages must repaint it.
  connect(pcEnvelopes, &QTabWidget::currentChanged, preview_, [this] { preview_->update(); });
  connect(btnApplyEnv, &QPushButton::clicked, this, [this] { ApplyAmounts(kEnvApplyGens); });
  connect(btnCopyVol, &QPushButton::clicked, this, [this] {
    // Copies what the steppers show, including steps that were not applied.
    std::array<int, 8> c;
    for (int i = 0; i < 8; ++i) c[i] = Steppers[kVolEnvGens[i]]->Amount();
    gVolEnvClip = c;
    btnPasteVol->setEnabled(true);
  });
  connect(btnPasteVol, &QPushButton::clicked, this, [this] {
    if (!gVolEnvClip) return;
    // Paste changes the steppers and leaves the document alone until Apply. SetAmount is silent,
    // so EnvelopeChanged has to be called to redraw the preview and enable Apply.
    for (int i = 0; i < 8; ++i) Steppers[kVolEnvGens[i]]->SetAmount((*gVolEnvClip)[i]);
    EnvelopeChanged();
  });
  connect(btnCopyMod, &QPushButton::clicked, this, [this] {
    std::array<int, 10> c;
    for (int i = 0; i < 10; ++i) c[i] = Steppers[kModEnvGens[i]]->Amount();
    gModEnvClip = c;
    btnPasteMod->setEnabled(true);
  });
  connect(btnPasteMod, &QPushButton::clicked, this, [this] {
    // Guards the dereference below, as the clipboard is empty until the first Copy.
    if (!gModEnvClip) return;
    for (int i = 0; i < 10; ++i) Steppers[kModEnvGens[i]]->SetAmount((*gModEnvClip)[i]);
    EnvelopeChanged();
  });
  return page;
}

QWidget* TIgenEditForm::BuildWavePage() {
  auto* page = new QWidget(this);
  auto* g = new QGridLayout(page);
  // Makes a field and enters it in WaveEdits, through which UpdatePars loads it and ApplyWave
  // compares it. The range is set before the signal is connected, so nothing reaches btnApplyWave,
  // which is created further down.
  auto edit = [&](int gen, int lo, int hi) {
    auto* s = new QSpinBox(page);
    s->setRange(lo, hi);
    s->setObjectName(QString("seGen%1").arg(gen));
    WaveEdits[gen] = s;
    connect(s, &QSpinBox::valueChanged, this, [this] {
      if (!updating_) btnApplyWave->setEnabled(true);
    });
    return s;
  };
  stSampleName = new QLabel(page);
  stLinkName = new QLabel(page);
  btnReassign = new QPushButton("Reassign", page);
  btnReassignLink = new QPushButton("Reassign", page);
  g->addWidget(new QLabel("Sample", page), 0, 0);
  g->addWidget(stSampleName, 0, 1, 1, 2);
  g->addWidget(btnReassign, 0, 3);
  g->addWidget(new QLabel("Linked sample", page), 1, 0);
  g->addWidget(stLinkName, 1, 1, 1, 2);
  g->addWidget(btnReassignLink, 1, 3);
  g->addWidget(new QLabel("Start offset, coarse", page), 2, 0);
  g->addWidget(edit(4, 0, 32000), 2, 1);
  g->addWidget(new QLabel("fine", page), 2, 2);
  g->addWidget(edit(0, 0, 32000), 2, 3);
  g->addWidget(new QLabel("Stop offset, coarse", page), 3, 0);
  g->addWidget(edit(12, 0, 32000), 3, 1);
  g->addWidget(new QLabel("fine", page), 3, 2);
  g->addWidget(edit(1, 0, 32000), 3, 3);
  g->addWidget(new QLabel("Rootkey", page), 4, 0);
  // -1 lies below the lowest key and stands for no root key.
  g->addWidget(edit(58, -1, 127), 4, 1);
  stRootKey = new QLabel(page);
  g->addWidget(stRootKey, 4, 2);
  g->addWidget(new QLabel("Tune - coarse", page), 5, 0);
  g->addWidget(edit(51, -120, 120), 5, 1);
  g->addWidget(new QLabel("fine", page), 5, 2);
  g->addWidget(edit(52, -99, 99), 5, 3);
  auto* loop = new QGroupBox("Wave data Loop overrides", page);
  auto* lg = new QGridLayout(loop);
  auto loopEdit = [&](int gen) {
    // Loop offsets may be negative, unlike the start and stop offsets above.
    QSpinBox* s = edit(gen, -32000, 32000);
    s->setParent(loop);
    return s;
  };
  btnRemoveLoopStart = new QPushButton("Remove", loop);
  btnRemoveLoopEnd = new QPushButton("Remove", loop);
  lg->addWidget(new QLabel("Loop start, coarse", loop), 0, 0);
  lg->addWidget(loopEdit(45), 0, 1);
  lg->addWidget(new QLabel("fine", loop), 0, 2);
  lg->addWidget(loopEdit(2), 0, 3);
  lg->addWidget(btnRemoveLoopStart, 0, 4);
  lg->addWidget(new QLabel("Loop end, coarse", loop), 1, 0);
  lg->addWidget(loopEdit(50), 1, 1);
  lg->addWidget(new QLabel("fine", loop), 1, 2);
  lg->addWidget(loopEdit(3), 1, 3);
  lg->addWidget(btnRemoveLoopEnd, 1, 4);
  cbLoop = new QCheckBox(loop);
  // The third state means that the split does not define a loop mode itself, which differs from
  // switching the loop off.
  cbLoop->setTristate(true);
  cbContinue = new QCheckBox("Continue after release", loop);
  lg->addWidget(cbLoop, 2, 0, 1, 2);
  lg->addWidget(cbContinue, 2, 2, 1, 3);
  g->addWidget(loop, 6, 0, 1, 4);
  cbShowWave = new QCheckBox("Show wave editor", page);
  btnApplyWave = new QPushButton("Apply", page);
  btnApplyAll = new QPushButton("Apply to all samples", page);
  btnApplyAll->setToolTip("Apply to all samples for this instrument");
  g->addWidget(cbShowWave, 7, 0);
  g->addWidget(btnApplyAll, 7, 2);
  g->addWidget(btnApplyWave, 7, 3);
  g->setRowStretch(8, 1);

  // Comes on top of the handler connected in edit and does not look at updating_, because the name
  // must follow loaded values as well.
  connect(WaveEdits[58], &QSpinBox::valueChanged, this, [this](int v) {
    stRootKey->setText(v < 0 ? "Not Defined" : QString::fromStdString(NoteName(v)));
  });
  // The caption follows loading too, while Apply reacts to the user alone.
  connect(cbLoop, &QCheckBox::stateChanged, this, [this] {
    ShowLoopCaption();
    if (!updating_) btnApplyWave->setEnabled(true);
  });
  connect(cbContinue, &QCheckBox::stateChanged, this, [this] {
    if (!updating_) btnApplyWave->setEnabled(true);
  });
  connect(btnApplyWave, &QPushButton::clicked, this, [this] { ApplyWave(false); });
  connect(btnApplyAll, &QPushButton::clicked, this, [this] { ApplyWave(true); });
  // Sets coarse and fine offset to 0 and writes at once. ApplyWave collects the changed fields of
  // the whole page, so other pending edits on it are written along.
  connect(btnRemoveLoopStart, &QPushButton::clicked, this, [this] {
    WaveEdits[45]->setValue(0);
    WaveEdits[2]->setValue(0);
    ApplyWave(false);
  });
  connect(btnRemoveLoopEnd, &QPushButton::clicked, this, [this] {
    WaveEdits[50]->setValue(0);
    WaveEdits[3]->setValue(0);
    ApplyWave(false);
  });
  // Asks for a sample without changing anything; the choice comes back through SampleChosen. The
  // global split has no sample to replace.
  connect(btnReassign, &QPushButton::clicked, this, [this] {
    const RInstGenList* S = Split();
    if (S && splitnr_ > 0) emit chooseSampleRequested(S->Sample);
  });
  connect(btnReassignLink, &QPushButton::clicked, this, [this] {
    const RInstGenList* S = Split();
    if (S && S->Sample) emit changeLinkRequested(S->Sample);
  });
  // clicked, unlike toggled, stays silent when code sets the box.
  connect(cbShowWave, &QCheckBox::clicked, this, [this](bool on) { emit showWaveEditor(on); });
  return page;
}

QWidget* TIgenEditForm::BuildModulatorPage() {
  // The list goes to the panel as a plain pointer, so modList_ has to keep it alive.
  modList_ = std::make_unique<TSplitModList>(this);
  Modulators = new TModulatorPanel(false, this);
  Modulators->SetList(modList_.get());
  // The panel has already written through TSplitModList by now, so Report is not used, and its two
  // steps for a change, reload and documentChanged, are done here.
  connect(Modulators, &TModulatorPanel::changed, this, [this] {
    UpdatePars();
    emit documentChanged();
  });
  // The dialog adds its copies through this panel and so to the split shown here, which is why it
  // does not open without one.
  connect(Modulators, &TModulatorPanel::defaultModulatorsRequested, this, [this] {
    if (!Split()) return;
    TfDefModulators dlg(Modulators, this);
    dlg.exec();
  });
  return Modulators;
}

QWidget* TIgenEditForm::BuildCustomPage() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  auto* note = new QLabel(
      "Custom features are supported by ALL products in the Harmex series. Other programs should be capable of "
      "ignoring these features.",
      page);
  note->setWordWrap(true);
  v->addWidget(note);
  auto* audio = new QGroupBox("Audio Sample", page);
  auto* ah = new QHBoxLayout(audio);
  cbPlayToEnd = new QCheckBox("Always play sample to end", audio);
  ah->addWidget(cbPlayToEnd);
  v->addWidget(audio);
  auto* dls = new QGroupBox("DLS", page);
  auto* dg = new QGridLayout(dls);
  AddStepper(dls, dg, 0, 0, 18, "Velocity to Volume Env. Attack (2^AV/s)", false);
  AddStepper(dls, dg, 1, 0, 19, "Vel. to Modulation Env. Attack (2^AV/s)", false);
  AddStepper(dls, dg, 2, 0, 14, "Vib LFO to Volume");
  auto* help = new QPushButton("?", dls);
  help->setFixedWidth(24);
  dg->addWidget(help, 0, 1);
  btnApplyDls = new QPushButton("Apply", dls);
  dg->addWidget(btnApplyDls, 3, 1);
  v->addWidget(dls);
  v->addStretch(1);
  connect(help, &QPushButton::clicked, this, [] {
    UserIO().Information(
        "The Velocity to Attack Time value (AV) is applied using this formula:\n\n  A = AI * 2^(AV*vel/127) where 2^ "
        "means \"2 to the power of...\"\n\nAI is the initial attack time and vel is the note velocity.\n\nThus, to "
        "make the attack time SHORTER at higher velocities, make sure 2^AV is less than 1.0.");
  });
  connect(btnApplyDls, &QPushButton::clicked, this, [this] { ApplyAmounts({18, 19, 14}); });
  // Writes 1 or 0 as soon as the box is clicked. UpdatePars uses setChecked, which does not send
  // clicked, so loading a split writes nothing.
  connect(cbPlayToEnd, &QCheckBox::clicked, this, [this](bool on) {
    if (!inst_ || splitnr_ < 0) return;
    Report(ApplySplitAmounts(inst_, splitnr_, {{gPlayToEnd, on ? 1 : 0}}));
  });
  return page;
}

// --- showing a split ---

void TIgenEditForm::SetInstrument(RInstData* ID) {
  // The same pointer means no reload, even if the contents of the instrument have changed;
  // UpdateParameters reloads in that case.
  if (ID == inst_) return;
  inst_ = ID;
  // Keeps the split number where it fits: coming from split 5 to an instrument with 3 splits gives
  // 2. A null or empty instrument gives -1, the value the write methods test for.
  splitnr_ = ID ? std::min(std::max(splitnr_, 0), ID->numSplits() - 1) : -1;
  // The index belonged to a modulator of the previous instrument.
  Modulators->ModIx = -1;
  UpdatePars();
}

void TIgenEditForm::SetMiddleCIsC3(bool on) {
  middleCIsC3_ = on;
  ShowKeyNames();
}

// Null stands for no instrument or no such split. The result points into the split list, so fetch
// it again after the list may have changed.
const RInstGenList* TIgenEditForm::Split() const {
  if (!inst_ || splitnr_ < 0 || splitnr_ >= inst_->numSplits()) return nullptr;
  return &inst_->SplitIGENs[static_cast<size_t>(splitnr_)];
}

void TIgenEditForm::UpdateParameters(int split) {
  // Must come before splitnr_ changes, because a pending modulator is saved through TSplitModList,
  // which takes the split number from this form.
  if (pages_->currentIndex() == 3) Modulators->AskToSavePending();
  Modulators->ModHasChanged = false;
  // Reloading the same split keeps the modulator that is shown; in another split the index would
  // mean a different one.
  if (split != splitnr_) Modulators->ModIx = -1;
  splitnr_ = split;
  UpdatePars();
}

void TIgenEditForm::ShowKeyNames() {
  stKeyLo->setText(KeyName(seKeyLo->value(), middleCIsC3_));
  stKeyHi->setText(KeyName(seKeyHi->value(), middleCIsC3_));
}

void TIgenEditForm::UpdatePars() {
  // Holds off the range writes, the split request of the scroll bar and the enabling of Apply
  // buttons while values are loaded. It has to be cleared at the end, so do not return early in
  // between.
  updating_ = true;
  const int n = inst_ ? inst_->numSplits() : 0;
  scbSplit->setRange(0, std::max(0, n - 1));
  // Splits may have been deleted since the last call. With none left this gives -1.
  if (inst_ && splitnr_ >= n) splitnr_ = n - 1;
  // The reverse of the scroll bar handler: with 4 splits the maximum is 3, and split 1 puts the
  // bar at 2.
  scbSplit->setValue(scbSplit->maximum() - std::max(0, splitnr_));
  // Every control back to its default.
  seKeyLo->setValue(0);
  seKeyHi->setValue(127);
  seVelLo->setValue(0);
  seVelHi->setValue(127);
  edAttenuation->clear();
  // The tag goes first, because setValue runs AttenuationMoved, which compares both and would
  // colour the text red against an old tag. The same holds for pan and for the loading below.
  tbAttenuation->setProperty("tag", 0);
  tbAttenuation->setValue(0);
  tbPan->setProperty("tag", 0);
  tbPan->setValue(0);
  stPan->clear();
  seFilterFreq->setValue(20000);
  // The tag is in stored units while the field shows Hz, so the two differ on purpose.
  seFilterFreq->setProperty("tag", 13508);
  seFilterRes->setValue(0);
  seFilterRes->setProperty("tag", 0);
  for (auto& [gen, s] : Steppers) s->SetAmount(GenTable[gen].Default);
  for (auto& [gen, e] : WaveEdits) {
    e->setValue(GenTable[gen].Default);
    e->setProperty("tag", GenTable[gen].Default);
  }
  stRootKey->setText("Not Defined");
  cbLoop->setCheckState(Qt::PartiallyChecked);
  // Loop codes shared with ApplyWave: 0 is off, 1 is on and 2 is not defined.
  cbLoop->setProperty("tag", 2);
  cbContinue->setChecked(false);
  cbContinue->setProperty("tag", 0);
  stSampleName->clear();
  stLinkName->clear();
  cbPlayToEnd->setChecked(false);
  for (auto* b : {btnApplyAttPan, btnApplyFilter, btnApplyEnv, btnApplyWave, btnApplyDls}) b->setEnabled(false);

  const RInstGenList* S = Split();
  // Split 0 holds settings for the whole instrument. It has no sample and no ranges of its own, so
  // those controls and the wave page are off for it.
  const bool notGlobal = S && splitnr_ > 0;
  for (auto* w : {static_cast<QWidget*>(seKeyLo), static_cast<QWidget*>(seKeyHi), static_cast<QWidget*>(seVelLo),
                  static_cast<QWidget*>(seVelHi), static_cast<QWidget*>(btnSuggest)})
    w->setEnabled(notGlobal);
  pages_->setTabEnabled(2, notGlobal);
  btnReassign->setEnabled(notGlobal);
  btnReassignLink->setEnabled(false);
  if (S) {
    for (int g = 0; g < kNumGens; ++g) {
      const RGenValue& gv = S->Gens[g];
      // An undefined generator keeps the default set above.
      if (!gv.Defined) continue;
      const int v = gv.sAmount();
      if (WaveEdits.count(g)) {
        WaveEdits[g]->setValue(v);
        // Read back from the field, which limits the value to its range. A stored -5 in a field
        // from 0 to 32000 shows 0 and gets tag 0, so Apply does not take it for an edit and the -5
        // stays.
        WaveEdits[g]->setProperty("tag", WaveEdits[g]->value());
      }
      if (Steppers.count(g)) Steppers[g]->SetAmount(v);
      switch (g) {
        case gInitialFilterFc: {
          // Amounts outside 1500 to 13508 are shown as the top frequency.
          const int a = (v < 1500 || v > 13508) ? 13508 : v;
          seFilterFreq->setValue(FilterAmountToHz(a));
          seFilterFreq->setProperty("tag", v);
          break;
        }
        case gInitialFilterQ:
          // Whole dB lose the last digit: 125 shows as 12, while the tag keeps 125 for
          // ApplyFilter.
          seFilterRes->setValue(v / 10);
          seFilterRes->setProperty("tag", v);
          break;
        case gPan:
          tbPan->setProperty("tag", v);
          tbPan->setValue(v);
          stPan->setText(QString::fromStdString(GenToStr(gPan, static_cast<int16_t>(v))).trimmed());
          break;
        case gPlayToEnd:
          cbPlayToEnd->setChecked(v == 1);
          break;
        case gKeyRange:
          seKeyLo->setValue(gv.Lo());
          seKeyHi->setValue(gv.Hi());
          break;
        case gVelRange:
          seVelLo->setValue(gv.Lo());
          seVelHi->setValue(std::max<int>(1, gv.Hi()));
          break;
        case gInitialAttenuation:
          edAttenuation->setText(QString::fromStdString(GenToStr(gInitialAttenuation, static_cast<int16_t>(v))).trimmed());
          // The tag is limited like the slider. A stored 1200 puts both at 960, so Apply finds no
          // difference and leaves the 1200 alone.
          tbAttenuation->setProperty("tag", std::clamp<int>(gv.Amount, 0, 960));
          tbAttenuation->setValue(std::clamp<int>(gv.Amount, 0, 960));
          break;
        case gSampleModes:
          // A mode other than 0 counts as loop on, and bit 2 adds the continuation: 3 ticks both
          // boxes, 1 the loop alone, and 0 neither.
          cbLoop->setCheckState(v != 0 ? Qt::Checked : Qt::Unchecked);
          cbLoop->setProperty("tag", v != 0 ? 1 : 0);
          cbContinue->setChecked(v != 0 && (v & 2));
          cbContinue->setProperty("tag", cbContinue->isChecked() ? 1 : 0);
          break;
        default:
          break;
      }
    }
    // Splits after the first are expected to have a sample, so a missing one is reported, while
    // the global split is passed over.
    if (notGlobal) {
      if (S->Sample) {
        stSampleName->setText(FromDoc(S->Sample->SName));
        if (S->Sample->SampleLink) {
          stLinkName->setText(FromDoc(S->Sample->SampleLink->SName));
          btnReassignLink->setEnabled(true);
        }
      } else {
        UserIO().Error("No sample data found for sample # " + std::to_string(S->Gens[gSampleID].Amount) + "!");
      }
    }
  }
  // Called directly because setValue and setCheckState send no signal when the value stays the
  // same, and the captions would then be left as they were.
  ShowKeyNames();
  ShowLoopCaption();
  Modulators->Fill();
  preview_->update();
  updating_ = false;
}

void TIgenEditForm::ShowLoopCaption() {
  switch (cbLoop->checkState()) {
    case Qt::Unchecked: cbLoop->setText("Loop off"); break;
    case Qt::Checked: cbLoop->setText("Loop on"); break;
    default: cbLoop->setText("Loop undef (see Global)"); break;
  }
  // The tick is kept while the box is disabled; ApplyWave counts it just with the loop on.
  cbContinue->setEnabled(cbLoop->checkState() == Qt::Checked);
}

// --- writing ---

bool TIgenEditForm::Report(const TZoneEditResult& r) {
  // Speaks up for a bad target that carries a message. Other results without a change pass
  // silently.
  if (r.Status == TZoneEditStatus::BadTarget && !r.Message.empty()) UserIO().Error(r.Message);
  if (!r.Changed()) return false;
  // Reload before the signal, so that receivers find the editor in step with the document. The
  // result is true just for a change, which WriteRange uses to decide whether to announce a new
  // region.
  UpdatePars();
  emit documentChanged();
  return true;
}

void TIgenEditForm::ApplyAmounts(const std::vector<int>& gens) {
  if (!inst_ || splitnr_ < 0) return;
  std::vector<TGenAmount> amounts;
  // The amounts are gathered before the write, because Report reloads the steppers. at() throws if
  // a number in the list has no stepper.
  for (int g : gens) amounts.push_back({g, Steppers.at(g)->Amount()});
  // Switched off here because Report leaves the buttons alone when nothing changed.
  btnApplyEnv->setEnabled(false);
  btnApplyDls->setEnabled(false);
  Report(ApplySplitAmounts(inst_, splitnr_, amounts));
}

void TIgenEditForm::EnvelopeChanged() {
  preview_->update();
  btnApplyEnv->setEnabled(true);
}

void TIgenEditForm::WriteRange(int gen, QSpinBox* lo, QSpinBox* hi, bool loArrow, int dir) {
  if (updating_) return;
  // The arrows keep the range in order.
  if (hi->value() < lo->value()) {
    // The end that moved pushes the other one. From 60 to 60, an upper end stepped down to 59
    // pulls the lower end to 59, and a lower end stepped up to 61 lifts the upper one to 61.
    if (!loArrow && dir < 0) lo->setValue(hi->value());
    if (loArrow && dir > 0) hi->setValue(lo->value());
  }
  const RInstGenList* S = Split();
  // Typed numbers can leave the ends crossed, and a step away from the crossing does not push:
  // with 90 typed as low and 60 as high, a step down gives 89 and nothing is written.
  if (!S || splitnr_ < 1 || !S->Sample || hi->value() < lo->value()) return;
  if (Report(SetSplitRange(inst_, splitnr_, gen, lo->value(), hi->value())) && gen == gKeyRange)
    emit regionChanged(lo->value(), hi->value(), S->Sample->OriginalKey);
  ShowKeyNames();
}

void TIgenEditForm::AttenuationMoved() {
  const int pos = tbAttenuation->value();
  // The text is left alone while the user types in it, or a half typed number would be
  // reformatted, and during loading, when UpdatePars sets it.
  if (!edAttenuation->hasFocus() && !updating_) edAttenuation->setText(QString::asprintf("%6.1f", pos / 10.0).trimmed());
  // Shows the attenuation as a share of full amplitude. The position is in tenths of a dB, so 60,
  // or 6.0 dB, gives 50.12 %, and 200 gives 10.00 %.
  tbAttenuation->setToolTip(QString::asprintf("%3.2f %s", 100 * std::pow(10.0, -pos / 200.0), "%"));
  // Red text marks a position that differs from the loaded amount. Moving the slider back turns it
  // black again, though Apply stays enabled.
  const bool differs = pos != FromSlider(tbAttenuation);
  QPalette p = edAttenuation->palette();
  p.setColor(QPalette::Text, differs ? Qt::red : Qt::black);
  edAttenuation->setPalette(p);
  if (differs && !updating_) btnApplyAttPan->setEnabled(true);
}

void TIgenEditForm::PanMoved() {
  const int pos = tbPan->value();
  stPan->setText(QString::fromStdString(GenToStr(gPan, static_cast<int16_t>(pos))).trimmed());
  const bool differs = pos != FromSlider(tbPan);
  QPalette p = stPan->palette();
  // A label paints its text with WindowText, whereas the line edit for the attenuation uses Text.
  p.setColor(QPalette::WindowText, differs ? Qt::red : Qt::black);
  stPan->setPalette(p);
  if (differs && !updating_) btnApplyAttPan->setEnabled(true);
}

void TIgenEditForm::ApplyAttenuationPan() {
  if (!inst_ || splitnr_ < 0) return;
  // Apply can be pressed while the field still has the focus, since a button does not take it on
  // every platform. The slider must hold the typed number before it is compared.
  if (edAttenuation->hasFocus()) {
    double x;
    if (ReadGridNumber(edAttenuation->text().toStdString(), x))
      tbAttenuation->setValue(std::max(0, static_cast<int>(std::nearbyint(x * 10))));
  }
  std::vector<TGenAmount> a;
  // A stored attenuation below the slider's range stays unless moved.
  if (tbAttenuation->value() != FromSlider(tbAttenuation)) a.push_back({gInitialAttenuation, tbAttenuation->value()});
  if (tbPan->value() != FromSlider(tbPan)) a.push_back({gPan, tbPan->value()});
  btnApplyAttPan->setEnabled(false);
  Report(ApplySplitAmounts(inst_, splitnr_, a));
}

void TIgenEditForm::ApplyFilter() {
  if (!inst_ || splitnr_ < 0) return;
  std::vector<TGenAmount> a;
  // The edits show whole Hz and whole dB: a field still showing what was
  // loaded keeps the stored amount, which it may show only rounded.
  const int fcTag = seFilterFreq->property("tag").toInt(), qTag = seFilterRes->property("tag").toInt();
  // Taking the tag when the Hz match avoids a trip through whole Hz and back, which could shift
  // the amount without an edit.
  const int fc = seFilterFreq->value() == FilterAmountToHz(fcTag) ? fcTag : FilterHzToAmount(seFilterFreq->value());
  if (fc != fcTag) a.push_back({gInitialFilterFc, fc});
  // With 125 stored the field shows 12, and 125 / 10 is 12 too, so 125 stays. Choosing 13 gives
  // 130.
  const int q = seFilterRes->value() == qTag / 10 ? qTag : seFilterRes->value() * 10;
  if (q != qTag) a.push_back({gInitialFilterQ, q});
  btnApplyFilter->setEnabled(false);
  Report(ApplySplitAmounts(inst_, splitnr_, a));
}

void TIgenEditForm::RemoveFilter(int gen) {
  if (!inst_ || splitnr_ < 0) return;
  // The third value asks for the generator to be taken out of the split instead of being set, so
  // the 0 is a mere filler.
  Report(ApplySplitAmounts(inst_, splitnr_, {{gen, 0, true}}));
}

void TIgenEditForm::ApplyWave(bool toAll) {
  if (!inst_ || splitnr_ < 0) return;
  std::vector<TGenAmount> a;
  // Adds a field to the list when it no longer shows what UpdatePars loaded, so untouched
  // generators stay out of the write. For "all samples" this also keeps the other splits' own
  // values.
  auto changed = [&](int gen) {
    QSpinBox* e = WaveEdits.at(gen);
    if (e->value() != e->property("tag").toInt()) a.push_back({gen, e->value()});
  };
  for (int g : kWaveGens) changed(g);
  const int loopState = cbLoop->checkState() == Qt::Checked ? 1 : cbLoop->checkState() == Qt::Unchecked ? 0 : 2;
  // Either box can change the one stored mode, so both are compared and the mode is written whole.
  if (loopState != cbLoop->property("tag").toInt() ||
      (cbContinue->isChecked() ? 1 : 0) != cbContinue->property("tag").toInt()) {
    // Undefined removes the generator so that the global split counts again. Otherwise on gives 1,
    // on with continuation 1 + 2 = 3, and off gives 0 even if Continue is still ticked.
    if (loopState == 2)
      a.push_back({gSampleModes, 0, true});
    else
      a.push_back({gSampleModes, (loopState == 1 ? 1 : 0) + (loopState == 1 && cbContinue->isChecked() ? 2 : 0)});
  }
  for (int g : kLoopGens) changed(g);
  btnApplyWave->setEnabled(false);
  btnApplyAll->setEnabled(false);
  if (!toAll) {
    Report(ApplySplitAmounts(inst_, splitnr_, a));
    return;
  }
  // Every split takes the changed fields; the editor then shows the last.
  const int last = inst_->numSplits() - 1;
  const TZoneEditResult r = ApplyToAllSplits(inst_, a);
  // Set before Report, whose UpdatePars then loads that split. Without a change the editor stays
  // where it is.
  if (r.Changed()) splitnr_ = last;
  Report(r);
  btnApplyAll->setEnabled(true);
}

void TIgenEditForm::SampleChosen(RSampleData* sample) {
  const RInstGenList* S = Split();
  // A null choice, the sample already in use and the global split are passed over without a write.
  if (!S || splitnr_ < 1 || !sample || sample == S->Sample) return;
  Report(ReassignSplitSample(inst_, splitnr_, sample));
}

}  // namespace zanit
