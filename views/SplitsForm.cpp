/*
 * Turns clicks, menu choices and typed cells of the splits grid into calls on the zone functions
 * and redraws the grid from their results. An edit's TZoneEditResult goes to Report, which
 * rebuilds through SplitsUpdate and tells the host of a change; SplitsUpdate sets the selection
 * through SelectSplit or quietly restores it. A column change by the user enters through
 * ColumnSelected, the one place that emits splitSelected. While updating_ is set, moves of the
 * current cell are the form's own and are not taken for the user's. xsplit_ and row_ carry the
 * selection across rebuilds; split 0 is the global split and -1 means none.
 */
#include "SplitsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ConfigStore.h"
#include "DocText.h"
#include "MidiControllers.h"
#include "Sf2Generators.h"
#include "Sf2Zones.h"
#include "ZoneTools.h"
#include "UserIO.h"

namespace zanit {

namespace {

QToolButton* GlyphButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(hint);
  b->setAutoRaise(true);
  return b;
}

std::string RowName(int gen) {
  // The label up to its unit, as the questions name a generator.
  std::string s = GenTable[gen].Label;
  // Without a '(' find gives npos and substr keeps the whole label; with one, "Name (unit)"
  // becomes "Name " and the loop below drops the space.
  s = s.substr(0, s.find('('));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Every widget gets this form as parent, so Qt deletes them with it. Saved settings are put into
// the check boxes before their handlers are connected.
TSplitsForm::TSplitsForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TSplitsForm");
  model_ = new TZoneGridModel(TZoneGridModel::TKind::Splits, this);
  grid_ = NewZoneGrid(model_, "sgSplits", this);
  grid_->horizontalHeader()->setMinimumHeight(30);
  // With this policy the header sends customContextMenuRequested, which the handler below uses to
  // go to a split's sample.
  grid_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);

  stNumSplits_ = new QLabel(this);
  stNumSplits_->setObjectName("stNumSplits");
  btnFirst_ = GlyphButton(this, QStyle::SP_MediaSkipBackward, "Move split to first position");
  btnLeft_ = GlyphButton(this, QStyle::SP_ArrowLeft, "Move split left");
  btnRight_ = GlyphButton(this, QStyle::SP_ArrowRight, "Move split right");
  btnLast_ = GlyphButton(this, QStyle::SP_MediaSkipForward, "Move split to last position");
  btnCopyPaste_ = new QPushButton("Copy/Paste split", this);
  btnMore_ = new QPushButton("More functions ...", this);
  // Needs btnMore_, and creates the two actions that SetMoveButtons switches at the end of the
  // constructor.
  BuildTools();

  ConfigStore cfg;
  cbShowDefaults_ = new QCheckBox("Show default values", this);
  cbShowDefaults_->setChecked(cfg.ReadBool("Options", "Show default values", false));
  cbPlayGlobal_ = new QCheckBox("Play using global split", this);
  cbPlayGlobal_->setChecked(cfg.ReadBool("Options", "Play Global", true));
  cbPlayAll_ = new QCheckBox("Play all splits", this);
  cbKeepPlaying_ = new QCheckBox("Keep notes playing", this);
  cbSelectFromKb_ = new QCheckBox("Select split from keyboard (note and velocity)", this);
  stKeyInfo_ = new QLabel(this);
  stKeyInfo_->setObjectName("stKeyInfo");
  stKeyInfo_->setFrameShape(QFrame::StyledPanel);
  stKeyInfo_->setMinimumWidth(160);

  cbModContoller1_ = new QComboBox(this);
  cbModContoller1_->setObjectName("cbModContoller1");
  for (int n = 1; n <= 119; ++n) {
    // The skipped numbers make list index and controller number drift apart: 5 is at index 4, but
    // index 5 holds 7. The number is therefore stored as item data, and readers must use
    // currentData, not currentIndex.
    if (n == 6 || n == 32 || n == 33 || n == 38 || n == 63 || (n >= 98 && n <= 101)) continue;
    cbModContoller1_->addItem(QString::fromStdString(MidiControllerCaption(n)), n);
  }
  cbModContoller1_->setCurrentIndex(0);
  tbCC_ = new QSlider(Qt::Horizontal, this);
  tbCC_->setRange(0, 127);
  tbCC_->setToolTip("Set CC vlaue");
  tbCC_->setMaximumWidth(140);

