/*
 * Shows one sample of the active document and lets the user change it. Edits go to the working
 * copy work_, where HeaderPending and WavePending mark what has not reached the document; the
 * update buttons commit it through Undo and then NotifyChanged. ShowSampleData is the entry for
 * another sample: it settles pending edits, stops playback, reloads work_ and rebuilds the
 * display. Edit handlers ask CanEdit first and finish with the refresh they need, mostly
 * LoopRefresh or RebuildPyramid. The view, the grid and the buttons are derived from work_ and
 * hold no sample state of their own.
 */
#include "SampleEditForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "AssignAudioForm.h"
#include "ConfigStore.h"
#include "EditorHost.h"
#include "GuiPrompts.h"
#include "PitchChange.h"
#include "PlayAudio.h"
#include "Render.h"
#include "Sf2Edit.h"
#include "TextCodec.h"
#include "UserIO.h"
#include "WavExport.h"
#include "WaveView.h"

namespace zanit {

namespace {

// Names in the document are Windows-1252 bytes, while QString::fromStdString expects UTF-8.
QString Doc(const std::string& s) { return QString::fromStdString(Cp1252ToUtf8(s)); }

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}
QCheckBox* Check(const char* name, const QString& text, QWidget* parent) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return c;
}

// The order fixes the row numbers: FillGrid and the itemChanged handler address the loop, root key
// and correction as rows 1, 3 and 4.
const char* const kGridLabels[] = {"Size", "Loop S-E", "Rate (Hz)", "Root Key", "Correction", "Link", "Type"};
// Both band arrays are read with indexes up to kEQBands - 1 in BuildEQPage, so a further band
// needs an entry in each.
const char* const kBandNames[] = {"tb80Hz", "tb200Hz", "tb500Hz", "tb1250Hz", "tb2500Hz", "tb5000Hz", "tb10000Hz", "tb15000Hz"};
const char* const kBandTexts[] = {"80", "200", "500", "1250", "2500", "5000", "10k", "15k"};

}  // namespace

// Builds the widgets from top to bottom and connects them afterwards. The order matters at the
// end: ShowSampleData(nullptr) touches widgets of the pages, the view and the timers, so it has to
// come last.
TSampleEditForm::TSampleEditForm(IEditorHost* host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("WaveEdit");
  auto* top = new QVBoxLayout(this);
  stCaption = new QLabel(this);
  stCaption->setObjectName("stCaption");
  QFont bold = stCaption->font();
  bold.setBold(true);
  stCaption->setFont(bold);
  top->addWidget(stCaption);

  auto* body = new QHBoxLayout;
  top->addLayout(body, 1);
  tabs = new QTabWidget(this);
  tabs->setObjectName("PageControl1");
  tabs->setMaximumWidth(380);
  body->addWidget(tabs);
  auto* params = new QWidget;
  BuildParamsPage(params);
  tabs->addTab(params, "Sample parameters");
  auto* splitPage = new QWidget;
  auto* spl = new QVBoxLayout(splitPage);
  sgSampleDataCorr = new QTableWidget(7, 2, splitPage);
  sgSampleDataCorr->setObjectName("sgSampleDataCorr");
  sgSampleDataCorr->setToolTip("These can not be directly changed here");
  sgSampleDataCorr->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSampleDataCorr->horizontalHeader()->hide();
  sgSampleDataCorr->verticalHeader()->hide();
  sgSampleDataCorr->horizontalHeader()->setStretchLastSection(true);
  const char* const splitLabels[] = {"Start Offset", "Loop S-E", "Coarse Tune", "Root Key", "Fine Tune", "Loop?",
                                     "Stop Offset"};
  for (int r = 0; r < 7; ++r) {
    sgSampleDataCorr->setItem(r, 0, new QTableWidgetItem(splitLabels[r]));
    sgSampleDataCorr->setItem(r, 1, new QTableWidgetItem);
    sgSampleDataCorr->setRowHeight(r, 22);
  }
  spl->addWidget(sgSampleDataCorr);
  spl->addStretch(1);
  tabs->addTab(splitPage, "Split parameters");
  auto* pitch = new QWidget;
  BuildPitchPage(pitch);
  tabs->addTab(pitch, "Change pitch");
  auto* eq = new QWidget;
  BuildEQPage(eq);
  tabs->addTab(eq, "Equalizer");

  auto* right = new QVBoxLayout;
  body->addLayout(right, 1);
  auto* bar = new QHBoxLayout;
  right->addLayout(bar);
  btnPlayWave = Button("btnPlayWave", "Play", this);
  btnStopPlay = Button("btnStopPlay", "Stop", this);
  btnStopPlay->setVisible(false);
  bar->addWidget(btnPlayWave);
  bar->addWidget(btnStopPlay);
  tbVolume = new QSlider(Qt::Horizontal, this);
  tbVolume->setObjectName("tbVolume");
  tbVolume->setRange(-100, 100);
  // The scale runs downwards: the right end is -100, which SliderGain turns into the loudest
  // setting.
  tbVolume->setInvertedAppearance(true);
  tbVolume->setMaximumWidth(90);
  tbVolume->setToolTip("Volume");
  bar->addWidget(tbVolume);
  cbLooped = Check("cbLooped", "Looped", this);
  cbLooped->setChecked(true);
  cbPlayStereo = Check("cbPlayStereo", "Play as stereo", this);
  cbSine = Check("cbSine", "Play calibration sine", this);
  cbSineOnly = Check("cbSineOnly", "Only", this);
  cbAutoPlay = Check("cbAutoPlay", "Auto-play when sample selected", this);
  tbVolume->setMinimumWidth(80);
  for (QWidget* w : {static_cast<QWidget*>(cbLooped), static_cast<QWidget*>(cbPlayStereo),
                     static_cast<QWidget*>(cbSine), static_cast<QWidget*>(cbSineOnly)})
    bar->addWidget(w);
  bar->addStretch(1);
  auto tool = [this, bar](const char* name, const QString& text, bool checkable) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(checkable);
    bar->addWidget(b);
    return b;
  };
  btnLoopOverlay = tool("btnLoopOverlay", "Loop overlay", true);
  btnShowFFT = tool("btnShowFFT", "Frequency spectrum", true);
  logYScale = Check("logYScale", "Log Y-scale", this);
  logYScale->setEnabled(false);
  bar->addWidget(logYScale);
  btnZoom1 = tool("btnZoom1", "1:1", false);
  btnZoomOut = tool("btnZoomOut", "-", false);
  btnZoomIn = tool("btnZoomIn", "+", false);
  stZoomLevel = new QLabel("1:1", this);
  stZoomLevel->setObjectName("stZoomLevel");
  bar->addWidget(stZoomLevel);

  auto* graph = new QHBoxLayout;
  right->addLayout(graph, 1);
  view_ = new TWaveView(this);
  // The view is given the addresses of the form's own members. Later code refills work_ and
  // spectrum_ in place, so these two calls are made just once.
  view_->SetWork(&work_);
  view_->SetSpectrum(&spectrum_);
  graph->addWidget(view_, 1);
  YScrollBar = new QScrollBar(Qt::Vertical, this);
  YScrollBar->setObjectName("YScrollBar");
  YScrollBar->setRange(0, 99);
  YScrollBar->setValue(99);
  graph->addWidget(YScrollBar);
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar1->setObjectName("ScrollBar1");
  right->addWidget(ScrollBar1);
  auto* usedRow = new QHBoxLayout;
  usedRow->addWidget(new QLabel("Used by these instruments:", this));
  usedRow->addStretch(1);
  usedRow->addWidget(cbAutoPlay);
  right->addLayout(usedRow);
  lbUsedBy = new QListWidget(this);
  lbUsedBy->setObjectName("lbUsedBy");
  lbUsedBy->setMaximumHeight(70);
  lbUsedBy->setToolTip("Double-click to go to instrument");
  right->addWidget(lbUsedBy);

  playTimer_ = new QTimer(this);
  playTimer_->setInterval(40);
  connect(playTimer_, &QTimer::timeout, this, &TSampleEditForm::PollPlayer);

  // Connected after the pages were added, because the first addTab already changes the current
  // page and PageChanged uses the view and buttons that are created later.
  connect(tabs, &QTabWidget::currentChanged, this, &TSampleEditForm::PageChanged);
  connect(btnPlayWave, &QPushButton::clicked, this, &TSampleEditForm::btnPlayWaveClick);
  connect(btnStopPlay, &QPushButton::clicked, this, &TSampleEditForm::btnStopPlayClick);
  // Without a player there is nothing to set: btnPlayWaveClick reads the slider itself when it
  // starts one.
  connect(tbVolume, &QSlider::valueChanged, this, [this](int v) {
    if (player_) player_->Gain = TPlayAudio::SliderGain(v);
  });
  // Hands the check boxes to a running player, which takes them at its next block. A disabled
  // "Looped" box means that the sample has no loop and counts as off, even when it is checked.
  auto controls = [this] {
    if (!player_) return;
    player_->Looped = cbLooped->isChecked() && cbLooped->isEnabled();
    player_->Sine = cbSine->isChecked();
    player_->SineOnly = cbSineOnly->isChecked();
  };
  for (QCheckBox* c : {cbLooped, cbSine, cbSineOnly}) connect(c, &QCheckBox::toggled, this, controls);
  connect(btnLoopOverlay, &QToolButton::toggled, this, [this](bool on) {
    view_->LoopOverlay = on;
    PlaceLoopOverlay();
  });
  connect(btnShowFFT, &QToolButton::toggled, this, &TSampleEditForm::btnShowFFTClick);
  connect(logYScale, &QCheckBox::toggled, this, [this](bool on) {
    view_->LogYScale = on;
    view_->update();
  });
  connect(btnZoom1, &QToolButton::clicked, this, [this] { Zoom(1); });
  // Levels are powers of two. The last step goes from 512 to 1024, where the test stops further
  // ones.
  connect(btnZoomIn, &QToolButton::clicked, this, [this] {
    if (view_->ZoomLevel <= 1000) Zoom(view_->ZoomLevel * 2);
  });
  connect(btnZoomOut, &QToolButton::clicked, this, [this] {
    if (view_->ZoomLevel > 1) Zoom(view_->ZoomLevel / 2);
  });
  // Moves the visible window to the scroll position and keeps its width. With 10000 frames at
  // level 4 the span is 9999 / 4 = 2499; position 9000 would end at 11499, so the window is pushed
  // back to 7500 .. 9999.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int pos) {
    const int64_t span = std::max<int64_t>(ScrollBar1->maximum() / view_->ZoomLevel, 1);
    // Frames of the waveform, bins of the spectrum.
    const int64_t count = view_->ShowSpectrum ? spectrum_.FSize : static_cast<int64_t>(work_.SampleDataX.NumSamples);
    view_->ViewStart = pos;
    view_->ViewStop = pos + span;
    if (view_->ViewStop >= count) {
      view_->ViewStop = count - 1;
      view_->ViewStart = std::max<int64_t>(view_->ViewStop - span, 0);
    }
    view_->update();
  });
  connect(YScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
    view_->VerticalPos = v;
    view_->update();
  });
  // While the mouse still drags, refilling the grid is enough; the buttons follow once the drag is
  // done.
  connect(view_, &TWaveView::loopDragged, this, [this](bool done) {
    if (done) LoopRefresh();
    else FillGrid();
  });
  // The item carries an index and not a pointer. It is checked against the present list, since the
  // list box may be older than the document's last change.
  connect(lbUsedBy, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
    if (!work_.Doc) return;
    const int index = it->data(Qt::UserRole).toInt();
    RInstData* id = index >= 0 && index < static_cast<int>(work_.Doc->AllInsts.size())
                        ? work_.Doc->AllInsts[static_cast<size_t>(index)].get()
                        : nullptr;
    if (id && GotoInstrument) GotoInstrument(id);
  });
  if (host_) connect(&host_->Events(), &TDocumentEvents::DocumentChanged, this, &TSampleEditForm::DocumentRefresh);
  ShowSampleData(nullptr);
}