  auto* top = new QHBoxLayout;
  top->addWidget(stNumSplits_);
  for (auto* b : {btnFirst_, btnLeft_, btnRight_, btnLast_}) top->addWidget(b);
  top->addWidget(btnCopyPaste_);
  top->addWidget(btnMore_);
  top->addStretch(1);
  top->addWidget(new QLabel("Set CC vlaue", this));
  top->addWidget(cbModContoller1_);
  top->addWidget(tbCC_);
  auto* checks = new QHBoxLayout;
  for (auto* c : {cbShowDefaults_, cbPlayGlobal_, cbPlayAll_, cbKeepPlaying_, cbSelectFromKb_}) checks->addWidget(c);
  checks->addStretch(1);
  checks->addWidget(stKeyInfo_);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  v->setSpacing(2);
  v->addLayout(top);
  v->addLayout(checks);
  v->addWidget(grid_, 1);

  // Only a change of column selects a split; moving up or down within one split just updates the
  // remembered row and the status text.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur, const QModelIndex& prev) {
            if (!updating_ && cur.isValid() && cur.column() != prev.column()) ColumnSelected(cur.column());
            if (cur.isValid()) row_ = cur.row();
            if (cur.isValid()) emit statusText(QString::fromLatin1(GenStatusText(model_->GenOfRow(cur.row()))));
          });
  connect(grid_, &QTableView::entered, this, [this](const QModelIndex& i) {
    emit statusText(QString::fromLatin1(GenStatusText(model_->GenOfRow(i.row()))));
  });
  // A header click moves the current cell to that column and so takes the same path as a click in
  // a cell. Without a current cell the row is -1 and max turns it into row 0.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
    grid_->setCurrentIndex(model_->index(std::max(0, grid_->currentIndex().row()), col));
  });
  connect(grid_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& p) {
    const int zone = model_->ZoneOfColumn(grid_->horizontalHeader()->logicalIndexAt(p));
    RInstData* ID = Instrument();
    // Zone 0 is the global split and is left out, as is a split without a sample.
    if (ID && zone > 0 && zone < ID->numSplits() && ID->SplitIGENs[static_cast<size_t>(zone)].Sample)
      emit gotoSampleRequested(ID->SplitIGENs[static_cast<size_t>(zone)].Sample);
  });
  connect(model_, &TZoneGridModel::valueApplied, this,
          [this](int zone, int, const TZoneEditResult& r) { Report(r, zone); });
  connect(btnFirst_, &QToolButton::clicked, this, [this] { MoveSelectedSplit(TSplitMove::First); });
  connect(btnLeft_, &QToolButton::clicked, this, [this] { MoveSelectedSplit(TSplitMove::Left); });
  connect(btnRight_, &QToolButton::clicked, this, [this] { MoveSelectedSplit(TSplitMove::Right); });
  connect(btnLast_, &QToolButton::clicked, this, [this] { MoveSelectedSplit(TSplitMove::Last); });
  connect(btnCopyPaste_, &QPushButton::clicked, this, [this] { emit copyPasteSplitRequested(); });
  // The clicked signal comes from the user only, not from setChecked, so loading the setting does
  // not write it back. Defaults are shown by unhiding column 0, which ApplyColumnWidths does.
  connect(cbShowDefaults_, &QCheckBox::clicked, this, [this](bool on) {
    ConfigStore().WriteBool("Options", "Show default values", on);
    ApplyColumnWidths();
  });
  connect(cbPlayGlobal_, &QCheckBox::clicked, this,
          [](bool on) { ConfigStore().WriteBool("Options", "Play Global", on); });
  connect(cbKeepPlaying_, &QCheckBox::clicked, this, [this](bool on) {
    if (!on) emit keepNotesPlayingOff();
  });
  // Sent only when the slider moves; choosing another controller in the list sends nothing by
  // itself.
  connect(tbCC_, &QSlider::valueChanged, this,
          [this](int value) { emit controllerChanged(cbModContoller1_->currentData().toInt(), value); });

  popup_ = new QMenu(this);
  QAction* erase = popup_->addAction("Erase value");
  QAction* wave = popup_->addAction("Show wave data");
  connect(erase, &QAction::triggered, this, &TSplitsForm::EraseValue);
  connect(wave, &QAction::triggered, this, [this] {
    RInstData* ID = Instrument();
    if (ID && xsplit_ > 0 && xsplit_ < ID->numSplits() && ID->SplitIGENs[static_cast<size_t>(xsplit_)].Sample)
      emit showWaveRequested(ID->SplitIGENs[static_cast<size_t>(xsplit_)].Sample);
  });
  connect(grid_, &QTableView::customContextMenuRequested, this, [this, wave](const QPoint& p) {
    RInstData* ID = Instrument();
    // Decided each time the menu opens, because the selected split may have changed or may have no
    // sample.
    wave->setEnabled(ID && xsplit_ > 0 && xsplit_ < ID->numSplits() &&
                     ID->SplitIGENs[static_cast<size_t>(xsplit_)].Sample);
    // For a scroll area such as the table, Qt gives this position in viewport coordinates, so it
    // is the viewport that maps it to the screen.
    popup_->popup(grid_->viewport()->mapToGlobal(p));
  });
  // Starts in the empty state: "0 splits", no selection, move buttons off. It has to come last,
  // since it touches the check boxes, buttons and menu actions made above.
  SplitsUpdate(nullptr, -1);
}