// Reacts to changes made elsewhere, such as an undo in the main window. Changes announced by
// NotifyChanged are skipped through selfChange_, because the handler that made them refreshes the
// display itself.
void TSampleEditForm::DocumentRefresh() {
  if (selfChange_ || !work_.SampleData) return;
  TSf2Riff* doc = host_->ActiveDocument();
  if (doc != work_.Doc || doc->IndexOfSample(work_.SampleData) < 0) {
    // The sample left (or another document is active): nothing to offer.
    work_.HeaderPending = work_.WavePending = false;
    // With the pending flags cleared above, the CheckSaveState inside this call asks no question
    // and commits nothing to a sample that has gone.
    ShowSampleData(nullptr);
    return;
  }
  // Reloading would throw away edits that are not committed yet, so the working copy stays as it
  // is.
  if (work_.HeaderPending || work_.WavePending) return;
  // Shown again from the record (undo may have changed it); the view stays.
  const int64_t vs = view_->ViewStart, ve = view_->ViewStop;
  const int zoom = view_->ZoomLevel;
  RSampleData* sd = work_.SampleData;
  if (LoadSampleWork(*doc, sd, work_) != TLoadResult::Ok) {
    ShowSampleData(nullptr);
    return;
  }
  RebuildPyramid();
  FillGrid();
  FillUsedBy();
  CalcFFT();
  SetScrollRange();
  // The old zoom and window are put back after the reload and cut to the new scroll range, since
  // the sample may have become shorter.
  view_->ZoomLevel = zoom;
  view_->ViewStart = std::min<int64_t>(vs, ScrollBar1->maximum());
  view_->ViewStop = std::min<int64_t>(ve, ScrollBar1->maximum());
  UpdateButtons();
  view_->update();
}

// Stops the output while the widgets still exist: QWidget deletes its children after this body has
// run.
TSampleEditForm::~TSampleEditForm() { btnStopPlayClick(); }

// Builds the page of the grid, loop tools, key boxes and commit buttons with their handlers. Two
// kinds of edit live here: most handlers change work_ and leave the commit to the update buttons,
// while the two key boxes and the link actions report a document change at once.
void TSampleEditForm::BuildParamsPage(QWidget* page) {
  auto* l = new QVBoxLayout(page);
  sgSampleData = new QTableWidget(7, 2, page);
  sgSampleData->setObjectName("sgSampleData");
  sgSampleData->horizontalHeader()->hide();
  sgSampleData->verticalHeader()->hide();
  sgSampleData->horizontalHeader()->setStretchLastSection(true);
  sgSampleData->setMinimumHeight(7 * 24);
  for (int r = 0; r < 7; ++r) {
    auto* it = new QTableWidgetItem(kGridLabels[r]);
    it->setFlags(Qt::ItemIsEnabled);
    sgSampleData->setItem(r, 0, it);
    sgSampleData->setItem(r, 1, new QTableWidgetItem);
    sgSampleData->setRowHeight(r, 22);
  }
  l->addWidget(sgSampleData);
  // A typed cell goes to the setter for its row. The result does not matter, because LoopRefresh
  // writes the cell again from work_: an accepted value appears in its normal form and a refused
  // one gives way to the old. Writes by FillGrid are kept out by inGridEdit_.
  connect(sgSampleData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (inGridEdit_ || it->column() != 1 || !CanEdit()) return;
    const std::string text = it->text().toStdString();
    bool ok = false;
    if (it->row() == 1) ok = SetTypedLoop(work_, text);
    if (it->row() == 3) ok = SetTypedRootKey(work_, text);
    if (it->row() == 4) ok = SetTypedCorrection(work_, text);
    (void)ok;  // a refused value shows the old one again
    LoopRefresh();
  });

  auto* loop = new QGridLayout;
  btnLoopStartDown = Button("btnLoopStartDown", "Start -", page);
  btnLoopStartUp = Button("btnLoopStartUp", "Start +", page);
  btnLoopEndDown = Button("btnLoopEndDown", "End -", page);
  btnLoopEndUp = Button("btnLoopEndUp", "End +", page);
  btnRemoveLoop = Button("btnRemoveLoop", "Remove loop", page);
  loop->addWidget(btnLoopStartDown, 0, 0);
  loop->addWidget(btnLoopStartUp, 0, 1);
  loop->addWidget(btnLoopEndDown, 1, 0);
  loop->addWidget(btnLoopEndUp, 1, 1);
  loop->addWidget(btnRemoveLoop, 0, 2);
  l->addLayout(loop);
  // Connects a button to a plain function on the working copy, so the five loop buttons share the
  // same check and the same refresh.
  auto spin = [this](QPushButton* b, void (*op)(TSampleWork&)) {
    connect(b, &QPushButton::clicked, this, [this, op] {
      if (!CanEdit()) return;
      op(work_);
      LoopRefresh();
    });
  };
  spin(btnLoopStartDown, LoopStartDown);
  spin(btnLoopStartUp, LoopStartUp);
  spin(btnLoopEndDown, LoopEndDown);
  spin(btnLoopEndUp, LoopEndUp);
  spin(btnRemoveLoop, RemoveLoop);

  auto* smooth = new QHBoxLayout;
  smooth->addWidget(new QLabel("Smooth loop", page));
  tbSmooth = new QSlider(Qt::Horizontal, page);
  tbSmooth->setObjectName("tbSmooth");
  tbSmooth->setRange(5, 1000);
  smooth->addWidget(tbSmooth);
  l->addLayout(smooth);
  connect(tbSmooth, &QSlider::valueChanged, this, &TSampleEditForm::btnSmoothLoop);

  auto* tools = new QGridLayout;
  btnTrimToLoop = Button("btnTrimToLoop", "Trim to loop", page);
  cbTrimLink = Check("cbTrimLink", "Trim linked stereo sample also", page);
  btnAddSilence = Button("btnAddSilence", "Add silence", page);
  btnDeleteSilence = Button("btnDeleteSilence", "Delete silence", page);
  cbSilenceLink = Check("cbSilenceLink", "To linked stereo sample also", page);
  tools->addWidget(btnTrimToLoop, 0, 0);
  tools->addWidget(cbTrimLink, 0, 1);
  tools->addWidget(btnAddSilence, 1, 0);
  tools->addWidget(btnDeleteSilence, 1, 1);
  tools->addWidget(cbSilenceLink, 2, 0, 1, 2);
  l->addLayout(tools);
  connect(btnTrimToLoop, &QPushButton::clicked, this, &TSampleEditForm::btnTrimToLoopClick);
  connect(btnAddSilence, &QPushButton::clicked, this, [this] {
    QDialog dlg(this);
    dlg.setObjectName("TAddSilenceDlg");
    dlg.setWindowTitle("Add silence");
    auto* f = new QFormLayout(&dlg);
    // The entries of both combo boxes have to keep the order of TSilenceWhere and TSilenceLoop,
    // because the chosen index is cast straight to the enum.
    auto* where = new QComboBox(&dlg);
    where->addItems({"At the beginning", "At the end", "In the loop region (clear it)"});
    auto* len = new QSpinBox(&dlg);
    len->setRange(0, 10000000);
    auto* lp = new QComboBox(&dlg);
    lp->addItems({"Do not move", "Move to new silent region", "Move towards end"});
    f->addRow("Where", where);
    f->addRow("Length (samples)", len);
    f->addRow("Loop points", lp);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    f->addRow(bb);
    connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (!host_ || host_->Prompts().ExecDialog(dlg) != QDialog::Accepted) return;
    AddSilenceWith(static_cast<TSilenceWhere>(where->currentIndex()), len->value(),
                   static_cast<TSilenceLoop>(lp->currentIndex()));
  });
  connect(btnDeleteSilence, &QPushButton::clicked, this, [this] {
    if (!CanEdit()) return;
    QDialog dlg(this);
    dlg.setObjectName("TfDeleteSilence");
    dlg.setWindowTitle("Delete silence from beginning");
    auto* f = new QFormLayout(&dlg);
    auto* thr = new QSpinBox(&dlg);
    thr->setRange(0, 32767);
    auto* num = new QSpinBox(&dlg);
    const RSampleData* sd = work_.SampleData;
    // The count ends at the committed loop start, so a loop is not cut into; a sample whose loop
    // starts at 0 allows its whole length. The cap keeps the unsigned value within the int range
    // of the spin box.
    num->setRange(0, static_cast<int>(std::min<uint32_t>(sd->Startloop > 0 ? sd->Startloop : sd->NumSamples, 2147483647u)));
    auto* info = new QLabel(&dlg);
    f->addRow("Threshold (+/-)", thr);
    f->addRow("Number of samples", num);
    f->addRow(info);
    connect(num, &QSpinBox::valueChanged, &dlg, [info](int n) { info->setText(QString("%1 samples will be deleted.").arg(n)); });
    // The threshold proposes a count through SilenceToDelete. The user may still change that
    // count, and the value in num is what gets deleted.
    connect(thr, &QSpinBox::valueChanged, &dlg, [this, num, info](int t) {
      num->setValue(static_cast<int>(SilenceToDelete(work_, t)));
      if (work_.LinkPoints()) info->setText(info->text() + "\nNOTE: Also the linked sample will be shortened!");
    });
    info->setText("0 samples will be deleted.");
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Cancel, &dlg);
    f->addRow(bb);
    // Apply does not emit accepted() in a QDialogButtonBox, so the button itself has to close the
    // dialog with a positive result.
    connect(bb->button(QDialogButtonBox::Apply), &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (!host_ || host_->Prompts().ExecDialog(dlg) != QDialog::Accepted) return;
    DeleteSilenceWith(num->value());
  });

  auto* keys = new QFormLayout;
  seRootKey = new QSpinBox(page);
  seRootKey->setObjectName("seRootKey");
  seRootKey->setRange(0, 127);
  seCorrection = new QSpinBox(page);
  seCorrection->setObjectName("seCorrection");
  seCorrection->setRange(-128, 127);
  seCorrection->setToolTip("Chanege fine tune");
  keys->addRow("Root key", seRootKey);
  keys->addRow("Correction", seCorrection);
  l->addLayout(keys);
  // Takes effect at once with its own undo step, unlike a root key typed into the grid. The first
  // test ends the handler when the value was set by FillGrid or equals the present one. seNewRoot
  // follows, so that the pitch page does not offer the old key as a change.
  connect(seRootKey, &QSpinBox::valueChanged, this, [this](int k) {
    if (inGridEdit_ || !CanEdit() || k == work_.SampleDataX.OriginalKey) return;
    if (SetRootKeyNow(work_, k, [this](TUndoActions kind) { return Undo(kind); })) {
      seNewRoot->setValue(k);
      FillGrid();
      NotifyChanged();
    }
  });
  // The correction works like the root key above: an undo step through the callback, then the
  // grid, then the notice to the document's other views.
  connect(seCorrection, &QSpinBox::valueChanged, this, [this](int c) {
    if (inGridEdit_ || !CanEdit() || c == work_.SampleDataX.Correction) return;
    if (SetCorrectionNow(work_, c, [this](TUndoActions kind) { return Undo(kind); })) {
      FillGrid();
      NotifyChanged();
    }
  });

  l->addWidget(new QLabel("Calculated root & correction:", page));
  stFFTData = new QLabel(page);
  stFFTData->setObjectName("stFFTData");
  l->addWidget(stFFTData);
  btnSetFFTData = Button("btnSetFFTData", "Set root and correction to calculated  values", page);
  l->addWidget(btnSetFFTData);
  connect(btnSetFFTData, &QPushButton::clicked, this, [this] {
    // A frequency of 0 is a failed detection and a negative one means that none ran; in both cases
    // the key and correction hold nothing to take over.
    if (spectrum_.FFTFreq <= 0 || !CanEdit()) return;
    SetDetected(work_, spectrum_.FFTRootKey, spectrum_.FFTCorr);
    LoopRefresh();
  });

  auto* commit = new QGridLayout;
  btnUpdateSF2 = Button("btnUpdateSF2", "Update SoundFont with changes", page);
  btnUpdateSF2->setToolTip("Changes are relayed to the SoundFont but NOT  YET saved in the file!");
  cbUpdateLinkLoop = Check("cbUpdateLinkLoop", "Update link also with new loop values", page);
  btnUpdateWave = Button("btnUpdateWave", "Update Sample wave data with changes", page);
  btnUndo = Button("btnUndo", "Undo (before SoundFont update only!)", page);
  btnExportWav = Button("btnExportWav", "Export WAV file", page);
  btnExportWav->setToolTip("Export the sample as an audio file");
  cbSaveStereo = Check("cbSaveStereo", "Save  stereo pair", page);
  btnFindLink = Button("btnFindLink", "Find", page);
  btnFindLink->setToolTip("Find missing link");
  btnChangeLink = Button("btnChangeLink", "Remove or change link", page);
  commit->addWidget(btnUpdateSF2, 0, 0, 1, 2);
  commit->addWidget(cbUpdateLinkLoop, 1, 0, 1, 2);
  commit->addWidget(btnUpdateWave, 2, 0, 1, 2);
  commit->addWidget(btnUndo, 3, 0, 1, 2);
  commit->addWidget(btnExportWav, 4, 0);
  commit->addWidget(cbSaveStereo, 4, 1);
  commit->addWidget(btnFindLink, 5, 0);
  commit->addWidget(btnChangeLink, 5, 1);
  l->addLayout(commit);
  l->addStretch(1);
  connect(btnUpdateSF2, &QPushButton::clicked, this, &TSampleEditForm::btnUpdateSF2Click);
  connect(btnUpdateWave, &QPushButton::clicked, this, &TSampleEditForm::btnUpdateWaveClick);
  connect(btnUndo, &QPushButton::clicked, this, &TSampleEditForm::btnUndoClick);
  connect(btnExportWav, &QPushButton::clicked, this, &TSampleEditForm::ExportWav);
  connect(btnFindLink, &QPushButton::clicked, this, [this] { RunLinkCheck(false); });
  cbAlwaysCheckLink = Check("cbAlwaysCheckLink", "Always check stereo link", page);
  cbAlwaysCheckLink->setChecked(ConfigStore().ReadBool("Options", "Do LR Check", true));
  stLinkStatus = new QLabel(cbAlwaysCheckLink->isChecked() ? "" : "Unknown", page);
  stLinkStatus->setObjectName("stLinkStatus");
  commit->addWidget(cbAlwaysCheckLink, 6, 0);
  commit->addWidget(stLinkStatus, 6, 1);
  // The automatic check waits a second. Since start() begins the wait anew, stepping quickly
  // through samples checks just the one that stays selected.
  linkTimer_ = new QTimer(this);
  linkTimer_->setSingleShot(true);
  linkTimer_->setInterval(1000);
  connect(linkTimer_, &QTimer::timeout, this, [this] { RunLinkCheck(true); });
  // clicked reports user actions and not setChecked. Switching on checks at once and with
  // messages; switching off also cancels a check that is still waiting.
  connect(cbAlwaysCheckLink, &QCheckBox::clicked, this, [this](bool on) {
    ConfigStore().WriteBool("Options", "Do LR Check", on);
    stLinkStatus->setText(on ? "Wait..." : "Unknown");
    if (on) RunLinkCheck(false);
    else linkTimer_->stop();
  });
  connect(btnChangeLink, &QPushButton::clicked, this, [this] {
    if (!CanEdit() || !host_) {
      UserIO().Error("Cannot perform action.");
      return;
    }
    TAssignAudioForm dlg(this);
    dlg.Fill(work_.Doc, work_.SampleDataLink ? work_.SampleDataLink : work_.SampleData);
    dlg.Label()->setText("Select audio sample to link to");
    dlg.RemoveLinkButton()->setVisible(true);
    dlg.ShowFindLink();
    // The remove button closes the dialog with the same result as OK, so this flag tells the two
    // apart. It is captured by reference and has to outlive ExecDialog.
    bool remove = false;
    connect(dlg.RemoveLinkButton(), &QPushButton::clicked, &dlg, [&] {
      remove = true;
      dlg.accept();
    });
    if (host_->Prompts().ExecDialog(dlg) != QDialog::Accepted) return;
    if (remove)
      ChangeLink(work_, nullptr);
    else if (dlg.ChoseAnother())
      ChangeLink(work_, dlg.Chosen());
    else
      return;
    FillGrid();
    UpdateButtons();
    NotifyChanged();
  });
}