// Tools that need something from the host only emit a signal; the others run a method of this
// form. actReplace_ and actMoveGlobal_ are kept as members because SetMoveButtons enables them
// only for a split above 0.
void TSplitsForm::BuildTools() {
  moreMenu_ = new QMenu(this);
  moreMenu_->setObjectName("pmSplitTools");
  QAction* arrange = moreMenu_->addAction("Arrange Instrument Splits");
  actReplace_ = moreMenu_->addAction("Replace samples");
  actMoveGlobal_ = moreMenu_->addAction("Move values to the global split");
  QAction* removeDef = moreMenu_->addAction("Remove default values");
  QAction* removeAll = moreMenu_->addAction("Remove all values for selected parameter");
  QAction* setRoot = moreMenu_->addAction("Set root key to key range");
  btnMore_->setMenu(moreMenu_);
  connect(arrange, &QAction::triggered, this, [this] { emit arrangeRequested(); });
  connect(actReplace_, &QAction::triggered, this, [this] { emit replaceSamplesRequested(); });
  connect(actMoveGlobal_, &QAction::triggered, this, &TSplitsForm::MoveToGlobal);
  connect(removeDef, &QAction::triggered, this, &TSplitsForm::RemoveDefaultValues);
  connect(removeAll, &QAction::triggered, this, &TSplitsForm::RemoveAllValuesForSelectedRow);
  connect(setRoot, &QAction::triggered, this, &TSplitsForm::SetRootKeyToKeyRange);
}

bool TSplitsForm::ShowDefaults() const { return cbShowDefaults_->isChecked(); }
bool TSplitsForm::PlayUsingGlobalSplit() const { return cbPlayGlobal_->isChecked(); }
bool TSplitsForm::PlayAllSplits() const { return cbPlayAll_->isChecked(); }
bool TSplitsForm::KeepNotesPlaying() const { return cbKeepPlaying_->isChecked(); }
bool TSplitsForm::SelectSplitFromKeyboard() const { return cbSelectFromKb_->isChecked(); }
void TSplitsForm::ShowKeyInfo(const QString& text) { stKeyInfo_->setText(text); }
int TSplitsForm::TestController() const { return cbModContoller1_->currentData().toInt(); }
int TSplitsForm::TestControllerValue() const { return tbCC_->value(); }

int TSplitsForm::SelectedGen() const {
  const QModelIndex i = grid_->currentIndex();
  return i.isValid() ? model_->GenOfRow(i.row()) : -1;
}

// Moves to the generator's row within the selected split, without emitting splitSelected. A
// generator that has no row changes nothing; with no split selected (-1) the global split's column
// is used.
void TSplitsForm::SelectRow(int gen) {
  const int row = model_->RowOfGen(gen);
  if (row < 0) return;
  const int col = model_->ColumnOfZone(std::max(0, xsplit_));
  row_ = row;
  updating_ = true;
  grid_->setCurrentIndex(model_->index(row, col));
  updating_ = false;
}

void TSplitsForm::ApplyColumnWidths() {
  const int cols = model_->ZoneCount() + 2;  // with the labels and defaults columns
  grid_->setColumnHidden(0, !cbShowDefaults_->isChecked());
  grid_->setColumnWidth(0, 50);
  const int labels = grid_->verticalHeader()->width();
  const int minW = GridMinColumnWidth(grid_->fontMetrics());
  // Shares the width left beside the labels: with 8 zones cols is 10, so a grid 800 wide with
  // labels of 150 gives (800 - 150 - 10 - 25) / 9 = 68.
  int w = cols > 1 ? (grid_->width() - labels - cols - 25) / (cols - 1) : 120;
  // The upper bound is raised to minW when a large font makes minW exceed 120, because std::clamp
  // requires its low bound not to be above its high one.
  w = std::clamp(w, minW, std::max(minW, 120));
  for (int c = 1; c < model_->columnCount(); ++c) grid_->setColumnWidth(c, w);
  model_->SetHeaderWidth(w - 4);
  const bool twoLines = model_->ZoneCount() > 0;
  grid_->horizontalHeader()->setFixedHeight(twoLines ? 2 * fontMetrics().height() + 6 : 30);
}

// The same instrument is only refreshed, another one is set anew. updating_ covers the rebuild, so
// that a current cell moved by the model's reset does not count as a choice of the user.
void TSplitsForm::SplitsUpdate(RInstData* ID, int SplitNr) {
  updating_ = true;
  if (ID != model_->Instrument())
    model_->SetInstrument(ID);
  else
    model_->Refresh();
  // numSplits counts the global split too, hence the - 1: an instrument with splits 0 to 4 shows
  // "4 splits".
  stNumSplits_->setText(QString("%1 splits").arg(ID ? ID->numSplits() - 1 : 0));
  keyranges_ = ID ? BuildKeyRangeGroups(*ID) : TKeyRangeGroups{};
  ApplyColumnWidths();
  // updating_ is a plain flag, not a counter, and SelectSplit clears it on its way out, so it is
  // released here before that call.
  updating_ = false;
  if (!ID) {
    xsplit_ = -1;
    model_->SetSelectedZone(-1);
  } else if (SplitNr >= 0) {
    SelectSplit(SplitNr);
  } else if (xsplit_ >= 0) {
    updating_ = true;
    // The kept number may lie past the end after splits were removed: 5 becomes 3 when only splits
    // 0 to 3 remain. This path sends no region, velocity or sample signals.
    xsplit_ = std::min(xsplit_, ID->numSplits() - 1);
    grid_->setCurrentIndex(model_->index(row_, model_->ColumnOfZone(xsplit_)));
    model_->SetSelectedZone(xsplit_);
    updating_ = false;
  }
  SetMoveButtons();
}

// Selects for code rather than for the user: it does not emit splitSelected, so a host can call it
// to follow its tree without being called back. The region, velocity and sample signals are still
// sent, even when the split was already selected.
void TSplitsForm::SelectSplit(int n) {
  RInstData* ID = Instrument();
  if (!ID || ID->numSplits() == 0) return;
  n = std::clamp(n, 0, ID->numSplits() - 1);
  xsplit_ = n;
  updating_ = true;
  grid_->setCurrentIndex(model_->index(row_, model_->ColumnOfZone(n)));
  updating_ = false;
  model_->SetSelectedZone(n);
  SetMoveButtons();
  // The global split clears the keyboard region and leaves the shown sample and velocity as they
  // are.
  if (n == 0) {
    emit regionChanged(0, 0, 0);
    return;
  }
  const RInstGenList& S = ID->SplitIGENs[static_cast<size_t>(n)];
  if (S.Sample) emit sampleShown(S.Sample);
  // Sends the upper end of the split's own velocity range; without one nothing is sent, and the
  // global split is not consulted.
  if (S.Gens[gVelRange].Defined) emit velocityChanged(S.Gens[gVelRange].Hi());
  int16_t kr;
  // The key range comes from the split, else from the global split, else it is the full range.
  if (!GetSplitGenOrGlobal(S, gKeyRange, kr, &ID->SplitIGENs[0])) kr = static_cast<int16_t>(kFullRange);
  const int root = RootKeyOf(S, 0);
  // The low byte is the lowest key and the high byte the highest: 0x4830 gives 48 to 72.
  emit regionChanged(kr & 0xFF, (static_cast<uint16_t>(kr) >> 8) & 0xFF, root);
}