// Builds the page for resampling to another root key. Its boxes hold a target and not an edit:
// nothing happens to work_ until "Apply change" is clicked.
void TSampleEditForm::BuildPitchPage(QWidget* page) {
  auto* f = new QFormLayout(page);
  seNewRoot = new QSpinBox(page);
  seNewRoot->setObjectName("seNewRoot");
  seNewRoot->setRange(0, 127);
  sePitchCorr = new QSpinBox(page);
  sePitchCorr->setObjectName("sePitchCorr");
  sePitchCorr->setRange(-100, 100);
  cbPitchLink = Check("cbPitchLink", "Apply pitch change to the linked stereo sample also", page);
  btnApplyPitch = Button("btnApplyPitch", "Apply change", page);
  f->addRow("New root", seNewRoot);
  f->addRow("Correction", sePitchCorr);
  f->addRow(cbPitchLink);
  f->addRow(btnApplyPitch);
  // The button is offered while the target differs from the present key or a correction is set.
  // ShowSampleData fills the boxes with signals blocked and disables the button itself.
  auto enable = [this] {
    btnApplyPitch->setEnabled(CanEdit() &&
                              (seNewRoot->value() != work_.SampleDataX.OriginalKey || sePitchCorr->value() != 0));
  };
  connect(seNewRoot, &QSpinBox::valueChanged, this, enable);
  connect(sePitchCorr, &QSpinBox::valueChanged, this, enable);
  connect(btnApplyPitch, &QPushButton::clicked, this, &TSampleEditForm::btnApplyPitchClick);
}

// Builds the band sliders, the presets and the normalize choice. Slider values are negated gains:
// with the inverted appearance the top is -15, which stands for +15 dB. Code that reads or sets a
// slider has to flip the sign, as the gains lambda and SetEQGains do.
void TSampleEditForm::BuildEQPage(QWidget* page) {
  auto* l = new QVBoxLayout(page);
  auto* box = new QGroupBox("Equalizer", page);
  auto* g = new QGridLayout(box);
  for (int b = 0; b < kEQBands; ++b) {
    auto* s = new QSlider(Qt::Vertical, box);
    s->setObjectName(kBandNames[b]);
    s->setRange(-15, 15);
    s->setPageStep(5);
    s->setInvertedAppearance(true);  // the top is +15 dB
    s->setInvertedControls(true);
    s->setToolTip("0");
    s->setMinimumHeight(120);
    Trackbars[static_cast<size_t>(b)] = s;
    g->addWidget(s, 0, b, Qt::AlignHCenter);
    g->addWidget(new QLabel(kBandTexts[b], box), 1, b, Qt::AlignHCenter);
    // During a drag just the tool tip follows. The filter runs over the whole sample, so it waits
    // for sliderReleased; steps by key or wheel apply directly.
    connect(s, &QSlider::valueChanged, this, [this, s](int v) {
      s->setToolTip(QString::number(-v));
      if (!s->isSliderDown()) ApplyEqualizer();
    });
    connect(s, &QSlider::sliderReleased, this, &TSampleEditForm::ApplyEqualizer);
  }
  l->addWidget(box);
  cbEQPresets = new QComboBox(page);
  cbEQPresets->setObjectName("cbEQPresets");
  l->addWidget(cbEQPresets);
  auto* row = new QHBoxLayout;
  btnEQSave = Button("btnEQSave", "Save", page);
  btnEQAddNew = Button("btnEQAddNew", "Add new", page);
  btnEQRemove = Button("btnEQRemove", "Remove", page);
  btnEQFlat = Button("btnEQFlat", "Flat", page);
  for (QPushButton* b : {btnEQSave, btnEQAddNew, btnEQRemove, btnEQFlat}) row->addWidget(b);
  l->addLayout(row);
  auto* norm = new QGroupBox("Normalize", page);
  auto* nl = new QVBoxLayout(norm);
  rgNormalize = new QButtonGroup(this);
  const char* texts[] = {"None", "Mean value (with clipping)", "Maximum value (no clipping)"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(texts[i], norm);
    r->setObjectName(QString("rbNormalize%1").arg(i));
    rgNormalize->addButton(r, i);
    nl->addWidget(r);
  }
  rgNormalize->button(0)->setChecked(true);
  // idClicked is sent for user clicks, so presetting the first button above filters nothing.
  connect(rgNormalize, &QButtonGroup::idClicked, this, [this](int) { ApplyEqualizer(); });
  l->addWidget(norm);
  cbEQLink = Check("cbEQLink", "Apply equalizer to the stereo linked sample also", page);
  l->addWidget(cbEQLink);
  l->addStretch(1);
  LoadEQPresets();

  auto gains = [this] {
    std::array<int, kEQBands> gs{};
    for (int b = 0; b < kEQBands; ++b) gs[static_cast<size_t>(b)] = -Trackbars[static_cast<size_t>(b)]->value();
    return gs;
  };
  // Runs when the user picks a preset, and also from the Remove button, which emits the signal by
  // hand. Entry 0 is the built-in flat setting and has no stored text.
  connect(cbEQPresets, &QComboBox::activated, this, [this](int i) {
    if (i <= 0) {
      SetEQGains({});
    } else {
      std::array<int, kEQBands> gs{};
      for (int b = 0; b < kEQBands; ++b) gs[static_cast<size_t>(b)] = -Trackbars[static_cast<size_t>(b)]->value();
      const std::string v = ConfigStore().ReadString("Equalizer", cbEQPresets->itemText(i).toStdString(), "");
      // The result is the number of bands that were read. With 0 the sliders stay; with 3 the
      // first three sliders move, their signals are blocked and the wave is not filtered; a full
      // set goes through SetEQGains.
      const int n = ParseEQPreset(v, gs);
      if (n == 0) return;
      if (n < kEQBands) {
        // Loading stops at the bad item without applying.
        for (int b = 0; b < n; ++b) {
          QSignalBlocker block(Trackbars[static_cast<size_t>(b)]);
          Trackbars[static_cast<size_t>(b)]->setValue(-gs[static_cast<size_t>(b)]);
        }
        return;
      }
      SetEQGains(gs);
    }
    btnEQRemove->setEnabled(i > 0);
  });
  connect(btnEQFlat, &QPushButton::clicked, this, [this] {
    SetEQGains({});
    cbEQPresets->setCurrentIndex(0);
    btnEQRemove->setEnabled(false);
  });
  // Asks for a name until it gets a new one or the user cancels. The proposed "?" and an empty
  // name are asked for again, and names that differ just in case count as equal. Saving stores the
  // present sliders, so the wave needs no new filtering.
  auto addNew = [this, gains] {
    if (!host_) return;
    for (;;) {
      std::string name = "?";
      if (!host_->Prompts().AskText("Equalizer", "Name for new configuration", name)) return;
      if (name == "?" || name.empty()) continue;
      bool exists = false;
      for (int i = 0; i < cbEQPresets->count(); ++i)
        exists |= cbEQPresets->itemText(i).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0;
      if (exists) {
        if (UserIO().Ask("Name already exists", btnOk | btnCancel) == TAnswer::Cancel) return;
        continue;
      }
      ConfigStore().WriteString("Equalizer", name, FormatEQPreset(gains()));
      cbEQPresets->addItem(QString::fromStdString(name));
      cbEQPresets->setCurrentIndex(cbEQPresets->count() - 1);
      btnEQSave->setEnabled(false);
      btnEQRemove->setEnabled(true);
      return;
    }
  };
  connect(btnEQAddNew, &QPushButton::clicked, this, addNew);
  connect(btnEQSave, &QPushButton::clicked, this, [this, gains, addNew] {
    // "Flat" is not a stored preset and cannot be overwritten, so saving from there asks for a new
    // name.
    if (cbEQPresets->currentIndex() <= 0) return addNew();
    ConfigStore().WriteString("Equalizer", cbEQPresets->currentText().toStdString(), FormatEQPreset(gains()));
    btnEQSave->setEnabled(false);
  });
  connect(btnEQRemove, &QPushButton::clicked, this, [this] {
    const int i = cbEQPresets->currentIndex();
    if (i <= 0) {
      btnEQRemove->setEnabled(false);
      return;
    }
    ConfigStore().DeleteKey("Equalizer", cbEQPresets->itemText(i).toStdString());
    cbEQPresets->removeItem(i);
    // The entry that moves into the gap is chosen next, or the last one. With Flat, A and B,
    // removing A selects B; removing the only preset falls back to Flat at 0.
    const int next = std::min(i, cbEQPresets->count() - 1);
    cbEQPresets->setCurrentIndex(next);
    // setCurrentIndex does not send activated, so it is emitted here to load the sliders of the
    // new entry.
    emit cbEQPresets->activated(next);
  });
}

// Fills the box from the keys of the "Equalizer" section. Flat has to stay at index 0, because the
// handlers treat an index of 0 or less as "no stored preset".
void TSampleEditForm::LoadEQPresets() {
  cbEQPresets->clear();
  cbEQPresets->addItem("Flat");
  for (const std::string& k : ConfigStore().ReadSection("Equalizer")) cbEQPresets->addItem(QString::fromStdString(k));
  cbEQPresets->setCurrentIndex(0);
  btnEQRemove->setEnabled(false);
}

// The gate in front of the edits: the sample must belong to the document that is active now, must
// not lie in ROM and must have frames. ShowSampleData sets NumSamples to 0 for a ROM sample, which
// also disables playing.
bool TSampleEditForm::CanEdit() const {
  return host_ && host_->ActiveDocument() && work_.SampleData && work_.Doc == host_->ActiveDocument() &&
         !IsRomType(work_.SampleData->SampleType) && work_.SampleDataX.NumSamples > 0;
}

// Passed as a callback to the functions that write into the document, so that they can record the
// state themselves with the kind that fits. Without a host it returns false.
bool TSampleEditForm::Undo(TUndoActions kind) {
  if (!host_) return false;
  // A single-sample state is of the window's selected sample; changes offered
  // on the way out (another sample or no sample selected by now) are kept
  // with every sample's state instead.
  if (kind == UndoEditSample && host_->CurrentSelection().CurrentSample != work_.SampleData) kind = UndoEditSamples;
  return host_->RecordUndo(kind);
}

// The flag covers the call because the signal is delivered directly: DocumentRefresh runs inside
// DocumentChanged and returns at once. A queued delivery would arrive after the flag is cleared.
void TSampleEditForm::NotifyChanged() {
  if (!host_) return;
  selfChange_ = true;
  host_->DocumentChanged();
  selfChange_ = false;
}

// Switches to another sample, or to none with null. CheckSaveState has to run first, while work_
// still holds the old sample, and the player is stopped before its data is exchanged. The same
// call serves to reload the present sample after an undo or a pitch change; those callers clear
// the pending flags beforehand.
void TSampleEditForm::ShowSampleData(RSampleData* sd) {
  CheckSaveState();
  btnStopPlayClick();
  TSf2Riff* doc = host_ ? host_->ActiveDocument() : nullptr;
  spectrum_ = TSpectrum{};
  stFFTData->clear();
  btnSetFFTData->setEnabled(false);
  // The toggle runs btnShowFFTClick, which brings the view back to the waveform.
  if (btnShowFFT->isChecked()) btnShowFFT->setChecked(false);
  {
    // work_ still holds the old sample here. Without the blockers, setting the sliders to 0 would
    // run ApplyEqualizer on it and leave a wave edit pending.
    QSignalBlocker block(cbEQPresets);
    for (QSlider* s : Trackbars) {
      QSignalBlocker b2(s);
      s->setValue(0);
      s->setToolTip("0");
    }
    cbEQPresets->setCurrentIndex(0);
  }
  if (!doc || !sd) {
    work_ = TSampleWork{};
    stCaption->clear();
    lbUsedBy->clear();
    RebuildPyramid();
    FillGrid();
    UpdateButtons();
    return;
  }
  const TLoadResult r = LoadSampleWork(*doc, sd, work_);
  stCaption->setText(Doc(sd->SName));
  FillUsedBy();
  // With invalid data the working copy is emptied, and the rest of the method then shows the empty
  // state. For a ROM sample the header stays visible with 0 frames, and the message comes once in
  // the life of this form.
  if (r == TLoadResult::NoData) {
    UserIO().Error("Invalid audio data for sample! " + sd->SName);
    work_ = TSampleWork{};
  } else if (r == TLoadResult::Rom) {
    work_.SampleDataX = HeaderOf(*sd);
    work_.SampleDataX.NumSamples = 0;
    if (!romShown_) {
      romShown_ = true;
      UserIO().Error("You cannot edit a sample placed in ROM!");
    }
  }
  cbLooped->setEnabled(work_.LoopStart < work_.LoopEnd);
  btnLoopOverlay->setEnabled(work_.LoopStart < work_.LoopEnd);
  const bool stereo = work_.HasLink();
  cbPlayStereo->setEnabled(stereo);
  // The options for the partner start checked for a stereo pair. Without a partner they are
  // unchecked as well as disabled, so code that reads just the check mark gets the right answer
  // too.
  for (QCheckBox* c : {cbPitchLink, cbEQLink, cbSilenceLink, cbSaveStereo, cbTrimLink, cbUpdateLinkLoop}) {
    c->setEnabled(stereo);
    c->setChecked(stereo);
  }
  {
    QSignalBlocker b1(seNewRoot), b2(sePitchCorr);
    seNewRoot->setValue(work_.SampleDataX.OriginalKey);
    // The sample's own correction: a pitch change takes it into the data.
    sePitchCorr->setValue(work_.SampleDataX.Correction);
  }
  btnApplyPitch->setEnabled(false);
  // Comes after the load, because the split's values are computed from the fresh header copy, and
  // its page may exchange the working loop at once.
  ShowSplitData();
  if (cbAlwaysCheckLink->isChecked() && CanEdit()) linkTimer_->start();
  YScrollBar->setValue(99);
  RebuildPyramid();
  FillGrid();
  CalcFFT();
  // After CalcFFT and the load, since the scroll range depends on the new length.
  ViewWhole();
  UpdateButtons();
  if (cbAutoPlay->isChecked() && isVisible()) btnPlayWaveClick();
}

// Runs the stereo link check and reports it in the status label, and with quiet off also in a
// message. A quiet check skips mono samples.
void TSampleEditForm::RunLinkCheck(bool quiet) {
  if (!CanEdit() || (quiet && work_.SampleData->SampleType == stMono)) return;
  const int r = CheckLink(work_);
  // Indexed with the result plus 2: -2 is "Not found!", -1 "*Removed*", 0 "OK" and 1 "*New link*".
  // The clamp keeps other results inside the array.
  const char* panel[] = {"Not found!", "*Removed*", "OK", "*New link*"};
  stLinkStatus->setText(panel[std::clamp(r, -2, 1) + 2]);
  if (!quiet) {
    switch (r) {
      case 1: UserIO().Information("L-R stereo pair link was replaced by a new link."); break;
      case 0: UserIO().Information("L-R stereo pair link was OK"); break;
      case -1: UserIO().Information("Bad stereo link! Removed."); break;
      default: UserIO().Information("Could not find the linked sample!"); break;
    }
  }
  FillGrid();
  UpdateButtons();
  if (r != 0) NotifyChanged();
}

// Just remembers the split. It becomes visible with the next ShowSplitData, which ShowSampleData
// runs, so it has to be set before the sample is shown.
void TSampleEditForm::SetSplit(RInstData* inst, int splitNr) {
  splitInst_ = inst;
  splitNr_ = splitNr;
}

// Fills the split's table and the view's offsets. The remembered split may be out of date, so its
// instrument is looked up in the document before it is read, the number has to lie between 1 and
// numSplits() - 1, and the split has to use the sample on show.
void TSampleEditForm::ShowSplitData() {
  splitShown_ = false;
  split_ = TSplitInfo{};
  for (int r = 0; r < 7; ++r) sgSampleDataCorr->item(r, 1)->setText("");
  TSf2Riff* doc = work_.Doc;
  if (doc && work_.SampleData && splitInst_ && doc->IndexOfInst(splitInst_) >= 0 && splitNr_ >= 1 &&
      splitNr_ < splitInst_->numSplits() && !IsRomType(work_.SampleData->SampleType)) {
    const RInstGenList& z = splitInst_->SplitIGENs[static_cast<size_t>(splitNr_)];
    if (z.Sample == work_.SampleData) {
      splitShown_ = true;
      split_ = SplitInfoOf(work_.SampleDataX, z);
      const auto rows = SplitRows(split_, host_ && host_->MiddleCIsC3());
      for (int r = 0; r < 7; ++r) sgSampleDataCorr->item(r, 1)->setText(QString::fromStdString(rows[static_cast<size_t>(r)]));
    }
  }
  // Set in every case: without a matching split the empty TSplitInfo takes away the markers of the
  // one before.
  view_->StartOffset = split_.StartOffset;
  view_->StopOffset = split_.StopOffset;
  view_->SplitRootKey = split_.RootKey.value_or(0);
  view_->SplitCoarse = split_.CoarseTune.value_or(0);
  view_->SplitFine = split_.FineTune.value_or(0);
  // work_ was just loaded and holds the sample's own loop, so there is nothing to bring back.
  // PageChanged then decides anew from the current page.
  splitLoopActive_ = false;
  PageChanged();
}

// Exchanges the working loop when the split's page is entered or left. With a sample loop of 100
// to 200 and a split loop of 150 to 180, entering saves 100 and 200 and puts 150 and 180 in their
// place; leaving restores them. splitLoopActive_ says which of the two work_ holds, so code that
// commits the loop has to look at it.
void TSampleEditForm::PageChanged() {
  // On the split's page its loop is shown and the loop is not edited.
  const bool onSplit = tabs->currentWidget() == sgSampleDataCorr->parentWidget() && splitShown_ &&
                       split_.HasLoopOffsets;
  if (onSplit && !splitLoopActive_) {
    savedLoop_ = {work_.LoopStart, work_.LoopEnd};
    work_.LoopStart = split_.LoopStart;
    work_.LoopEnd = split_.LoopEnd;
    splitLoopActive_ = true;
  } else if (!onSplit && splitLoopActive_) {
    // The sample's own working loop, pending edits included, comes back.
    work_.LoopStart = savedLoop_.first;
    work_.LoopEnd = savedLoop_.second;
    splitLoopActive_ = false;
  }
  // The mouse moves loop points, so it is off while the split's loop is shown or the x axis counts
  // bins.
  view_->MouseEnabled = !splitLoopActive_ && !view_->ShowSpectrum;
  UpdateButtons();
  view_->update();
}