// A column that stands for no zone, such as the defaults column, keeps the selected split. xsplit_
// is set before the signal, so a host that asks Xsplit() while handling it gets the new number.
void TSplitsForm::ColumnSelected(int col) {
  const int zone = model_->ZoneOfColumn(col);
  if (zone < 0) return;
  xsplit_ = zone;
  emit splitSelected(zone);
  SelectSplit(zone);
}

// Split 1 is the leftmost that can move, as 0 is the global split. With n = 4, split 1 can only go
// right, split 2 both ways and split 3 only left; for 0 or -1 all of these controls are off.
void TSplitsForm::SetMoveButtons() {
  const int n = Instrument() ? Instrument()->numSplits() : 0;
  btnLeft_->setEnabled(xsplit_ > 1);
  btnFirst_->setEnabled(xsplit_ > 1);
  btnRight_->setEnabled(xsplit_ > 0 && xsplit_ < n - 1);
  btnLast_->setEnabled(xsplit_ > 0 && xsplit_ < n - 1);
  btnCopyPaste_->setEnabled(xsplit_ > 0);
  actReplace_->setEnabled(xsplit_ > 0);
  actMoveGlobal_->setEnabled(xsplit_ > 0);
}

// Handles the outcome of every edit, typed or from a tool. Only Changed emits documentChanged, and
// the grid is rebuilt before that.
void TSplitsForm::Report(const TZoneEditResult& r, int selectSplit) {
  switch (r.Status) {
    case TZoneEditStatus::Changed:
      // Passing a split number instead of -1 runs SelectSplit, so the keyboard region and velocity
      // follow an edited range or root key.
      SplitsUpdate(Instrument(), selectSplit >= 0 ? selectSplit : xsplit_);
      emit documentChanged();
      break;
    case TZoneEditStatus::BadText:
      if (r.Message == kInvalidNumber) UserIO().Error(kInvalidNumber);
      // The repaint replaces the rejected text with the stored value.
      SplitsUpdate(Instrument(), -1);
      break;
    case TZoneEditStatus::BadTarget:
      if (!r.Message.empty()) UserIO().Error(r.Message);
      break;
    default:
      SplitsUpdate(Instrument(), -1);
      break;
  }
}

// Takes values from the selected split, or from split 1 when the global split or none is selected.
// Each Cancel leaves before anything is changed.
void TSplitsForm::MoveToGlobal() {
  RInstData* ID = Instrument();
  if (!ID || ID->numSplits() < 2) return;
  const int S = xsplit_ >= 1 ? xsplit_ : 1;
  const int gen = SelectedGen();
  // Counted from 1: on rows 1 and 2 all movable generators are meant, while from row 3 on the
  // selected one may be moved alone.
  const int row = model_->RowOfGen(gen) + 1;
  const char* caption = "Move to global split";
  if (!moveYesToAll_) {
    const std::string text = std::string("This function will move ") + (row == 1 || row == 2 ? "ALL " : "") +
                             "common generator values into the respective empty positions in the global split. "
                             "Press [Yes] or [Yes to All] to proceed.";
    const TAnswer a = UserIO().AskCaptioned(caption, text, btnYes | btnCancel | btnYesToAll);
    if (a == TAnswer::Cancel) return;
    // Remembered until ResetMoveToGlobalAnswer, and only for this first question; those about a
    // single generator are still asked.
    if (a == TAnswer::YesToAll) moveYesToAll_ = true;
  }
  std::vector<int> gens;  // empty: every movable row
  if (row >= 3) {
    const std::string name = "\"" + RowName(gen) + "\"";
    // Three cases: already set in the global split, or not set in split S, offers only the others;
    // set in S alone lets the user choose between this one and all.
    if (ID->SplitIGENs[0].Gens[gen].Defined) {
      if (UserIO().AskCaptioned(caption,
                                "The selected generator (" + name +
                                    ") is already defined in the global split and cannot be moved. "
                                    "Do you want to move all other generators that can be moved?",
                                btnYes | btnCancel) == TAnswer::Cancel)
        return;
    } else if (ID->SplitIGENs[static_cast<size_t>(S)].Gens[gen].Defined) {
      const TAnswer a = UserIO().AskCaptioned(
          caption,
          "Do you want to move the selected generator (" + name +
              ") only [Yes] or all generators that can be moved [Yes to All]?",
          btnYes | btnCancel | btnYesToAll);
      if (a == TAnswer::Cancel) return;
      if (a == TAnswer::Yes) gens.push_back(gen);
    } else if (UserIO().AskCaptioned(caption,
                                     "The selected generator (" + name +
                                         ") is not defined for this split and cannot be moved. "
                                         "Do you want to move all other generators that can be moved?",
                                     btnYes | btnCancel) == TAnswer::Cancel) {
      return;
    }
  }
  // The zanit:: is needed because the member function of the same name hides the free one; the
  // same holds for the tools below that share a name with theirs.
  const TMoveToGlobalResult r = zanit::MoveToGlobal(ID, S, gens);
  // Handled here to show the reason, since Report would only repaint for Unchanged.
  if (r.Status == TZoneEditStatus::Unchanged) {
    UserIO().Information("Nothing moved." + r.Reason);
    return;
  }
  Report(r);
}