// Analyses the committed wave and not the working copy, so pending edits of the wave do not change
// the detected pitch. Without a spectrum the display button stays disabled. A spectrum without a
// detected pitch can still be looked at, but offers no values to take over.
void TSampleEditForm::CalcFFT() {
  spectrum_ = TSpectrum{};
  const RSampleData* sd = work_.SampleData;
  btnShowFFT->setEnabled(false);
  if (!sd || !sd->Wave || work_.SampleDataX.NumSamples == 0) return;
  // The analysed length is a local: a pending trim in the header copy stays.
  const size_t n = std::min<size_t>(sd->NumSamples, sd->Wave->size());
  // Qualified, because this method has the same name and hides the free function.
  spectrum_ = zanit::CalcFFT(sd->Wave->data(), n, sd->SampleRate, IsRomType(sd->SampleType));
  if (spectrum_.FSize == 0) return;
  const bool c3 = host_ && host_->MiddleCIsC3();
  stFFTData->setText(QString::fromStdString(FFTText(spectrum_, c3)));
  btnSetFFTData->setEnabled(spectrum_.FFTFreq > 0);
  btnShowFFT->setEnabled(true);
}

// Lists the instruments that play the sample and marks the one selected in the main window. The
// position stored with the item is what the double-click handler looks up again.
void TSampleEditForm::FillUsedBy() {
  lbUsedBy->clear();
  if (!work_.Doc || !work_.SampleData) return;
  std::vector<RInstData*> users;
  InstrumentsUsingSample(work_.Doc, work_.SampleData, users);
  for (RInstData* i : users) {
    auto* it = new QListWidgetItem(QString::asprintf("%.3d: ", i->IIndx) + Doc(i->IName), lbUsedBy);
    it->setData(Qt::UserRole, work_.Doc->IndexOfInst(i));
    if (host_ && host_->CurrentSelection().CurrentInstrument == i) lbUsedBy->setCurrentItem(it);
  }
}

// Gives the view new block extremes, so it has to follow a change of the wave data. The working
// copy is duplicated, because the pyramid keeps its buffer while the equalizer and other edits
// replace WaveCopy. The committed wave is shared without a copy. ROM samples and empty ones get an
// empty pyramid.
void TSampleEditForm::RebuildPyramid() {
  const TWaveData* p = work_.Points();
  if (!p || IsRomType(work_.SampleData ? work_.SampleData->SampleType : 0)) {
    view_->SetPyramid(TWavePyramid());
  } else if (work_.WaveCopy) {
    view_->SetPyramid(TWavePyramid(std::make_shared<const TWaveData>(*work_.WaveCopy)));
  } else {
    view_->SetPyramid(TWavePyramid(work_.SampleData->Wave));
  }
  view_->update();
}

// Writes work_ into the grid and the two key boxes. The blocker and inGridEdit_ keep these writes
// from being taken for input, which would run the setters and call this method again. While the
// split's page shows its loop, row 1 holds that loop too, since it is read from work_.
void TSampleEditForm::FillGrid() {
  QSignalBlocker block(sgSampleData);
  inGridEdit_ = true;
  for (int r = 0; r < 7; ++r) sgSampleData->item(r, 1)->setText("");
  const RSampleDataX& x = work_.SampleDataX;
  if (work_.SampleData) {
    const bool c3 = host_ && host_->MiddleCIsC3();
    sgSampleData->item(0, 1)->setText(QString::number(x.NumSamples));
    sgSampleData->item(1, 1)->setText(QString("%1 - %2").arg(work_.LoopStart).arg(work_.LoopEnd));
    sgSampleData->item(2, 1)->setText(QString::number(x.SampleRate));
    sgSampleData->item(3, 1)->setText(QString::fromStdString(
        KeyText(x.OriginalKey, static_cast<float>(KeyHz(x.OriginalKey, x.Correction)), c3)));
    sgSampleData->item(4, 1)->setText(QString::number(x.Correction));
    if (work_.SampleDataLink) sgSampleData->item(5, 1)->setText(Doc(work_.SampleDataLink->SName));
    sgSampleData->item(6, 1)->setText(QString::fromStdString(SampleTypeText(x.SampleType)));
    QSignalBlocker b1(seRootKey), b2(seCorrection);
    seRootKey->setValue(x.OriginalKey);
    seCorrection->setValue(x.Correction);
  }
  // Only the loop, root key and correction are typed in.
  for (int r = 0; r < 7; ++r) {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if ((r == 1 || r == 3 || r == 4) && CanEdit()) f |= Qt::ItemIsEditable;
    sgSampleData->item(r, 1)->setFlags(f);
  }
  inGridEdit_ = false;
}

// The usual end of an edit to the header or the loop. A position of -1 means that there is none;
// during playback PollPlayer sets it again at its next tick.
void TSampleEditForm::LoopRefresh() {
  view_->PlayPosition = -1;
  FillGrid();
  UpdateButtons();
  view_->update();
}

// Derives the state of the buttons from work_ in one place, so it has to run after a change to the
// loop or the pending flags. "Undo" takes either flag, while the wave update also needs a working
// copy to write.
void TSampleEditForm::UpdateButtons() {
  const bool can = CanEdit();
  const bool looped = work_.LoopStart < work_.LoopEnd;
  cbLooped->setEnabled(looped);
  btnLoopOverlay->setEnabled(looped);
  btnTrimToLoop->setEnabled(can && TrimToLoopEnabled(work_));
  btnUpdateSF2->setEnabled(can && work_.HeaderPending);
  btnUndo->setEnabled(can && (work_.HeaderPending || work_.WavePending));
  btnUpdateWave->setEnabled(can && work_.WavePending && work_.WaveCopy.has_value());
  for (QWidget* w : std::initializer_list<QWidget*>{tbSmooth, btnAddSilence, btnDeleteSilence, btnExportWav,
                                                   btnFindLink, btnChangeLink, seRootKey, seCorrection})
    w->setEnabled(can);
  // While the split's loop stands in work_, these buttons would change that one instead of the
  // sample's.
  for (QWidget* w : {btnLoopStartDown, btnLoopStartUp, btnLoopEndDown, btnLoopEndUp, btnRemoveLoop})
    w->setEnabled(can && !splitLoopActive_);
  // Playing does not need CanEdit: points and a length are enough.
  btnPlayWave->setEnabled(work_.Points() != nullptr && work_.SampleDataX.NumSamples > 0);
  btnZoomOut->setEnabled(view_->ZoomLevel > 1);
}

// The bar counts frames from 0 to the last one, or bins in the spectrum. A smaller range can pull
// the bar's value along, and the blocker keeps that from moving the view.
void TSampleEditForm::SetScrollRange() {
  const int max = view_->ShowSpectrum ? spectrum_.FSize
                                      : std::max<int>(static_cast<int>(std::min<uint32_t>(work_.SampleDataX.NumSamples, 2147483647u)) - 1, 1);
  QSignalBlocker block(ScrollBar1);
  ScrollBar1->setRange(0, max);
}

// Goes back to the whole waveform at 1:1. The bar is set with its signals blocked, because its
// handler would compute a window of its own; the view gets the full range directly below.
void TSampleEditForm::ViewWhole() {
  view_->ZoomLevel = 1;
  stZoomLevel->setText("1:1");
  SetScrollRange();
  {
    QSignalBlocker block(ScrollBar1);
    ScrollBar1->setValue(0);
    ScrollBar1->setPageStep(ScrollBar1->maximum());
  }
  view_->ViewStart = 0;
  view_->ViewStop = work_.SampleDataX.NumSamples > 0 ? work_.SampleDataX.NumSamples - 1 : 0;
  view_->update();
}

// The level divides the full range: 100000 frames at level 8 show a span of 99999 / 8 = 12499,
// with single steps of 781. The left edge stays at the scroll position, except at level 1, and a
// window past the end is pushed back.
void TSampleEditForm::Zoom(int level) {
  level = std::clamp(level, 1, 1024);
  view_->ZoomLevel = level;
  stZoomLevel->setText(level == 1 ? QString("1:1") : QString("1:%1").arg(level));
  SetScrollRange();
  const int64_t max = ScrollBar1->maximum();
  const int64_t span = std::max<int64_t>(max / level, 1);
  ScrollBar1->setPageStep(static_cast<int>(span));
  ScrollBar1->setSingleStep(std::max<int>(1, static_cast<int>(span / 16)));
  view_->ViewStart = level == 1 ? 0 : ScrollBar1->value();
  view_->ViewStop = view_->ViewStart + span;
  if (view_->ViewStop > max) {
    view_->ViewStop = max;
    view_->ViewStart = std::max<int64_t>(max - span, 0);
  }
  btnZoomOut->setEnabled(level > 1);
  if (view_->ShowSpectrum)
    view_->update();
  else
    PlaceLoopOverlay();
}

// Centres the window on the loop start: a start at 5000 and a span of 2000 show 4000 to 6000. At
// the ends the window is pushed back inside. The scroll bar follows silently, as its handler would
// set the window a second time.
void TSampleEditForm::PlaceLoopOverlay() {
  if (view_->LoopOverlay && !view_->ShowSpectrum) {
    const int64_t max = ScrollBar1->maximum();
    const int64_t span = std::max<int64_t>(max / view_->ZoomLevel, 1);
    view_->ViewStart = std::max<int64_t>(work_.LoopStart - span / 2, 0);
    view_->ViewStop = view_->ViewStart + span;
    if (view_->ViewStop > max) {
      view_->ViewStop = max;
      view_->ViewStart = std::max<int64_t>(max - span, 0);
    }
    QSignalBlocker block(ScrollBar1);
    ScrollBar1->setValue(static_cast<int>(view_->ViewStart));
  }
  view_->update();
}

// Switches between waveform and spectrum. Without a spectrum the button goes back up, with its
// signals blocked so that this slot does not run again.
void TSampleEditForm::btnShowFFTClick(bool down) {
  if (spectrum_.FSize == 0 || !work_.SampleData || work_.SampleDataX.NumSamples == 0) {
    QSignalBlocker block(btnShowFFT);
    btnShowFFT->setChecked(false);
    down = false;
  }
  // Set before SetScrollRange, which reads it to choose between frames and bins. Both directions
  // start at 1:1, because a window in frames means nothing in bins.
  view_->ShowSpectrum = down;
  view_->MouseEnabled = !down && !splitLoopActive_;
  logYScale->setEnabled(down);
  if (down) {
    view_->ZoomLevel = 1;
    stZoomLevel->setText("1:1");
    view_->ViewStart = 0;
    view_->ViewStop = spectrum_.FSize;
  } else {
    view_->ZoomLevel = 1;
    stZoomLevel->setText("1:1");
    view_->ViewStart = 0;
    view_->ViewStop = work_.SampleDataX.NumSamples > 0 ? work_.SampleDataX.NumSamples - 1 : 0;
  }
  btnZoomOut->setEnabled(false);
  SetScrollRange();
  {
    QSignalBlocker block(ScrollBar1);
    ScrollBar1->setValue(0);
  }
  view_->update();
}

// Serves the slider and direct calls alike. For a direct call the slider is moved to k, blocked so
// that it does not start a second smoothing. A refusal by SmoothLoop leaves the display as it was.
void TSampleEditForm::btnSmoothLoop(int k) {
  if (!CanEdit()) return;
  if (tbSmooth->value() != k) {
    QSignalBlocker block(tbSmooth);
    tbSmooth->setValue(k);
  }
  if (!SmoothLoop(work_, k)) return;
  RebuildPyramid();
  UpdateButtons();
}

void TSampleEditForm::btnTrimToLoopClick() {
  if (!CanEdit() || !TrimToLoopEnabled(work_)) return;
  // The message has a Cancel button and nothing else: a warning ends the trim, whatever the
  // answer.
  if (const std::string warn = TrimWarning(work_); !warn.empty()) {
    UserIO().Ask(warn, btnCancel);
    return;
  }
  TrimToLoop(work_, cbTrimLink->isEnabled() && cbTrimLink->isChecked());
  // The whole shorter sample at 1:1: a zoomed view kept its level and start
  // while it showed up to the new end.
  ViewWhole();
  LoopRefresh();
}

// An error is shown, and the display is refreshed all the same, so it matches whatever state work_
// is in.
void TSampleEditForm::AddSilenceWith(TSilenceWhere where, int n, TSilenceLoop loop) {
  if (!CanEdit()) return;
  const std::string err = AddSilence(work_, where, n, loop, cbSilenceLink->isEnabled() && cbSilenceLink->isChecked());
  if (!err.empty()) UserIO().Error(err);
  RebuildPyramid();
  SetScrollRange();
  LoopRefresh();
}

// A count of 0, as the dialog gives when nothing was chosen, changes nothing. After an error the
// refresh is left out, unlike in AddSilenceWith.
void TSampleEditForm::DeleteSilenceWith(int n) {
  if (!CanEdit() || n <= 0) return;
  const std::string err = DeleteSilence(work_, n);
  if (!err.empty()) {
    UserIO().Error(err);
    return;
  }
  RebuildPyramid();
  SetScrollRange();
  LoopRefresh();
}

// Commits the header and the loop. If the split's page is open, work_ holds the split's loop, so
// the two are swapped before the commit and swapped back after it, also when the commit was
// refused. Otherwise the split's loop would be written as the sample's own.
void TSampleEditForm::btnUpdateSF2Click() {
  if (!CanEdit()) return;
  if (splitLoopActive_) {
    // The split's loop is only shown: the sample keeps its own.
    std::swap(work_.LoopStart, savedLoop_.first);
    std::swap(work_.LoopEnd, savedLoop_.second);
  }
  const bool done = CommitHeader(work_, cbUpdateLinkLoop->isChecked(), [this](TUndoActions k) { return Undo(k); });
  if (splitLoopActive_) {
    std::swap(work_.LoopStart, savedLoop_.first);
    std::swap(work_.LoopEnd, savedLoop_.second);
  }
  if (!done) return;
  // The form's own display is refreshed here, because NotifyChanged keeps DocumentRefresh from
  // doing it.
  LoopRefresh();
  NotifyChanged();
}

// Commits the working wave with an undo step. UpdateButtons follows, since the button depends on
// the pending flag; the view already shows this wave.
void TSampleEditForm::btnUpdateWaveClick() {
  if (!CanEdit()) return;
  if (!CommitWave(work_, [this](TUndoActions k) { return Undo(k); })) return;
  UpdateButtons();
  NotifyChanged();
}

void TSampleEditForm::btnUndoClick() {
  if (!work_.SampleData) return;
  // Pending edits go; the sample's data in memory is what it was.
  RSampleData* sd = work_.SampleData;
  work_.HeaderPending = work_.WavePending = false;
  // Has to come before the reload, which builds work_ afresh from what the sample then holds.
  RevertWork(work_);
  ShowSampleData(sd);
}

// Resamples the wave and writes it to the document without a pending stage, hence the question.
// Playback is stopped first, because the data it shows is about to be replaced.
void TSampleEditForm::btnApplyPitchClick() {
  if (!CanEdit()) return;
  const int root = seNewRoot->value(), corr = sePitchCorr->value();
  // A factor of exactly 1 would leave the wave as it is, so neither the question nor an undo step
  // is needed.
  if (PitchFactor(root, work_.SampleDataX.OriginalKey, corr) == 1.0f) {
    UserIO().Information("Pitch shift factor = 1 - nothing to do!");
    return;
  }
  if (!pitchYesToAll_) {
    const TAnswer a = UserIO().Ask("The new wave data will be saved in the SoundFont immediately. Continue?",
                                   btnYes | btnCancel | btnYesToAll);
    if (a == TAnswer::Cancel || a == TAnswer::No) return;
    // Remembered for the life of this form, not stored in the configuration.
    if (a == TAnswer::YesToAll) pitchYesToAll_ = true;
  }
  btnStopPlayClick();
  RSampleData* sd = work_.SampleData;
  const TPitchResult r = ApplyPitchChange(work_, root, corr, cbPitchLink->isEnabled() && cbPitchLink->isChecked(),
                                          [this](TUndoActions k) { return Undo(k); });
  if (r != TPitchResult::Done) return;
  NotifyChanged();
  // The header and wave were just written, so the flags are cleared before ShowSampleData, whose
  // CheckSaveState would ask about them.
  work_.HeaderPending = work_.WavePending = false;
  ShowSampleData(sd);
}

// Moves the sliders with their signals blocked, so the equalizer runs once for the full set and
// not once per band. The tool tips are set by hand, since the handler that does it is blocked as
// well.
void TSampleEditForm::SetEQGains(const std::array<int, kEQBands>& gains) {
  for (int b = 0; b < kEQBands; ++b) {
    QSignalBlocker block(Trackbars[static_cast<size_t>(b)]);
    Trackbars[static_cast<size_t>(b)]->setValue(-gains[static_cast<size_t>(b)]);
    Trackbars[static_cast<size_t>(b)]->setToolTip(QString::number(gains[static_cast<size_t>(b)]));
  }
  ApplyEqualizer();
}

// Filters the committed wave and not the working copy, so settings do not add up: going from +3 to
// +6 dB gives +6 and not +9. What WaveCopy held before is replaced as a whole. With flat gains the
// call still runs, which takes back an earlier setting and lets the normalize mode work alone.
void TSampleEditForm::ApplyEqualizer() {
  std::array<int, kEQBands> gains{};
  bool flat = true;
  for (int b = 0; b < kEQBands; ++b) {
    gains[static_cast<size_t>(b)] = -Trackbars[static_cast<size_t>(b)]->value();
    flat &= gains[static_cast<size_t>(b)] == 0;
  }
  // setCurrentIndex does not send activated, so this does not load a preset. It has to come before
  // the Remove button is set, which reads the index.
  if (flat) cbEQPresets->setCurrentIndex(0);
  btnEQSave->setEnabled(true);
  btnEQRemove->setEnabled(cbEQPresets->currentIndex() > 0);
  if (!CanEdit()) return;
  const TNormalize mode = static_cast<TNormalize>(std::max(rgNormalize->checkedId(), 0));
  RSampleData* sd = work_.SampleData;
  auto eq = ApplyEQ(TWaveData(sd->Wave->begin(), sd->Wave->begin() + std::min<size_t>(sd->Wave->size(), sd->NumSamples)),
                    sd->SampleRate, gains, mode);
  std::optional<std::vector<int16_t>> eq2;
  RSampleData* p = work_.SampleDataLink;
  const bool link = p && p->Wave && cbEQLink->isEnabled() && cbEQLink->isChecked();
  if (link)
    eq2 = ApplyEQ(TWaveData(p->Wave->begin(), p->Wave->begin() + std::min<size_t>(p->Wave->size(), p->NumSamples)),
                  p->SampleRate, gains, mode);
  // Both channels are computed before either is stored, so a failure leaves work_ as it was and
  // the pair does not drift apart.
  if (!eq || (link && !eq2)) {
    UserIO().Error("Equalizer exception!");
    return;
  }
  work_.WaveCopy = std::move(*eq);
  if (link) work_.WaveCopyLink = std::move(*eq2);
  work_.WavePending = true;
  RebuildPyramid();
  UpdateButtons();
}