void TSplitsForm::RemoveDefaultValues() {
  if (Instrument()) Report(zanit::RemoveDefaultValues(Instrument()));
}

void TSplitsForm::RemoveAllValuesForSelectedRow() {
  const int gen = SelectedGen();
  // The check on gen also guards the GenTable lookup below, as SelectedGen gives -1 without a
  // current row.
  if (!Instrument() || gen < 0) return;
  if (UserIO().Ask(std::string("Are you sure you want to remove all values for ") + GenTable[gen].Label + "?",
                   btnYes | btnCancel) != TAnswer::Yes)
    return;
  Report(RemoveAllValues(Instrument(), gen));
}

void TSplitsForm::SetRootKeyToKeyRange() {
  if (!Instrument()) return;
  const TAnswer a = UserIO().Ask("Change the roor key for all splits [YesToAll] or current split only [Yes]",
                                 btnYes | btnCancel | btnYesToAll);
  if (a == TAnswer::Cancel) return;
  // "Yes" means the selected split, so it is refused when that is the global split or none.
  if (a == TAnswer::Yes && xsplit_ <= 0) {
    UserIO().Error(kGlobalSplitCannotChange);
    return;
  }
  // Here -1 stands for all splits.
  Report(zanit::SetRootKeyToKeyRange(Instrument(), a == TAnswer::YesToAll ? -1 : xsplit_));
}

void TSplitsForm::AutosortSplits() {
  if (!Instrument()) return;
  if (UserIO().AskCaptioned("Sort splits after key range",
                            "This function will try to sort the splits in increasing key range order. Proceed?",
                            btnYes | btnNo) != TAnswer::Yes)
    return;
  // Sent after the user agrees but before the splits change places, so that playback does not run
  // on while they are reordered.
  emit stopPlaybackRequested();
  const TZoneEditResult r = SortSplitsByKeyRange(Instrument());
  // Selects by number: after the sort the selection stays at the same position, which may now hold
  // another split.
  Report(r);
  if (r.Changed()) emit splitsReordered();
}

void TSplitsForm::MoveSelectedSplit(TSplitMove how) {
  if (!Instrument() || xsplit_ < 1) return;
  emit stopPlaybackRequested();
  // Starts at the present position and is handed to MoveSplit for the new one, so that Report can
  // keep the moved split selected.
  int at = xsplit_;
  const TZoneEditResult r = MoveSplit(Instrument(), xsplit_, how, at);
  Report(r, at);
  if (r.Changed()) emit splitsReordered();
}

void TSplitsForm::EraseValue() {
  const int gen = SelectedGen();
  // The cell clicked: a click on the defaults column leaves the selected
  // split as it was, and erases nothing.
  const int zone = model_->ZoneOfColumn(grid_->currentIndex().column());
  // The global split's values may be erased too; a key range is never erased from here.
  if (!Instrument() || zone < 0 || gen < 0 || gen == gKeyRange) return;
  Report(EraseSplitValue(Instrument(), zone, gen));
}

}  // namespace zanit

namespace zanit {

// Column widths are a share of the grid's width, so they are worked out again on each resize.
void TSplitsForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  ApplyColumnWidths();
}

}  // namespace zanit