// Proposes a name in the document's folder and writes what the user picks. The dialog changes name
// in place. An error text can also come with a written file, when the partner is too short, so it
// is shown without a look at Written.
void TSampleEditForm::ExportWav() {
  if (!CanEdit()) return;
  const bool stereo = ExportsStereo(work_, cbSaveStereo->isEnabled() && cbSaveStereo->isChecked());
  std::string name = ExportName(work_, stereo);
  const std::filesystem::path folder = std::filesystem::path(work_.Doc->FileName).parent_path();
  name = (folder / Cp1252ToUtf8(name)).string();
  if (!host_->Prompts().ChooseSaveTarget("Export", "wav|*.wav", "wav", name)) return;
  const TExportResult r = ExportSampleWav(work_, stereo, name);
  if (!r.Error.empty()) UserIO().Error(r.Error);
}

// Settles pending edits before work_ is given up. If the document is no longer the active one,
// they are dropped without a question. Callers that want no question clear the two flags
// beforehand.
void TSampleEditForm::CheckSaveState() {
  if (!work_.SampleData || !host_ || work_.Doc != host_->ActiveDocument()) {
    work_.HeaderPending = work_.WavePending = false;
    return;
  }
  // One answer covers both kinds: Yes also commits a pending wave, and ignoring drops the two
  // together. The second question below is for a wave edit that is still pending after that.
  if (work_.HeaderPending) {
    const TAnswer a = UserIO().Ask(
        "You have made changes to some audio sample parameters, but not update the SoundFont yet. Update the "
        "SoundFont now [=Yes] or ignore?",
        btnYes | btnIgnore);
    if (a == TAnswer::Yes) {
      btnUpdateSF2Click();
      if (work_.WavePending && work_.WaveCopy) btnUpdateWaveClick();
    } else {
      work_.HeaderPending = work_.WavePending = false;
    }
  }
  if (work_.WavePending && work_.WaveCopy) {
    const TAnswer a = UserIO().Ask(
        "You have made changes to the audio sample itself, but not update the SoundFont yet. Update the SoundFont "
        "now [=Yes] or ignore?",
        btnYes | btnIgnore);
    if (a == TAnswer::Yes)
      btnUpdateWaveClick();
    else
      work_.WavePending = false;
  }
}

// Drops what points into a document that is going away; null stands for whichever is shown. The
// call has to come while doc still exists, since its instruments are searched here. Pending edits
// are discarded without a question.
void TSampleEditForm::ForgetDocument(const TSf2Riff* doc) {
  // The split is only compared with the document's instruments, never read.
  if (!doc || (splitInst_ && doc->IndexOfInst(splitInst_) >= 0)) splitInst_ = nullptr, splitNr_ = -1;
  if (!work_.Doc || (doc && work_.Doc != doc)) return;
  work_.HeaderPending = work_.WavePending = false;
  ShowSampleData(nullptr);
}

// Builds a snapshot, chooses an output and starts a player. It does nothing while one is running.
// A pending wave edit is heard before it is committed, because the working copy is taken if there
// is one; the partner is heard from its committed wave.
void TSampleEditForm::btnPlayWaveClick() {
  const RSampleData* sd = work_.SampleData;
  const TWaveData* pts = work_.Points();
  if (!sd || !pts || work_.SampleDataX.NumSamples == 0 || player_) return;
  // The player gets its own copy: the editor may replace its copy meanwhile.
  TPlaySnapshot s;
  s.SampleRate = sd->SampleRate ? sd->SampleRate : 44100;
  auto own = work_.WaveCopy ? std::make_shared<const TWaveData>(*work_.WaveCopy) : sd->Wave;
  TWaveArr other;
  int64_t len2 = 0, ls2 = 0, le2 = 0;
  const RSampleData* p = work_.SampleDataLink;
  const bool stereo = p && p->Wave && cbPlayStereo->isEnabled() && cbPlayStereo->isChecked();
  if (stereo) {
    other = p->Wave;
    len2 = p->NumSamples;
    ls2 = p->Startloop;
    le2 = p->Endloop;
    // A partner without a loop of its own borrows the working loop, so that both channels go round
    // together.
    if (ls2 >= le2) ls2 = work_.LoopStart, le2 = work_.LoopEnd;
  }
  // The left channel has to be First. For a right sample the partner takes that place, and
  // ShownIsSecond makes the play position follow the channel on show.
  const bool ownFirst = !stereo || sd->SampleType == stLeft;
  const int64_t len1 = work_.SampleDataX.NumSamples;
  if (ownFirst) {
    s.First = own, s.Length1 = len1, s.LoopStart1 = work_.LoopStart, s.LoopEnd1 = work_.LoopEnd;
    s.Second = other, s.Length2 = len2, s.LoopStart2 = ls2, s.LoopEnd2 = le2;
  } else {
    s.First = other, s.Length1 = len2, s.LoopStart1 = ls2, s.LoopEnd1 = le2;
    s.Second = own, s.Length2 = len1, s.LoopStart2 = work_.LoopStart, s.LoopEnd2 = work_.LoopEnd;
    s.ShownIsSecond = true;
  }
  // Radians per frame: 440 Hz at 44100 frames a second give about 0.0627.
  s.SineStep = 2 * M_PI * KeyHz(work_.SampleDataX.OriginalKey, work_.SampleDataX.Correction) / s.SampleRate;
  auto player = std::make_unique<TPlayAudio>(std::move(s));
  // Set before Start, because a player that converts the rate already renders frames while it gets
  // ready.
  player->Gain = TPlayAudio::SliderGain(tbVolume->value());
  player->Looped = cbLooped->isEnabled() && cbLooped->isChecked();
  player->Sine = cbSine->isChecked();
  player->SineOnly = cbSineOnly->isChecked();
  std::unique_ptr<IAudioOutput> out;
  // A factory, if one is set, takes the place of the configured outputs.
  if (outputFactory_) {
    out = outputFactory_(s.SampleRate ? s.SampleRate : 44100);
  } else {
    TEngineConfig cfg;
    cfg.Output = TOutputKind::Pulse;
    if (host_) host_->Prompts().AdjustEngineConfig(cfg);
    if (cfg.Output == TOutputKind::Null) {
      out = MakeNullOutput(sd->SampleRate ? sd->SampleRate : 44100, 1024);
    } else if (cfg.Output == TOutputKind::Jack) {
      // A client of its own beside the engine's, at the server's rate (the
      // player converts to it).
      out = MakeJackOutput(cfg.JackClientName + "-sample", cfg.JackAutoConnect, cfg.JackDevice, cfg.JackChannelPair);
    } else {
      TBlockOutputConfig b;
      b.Kind = cfg.Output == TOutputKind::Alsa ? TOutputKind::Alsa : TOutputKind::Pulse;
      // The configured device belongs to one kind of output. If the kind was replaced by Pulse on
      // the line above, -1 is passed instead of a device number that means something else.
      b.Device = cfg.Output == b.Kind ? cfg.OutputDevice : -1;
      b.Rate = sd->SampleRate ? sd->SampleRate : 44100;
      b.StreamName = "Zanit sample";
      out = MakeBlockOutput(b);
      // Tells the player how many blocks wait in the device, so that Finished comes after they
      // have been heard. It has to be set before Start.
      player->QueuedBlocks = b.NumBlocks;
    }
  }
  std::string error;
  // On failure the local player goes away and player_ stays null, so the Play button remains
  // usable.
  if (!player->Start(std::move(out), error)) {
    UserIO().Error(error.empty() ? "Could not open wave out device" : error);
    return;
  }
  player_ = std::move(player);
  btnPlayWave->setVisible(false);
  btnStopPlay->setVisible(true);
  playTimer_->start();
}

// Can be called without a player, as the destructor and ShowSampleData do. The timer stops first
// and the player is destroyed after its output has ended, so no block is asked of a player that is
// gone.
void TSampleEditForm::btnStopPlayClick() {
  playTimer_->stop();
  if (player_) player_->Stop();  // returns after the output's last block
  player_.reset();
  view_->PlayPosition = -1;
  btnStopPlay->setVisible(false);
  btnPlayWave->setVisible(true);
  view_->update();
}

// Runs on the form's thread every 40 ms. The output's thread just sets the player's atomics and
// does not touch widgets; stopping at the end of the sample therefore happens here.
void TSampleEditForm::PollPlayer() {
  if (!player_) return;
  if (player_->Finished) {
    btnStopPlayClick();
    return;
  }
  view_->PlayPosition = player_->Position;
  view_->update();
}

}  // namespace zanit
