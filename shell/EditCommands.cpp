// The commands that change a document's structure: new presets, layers,
// instruments and splits, adding samples, copy and paste, delete and undo.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "BrowsePager.h"
#include "FoldersPage.h"
#include "DocText.h"
#include "FileLists.h"
#include "NewZoneDialogs.h"
#include "Sf2Delete.h"
#include "Sf2Edit.h"
#include "Sf2Generators.h"
#include "Sf2Paste.h"
#include "Sf2Zones.h"
#include "WavImport.h"

namespace zanit {

namespace {

// Runs the structure-editing commands on the document of the current tab. A typical command checks
// that a document is open and no browsing is going on, runs a dialog, saves an undo state before
// the first change, and drops that state again when nothing came of it. It then rebuilds the tree,
// moves the focus to the new element and calls Sf2HasChanged. Paste and delete instead hand the
// current selection to PasteElements and DeleteElements without calling AddUndo here. The commands
// share the selection in sel_, the copied items in copyList_ and three dialogs that are reused, so
// what one command sets in a dialog is still there for the next.
bool AnyDoc(const std::array<TDocTab, 5>& tabs, int count, bool (*pred)(const TSf2Riff&)) {
  for (int t = 0; t < count; ++t)
    if (tabs[t].Doc && pred(*tabs[t].Doc)) return true;
  return false;
}
// This and HasSamples are plain functions because AnyDoc and SelectSourceWith take their test as a
// function pointer, which leaves no room for a capturing lambda.
bool HasInsts(const TSf2Riff& d) { return !d.AllInsts.empty(); }
bool HasSamples(const TSf2Riff& d) { return !d.AllSamples.empty(); }

// Selects the first source entry whose document satisfies `pred`.
template <class Dlg>
void SelectSourceWith(Dlg* dlg, bool (*pred)(const TSf2Riff&)) {
  // Works by really switching the combo box, because SourceDocument() is asked again after each
  // change of the index. On a match the box simply stays where the loop left it.
  for (int i = 0; i < dlg->cbFiles->count(); ++i) {
    dlg->cbFiles->setCurrentIndex(i);
    if (dlg->SourceDocument() && pred(*dlg->SourceDocument())) return;
  }
  // No entry passed, so the box goes back to the first one instead of staying on the last one
  // tried. An empty box is left alone.
  if (dlg->cbFiles->count()) dlg->cbFiles->setCurrentIndex(0);
}
}  // namespace

// ---------------------------------------------------------------- shared parts

int TCorvatForm::Exec(QDialog& dlg) { return prompts_->ExecDialog(dlg); }

// Gathers what the dialogs may offer as a source. The active tab's document goes in as Current and
// is kept out of Others, so it is not listed twice; tabs without a document are skipped. The
// pointers are borrowed from the tabs, so the result should be used at once and not stored.
TDocSources TCorvatForm::Sources() const {
  TDocSources s;
  s.Current = CurTab().Doc.get();
  s.Browsing = browsing_;
  for (int t = 0; t < kTabs; ++t)
    if (t != activeTab_ && tabs_[t].Doc) s.Others.push_back(tabs_[t].Doc.get());
  return s;
}

// Created on first use and then kept, with this form as its Qt parent, which deletes it. Since the
// same dialog serves new instruments, new splits and sample copying, a caller has to set the
// title, the name field and the lists before showing it, and undo special settings afterwards.
TNewSplitsForm* TCorvatForm::NewSplitsForm() {
  if (!newSplits_) newSplits_ = new TNewSplitsForm(this);
  return newSplits_;
}
// Shared by the new preset and the add layers commands; the second one locks the fields, so it has
// to unlock them on its way out.
TNewPresetForm* TCorvatForm::NewPresetForm() {
  if (!newPreset_) newPreset_ = new TNewPresetForm(this);
  return newPreset_;
}
TFormSelectInstr* TCorvatForm::SelectInstrForm() {
  if (!selectInstr_) selectInstr_ = new TFormSelectInstr(this);
  return selectInstr_;
}

// Gives the preset of the focused node. With allowLayer a focused layer counts as its preset;
// otherwise it gives null, as do a node of another kind and no focus.
RPresetData* TCorvatForm::FocusedPreset(bool allowLayer) const {
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  if (!d || !d->Prst) return nullptr;
  if (d->iType == TNodeType::nPreset || (allowLayer && d->iType == TNodeType::nLayer)) return d->Prst;
  return nullptr;
}

// The type test is needed besides the Inst test: a layer node can carry an instrument too, and a
// focused layer must not pass for an instrument here.
RInstData* TCorvatForm::FocusedInstrument(bool allowSplit) const {
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  if (!d || !d->Inst) return nullptr;
  if (d->iType == TNodeType::nInstrument || (allowSplit && d->iType == TNodeType::nSplit)) return d->Inst;
  return nullptr;
}

// Call this before the change, as the state has to describe the document as it was. The selection
// is saved along with it so that undo can bring it back. A false result means no state was taken,
// and the callers then give up the change. A caller that ends up changing nothing must call
// DeleteUndo, or undo would offer an empty step.
bool TCorvatForm::AddUndo(TUndoActions kind) {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return false;
  const bool ok = AddUndoState(doc, kind, {sel_.CurrentPreset, sel_.CurrentInstrument, sel_.CurrentSample});
  SetUndoHint();
  return ok;
}

// Counterpart of AddUndo for a command that changed nothing. It removes the newest state, so it
// must not run when the last AddUndo failed, or it would take away the state of an earlier
// command.
void TCorvatForm::DeleteUndo() {
  if (TSf2Riff* doc = CurTab().Doc.get()) DeleteLastUndoState(doc);
  SetUndoHint();
}

QString TCorvatForm::UndoHint() const {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc) return {};
  // Collected in stack order, the newest kind last, which is the one UndoCommand takes back first.
  std::vector<int> kinds;
  for (auto& u : doc->UndoStates) kinds.push_back(u->UndoAction);
  return QString::fromStdString(UndoHintText(kinds));
}

// Has to run after each change to the undo stack, since both the enabled state and the tooltip are
// derived from it. Without states, or while browsing, the plain "&Undo" text is shown.
void TCorvatForm::SetUndoHint() {
  QAction* undo = Action("actUndo");
  TSf2Riff* doc = CurTab().Doc.get();
  const bool any = doc && !browsing_ && !doc->UndoStates.empty();
  undo->setEnabled(any);
  const QString hint = any ? UndoHint() : QString();
  undo->setToolTip(hint.isEmpty() ? "&Undo" : hint);
}

// Paste needs copied items and a document that may be changed. The three actions are looked up by
// name, and one that does not exist is passed over.
void TCorvatForm::EnablePaste() {
  const bool on = !copyList_.empty() && CurTab().Doc && !browsing_;
  for (auto n : {"actPaste", "actPasteButton", "tmPaste"})
    if (QAction* a = findChild<QAction*>(n)) a->setEnabled(on);
}

// ---------------------------------------------------------------- new preset and layers

void TCorvatForm::AddLayersFromDialog(RPresetData* pd, bool rebuildEach) {
  // The instruments come from the shared dialog, so this must follow an accepted Exec with the
  // dialog still as the user left it.
  TSf2Riff* doc = CurTab().Doc.get();
  TNewPresetForm* dlg = NewPresetForm();
  TSf2Riff* src = dlg->SourceDocument();
  if (!doc || !pd || !src) return;
  const bool self = src == doc;
  for (RInstData* id : dlg->CheckedInstruments()) {
    RInstData* use = id;
    // A layer has to point to an instrument of its own document. One from another document is
    // therefore pasted into this one first, and the layer gets the instrument that PasteInstrument
    // returns; without one, no layer is added.
    if (!self) {
      bool found = false;
      use = PasteInstrument(doc, id, false, found);
    }
    if (use) AddLayer(pd, use);
    if (rebuildEach) RebuildTree();
  }
  // Pasting may have brought new instruments, so the tree is rebuilt even if the caller asked for
  // no rebuild per layer. With the own document as source and rebuildEach off, the caller does the
  // rebuild.
  if (!self) RebuildTree();
}

void TCorvatForm::NewPresetCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (browsing_ || !doc || KeyboardHoldsPCKey('T')) return;
  const TPlaybackHold hold(*this);
  // The search covers the other tabs as well, since instruments can be copied from them. An empty
  // document is thus no obstacle, just a reason for the hint below.
  if (!AnyDoc(tabs_, kTabs, HasInsts)) {
    UserIO().Error("You need to create at leat one Instrument at first!");
    return;
  }
  if (doc->AllInsts.empty())
    UserIO().Information("There are no instruments in this SoundFont, but you can\ncopy instruments from other open SoundFonts.");
  TNewPresetForm* dlg = NewPresetForm();
  // Repeats until the number is free or the user cancels. Each round looks for a free slot and
  // fills the dialog afresh, so after a clash the name, the source and the checked instruments
  // start over as well.
  for (;;) {
    uint8_t bank = 0, preset = 0;
    if (!FindFreePresetNumber(doc, bank, preset)) {
      UserIO().Error("No empty slot found!");
      return;
    }
    dlg->setWindowTitle("New Preset");
    dlg->SetFieldsEditable(true);
    dlg->FillList(Sources());
    SelectSourceWith(dlg, HasInsts);
    dlg->spedBank->setValue(bank);
    dlg->spedIndex->setValue(preset);
    dlg->edName->setText("?");
    if (Exec(*dlg) != QDialog::Accepted) return;
    // The dialog opens with a free number, but the user can edit both fields, so the pair is
    // checked again after it closes.
    if (doc->PresetExists(dlg->spedBank->value(), dlg->spedIndex->value())) {
      UserIO().Error("Bank:Preset combination already exists. Select another one.");
      continue;
    }
    break;
  }
  // Taken after the dialog so that a cancelled one leaves no undo state behind.
  if (!AddUndo(UndoNewPreset)) return;
  RPresetData* pd = nullptr;
  try {
    pd = CreateNewPreset(doc, ToDoc(dlg->edName->text()), dlg->spedBank->value(), dlg->spedIndex->value());
  } catch (const std::exception&) {
    pd = nullptr;
  }
  // A null result and an exception end the same way: no preset, so the undo state goes too.
  if (!pd) {
    DeleteUndo();
    return;
  }
  AddLayersFromDialog(pd, false);
  doc->FChanged = true;
  RebuildTree();
  GotoPreset(pd);
  Sf2HasChanged();
}

void TCorvatForm::NewLayersCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (browsing_ || !doc || KeyboardHoldsPCKey('L')) return;
  // A focused layer is enough: the new layers go to the preset it belongs to.
  RPresetData* pd = FocusedPreset(true);
  if (!pd || !doc->PresetDataExists(pd)) return;
  const TPlaybackHold hold(*this);
  TNewPresetForm* dlg = NewPresetForm();
  dlg->setWindowTitle("Add layers");
  // Bank, number and name are shown for information here and cannot be edited. The dialog is
  // shared, so the paths below that follow Exec make the fields editable again.
  dlg->SetFieldsEditable(false);
  dlg->FillList(Sources());
  dlg->spedBank->setValue(pd->Bank);
  dlg->spedIndex->setValue(pd->Preset);
  dlg->edName->setText(FromDoc(pd->PresetName));
  const int r = Exec(*dlg);
  sel_.CurrentPreset = pd;
  if (r != QDialog::Accepted || !AddUndo(UndoEditPreset)) {
    dlg->SetFieldsEditable(true);
    return;
  }
  // Whether something was added is judged by this count and not by the dialog. Going from 3 to 5
  // layers keeps the undo state; 3 before and after drops it.
  const int layersBefore = pd->numLayers();
  try {
    AddLayersFromDialog(pd, true);
  } catch (const std::exception&) {
    // Layers added before the exception stay in the preset. The count then differs, so the undo
    // state is kept and can take them back.
    UserIO().Error("Invalid parameters - try again (or something else)");
  }
  dlg->SetFieldsEditable(true);
  if (pd->numLayers() == layersBefore) {
    DeleteUndo();
    return;
  }
  doc->FChanged = true;
  pd->PChanged = true;
  RebuildTree();
  GotoPreset(pd);
  Sf2HasChanged();
}

// ---------------------------------------------------------------- new instrument and splits

void TCorvatForm::NewInstrumentCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (browsing_ || !doc || KeyboardHoldsPCKey('W')) return;
  // The dialog is shared, so while it is on screen a second run must not refill it.
  if (newSplits_ && newSplits_->isVisible()) return;
  const TPlaybackHold hold(*this);
  if (!AnyDoc(tabs_, kTabs, HasSamples)) {
    UserIO().Error("You need to add at leat one Audio Sample at first!");
    return;
  }
  if (doc->AllSamples.empty())
    UserIO().Information("There are no samples in this SoundFont, but you can\ncopy samples from other open SoundFonts.");
  TNewSplitsForm* dlg = NewSplitsForm();
  dlg->setWindowTitle("New Instrument");
  dlg->lblName->setText("Name");
  dlg->lblName->setVisible(true);
  dlg->edName->setVisible(true);
  dlg->edName->setReadOnly(false);
  dlg->edName->setText("NewInstr");
  dlg->FillList(0, Sources());
  SelectSourceWith(dlg, HasSamples);
  if (Exec(*dlg) != QDialog::Accepted) return;
  if (!AddUndo(UndoNewInstr)) return;
  // The name is cut to 255 characters before it is converted to the document's text form.
  RInstData* id = CreateNewInstrument(doc, ToDoc(dlg->Name().left(255)), false);
  if (!id) {
    DeleteUndo();
    return;
  }
  // NewSplitsCommand(true) takes its instrument from here, so this must be set before the call. It
  // also reads the checked samples or splits from the dialog that was just accepted, without
  // showing it again.
  sel_.CurrentInstrument = id;
  newInsts_ = true;
  NewSplitsCommand(true);
}

// Adds splits to an instrument. With direct set, NewInstrumentCommand has already run the dialog,
// created the instrument and saved the undo state, so that one state covers instrument and splits
// together. Without it, the focused instrument is used and this method runs the dialog and saves
// its own state. That is why DeleteUndo below is called just in the second case.
void TCorvatForm::NewSplitsCommand(bool direct) {
  TSf2Riff* doc = CurTab().Doc.get();
  if (browsing_ || !doc) return;
  const TPlaybackHold hold(*this);
  TNewSplitsForm* dlg = NewSplitsForm();
  RInstData* id = nullptr;
  if (direct) {
    id = sel_.CurrentInstrument;
    if (!id) {
      Action("actNewSplit")->setEnabled(false);
      UserIO().Information("No instrument selected");
      return;
    }
  } else {
    if (KeyboardHoldsPCKey('P')) return;
    id = FocusedInstrument(true);
    if (!id || doc->IndexOfInst(id) < 0) return;
    dlg->setWindowTitle("New Splits");
    dlg->lblName->setText("Name");
    dlg->lblName->setVisible(true);
    dlg->edName->setVisible(true);
    char buf[64];
    // The index is padded to three digits: instrument 7 shows as "007: " followed by its name,
    // instrument 1234 as "1234: ".
    std::snprintf(buf, sizeof buf, "%.3d: ", doc->IndexOfInst(id));
    dlg->edName->setText(QString(buf) + FromDoc(id->IName));
    dlg->edName->setReadOnly(true);
    dlg->FillList(0, Sources());
    const int r = Exec(*dlg);
    // Undone at once after the dialog closes, whatever the answer, because the new instrument
    // command needs this field editable.
    dlg->edName->setReadOnly(false);
    sel_.CurrentInstrument = id;
    if (r != QDialog::Accepted || !AddUndo(UndoEditInstr)) return;
  }
  TSf2Riff* src = dlg->SourceDocument();
  if (!src) {
    UserIO().Error("No source file!");
    if (!direct) DeleteUndo();  // nothing changed
    // In the direct case the new instrument is in the document already, so the tree has to show it
    // even though no splits follow.
    RebuildTree();
    Sf2HasChanged();
    return;
  }
  // Compared after the copying to tell whether a split was added.
  const int splitsBefore = id->numSplits();
  bool globalPasted = false;  // changes the instrument without adding a split
  QApplication::setOverrideCursor(Qt::WaitCursor);
  int keep = 0;
  if (dlg->SamplesOrSplits() == 1) {
    // Samples of the own document just get a split, and keep ends up as the result for the last
    // one, which is focused later. Samples of another document are copied in first;
    // CopySamplesWithPartners gets the instrument for that, and keep stays 0.
    if (src == doc) {
      for (RSampleData* sd : dlg->CheckedSamples())
        if (doc->IndexOfSample(sd) >= 0) keep = CreateNewSplit(id, sd);
    } else {
      CopySamplesWithPartners(doc, src, dlg->CheckedSamples(), id);
    }
  } else {
    RInstData* srcInst = dlg->SourceInstrument();
    auto entries = dlg->SplitEntries();
    // The loop below uses a position in the entries as a split index of the source instrument, so
    // both must have the same length. If the instrument changed since the list was filled, the
    // positions would no longer fit.
    if (!srcInst || src->IndexOfInst(srcInst) < 0 || entries.empty() ||
        static_cast<int>(entries.size()) != srcInst->numSplits()) {
      QApplication::restoreOverrideCursor();
      UserIO().Error("There's something wrong with the list of splits to copy.\nCan't do the job. Please try again later.");
      if (!direct) DeleteUndo();
      RebuildTree();
      Sf2HasChanged();
      return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].second) continue;
      RSampleData* pasted = PasteSplit(srcInst, id, static_cast<int>(i));
      // Split 0 takes another path: it counts as a change of the instrument, not as a new split,
      // so its missing sample is no error and no stereo partner is looked up.
      if (i == 0) {
        globalPasted = true;
        continue;
      }
      if (!pasted) {
        UserIO().Error("Could not find sample to paste!");
        continue;
      }
      RSampleData* orig = srcInst->SplitIGENs[i].Sample;
      // The two halves of a stereo pair are separate splits. Once one is pasted, the other is
      // looked up right away so that the pasted samples can be linked to each other.
      if (!IsStereoPair(orig)) continue;
      bool found = false;
      // Searches forward for the split whose sample is the linked one. With left at 1 and right at
      // 2, the pass for 1 pastes both. The partner is pasted even if its own box was not checked.
      for (size_t j = i + 1; j < entries.size(); ++j)
        if (srcInst->SplitIGENs[j].Sample == orig->SampleLink) {
          found = true;
          RSampleData* partner = PasteSplit(srcInst, id, static_cast<int>(j));
          // Clearing the flag keeps the outer loop from pasting the partner a second time when it
          // gets there.
          entries[j].second = false;
          dlg->UncheckSplit(static_cast<int>(j));
          if (!partner) UserIO().Error("SH*T! Could not find linked sample to paste!");
          else LinkStereoPair(doc, pasted, partner);
          break;
        }
      (void)found;
    }
    keep = 0;
  }
  QApplication::restoreOverrideCursor();
  // In the direct case the new instrument is itself a change, so an instrument without splits is
  // kept along with its undo state.
  if (!direct && id->numSplits() == splitsBefore && !globalPasted) {
    // Nothing was checked: no change, no undo state.
    DeleteUndo();
    return;
  }
  doc->FChanged = true;
  id->IChanged = true;
  RebuildTree();
  GotoInstrument(id, true);
  // The focus calls need the rebuilt tree, as the new splits are not in it before.
  GotoInstruSplit(keep);
  CurTab().Tree->setFocus();
  Sf2HasChanged();
  // Comes last, when the splits exist and are shown. The box is disabled while just samples are
  // copied, so its enabled state is tested along with its value.
  if (dlg->cbAssignToKeys->isEnabled() && dlg->AssignToKeys()) ArrangeSplitsCommand(id);
}

// ---------------------------------------------------------------- add samples

void TCorvatForm::AddSamplesCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (browsing_ || !doc || KeyboardHoldsPCKey('A')) return;
  const TPlaybackHold hold(*this);
  // The own dialog also asks for a new instrument and preset (all off with
  // the standard one).
  TNewElementsChoice choice;
  const QStringList files = prompts_->ChooseAudioFiles("Open audio file", QString::fromStdString(lastFilePath_),
                                                       "Audio file (*.wav *.WAV)", choice);
  // This state covers the imported samples. A new or changed instrument and a new preset get
  // states of their own further down, so undoing the whole command can take several steps.
  if (files.isEmpty() || !AddUndo(UndoNewSamples)) return;
  lastFilePath_ = QFileInfo(files.first()).absolutePath().toStdString();
  ConfigStore().WriteString("Files", "Last Zanit source path", lastFilePath_);

  // The instrument the new samples get splits in: an existing one of that
  // name when the user agrees, else a new one.
  RInstData* target = nullptr;
  bool existingAccepted = false;
  if (choice.NewInstrument) {
    const std::string name = ToDoc(QString::fromStdString(choice.InstrumentName));
    // Names are compared without regard to case, and several instruments can match. The user is
    // asked for each match in turn; the first Yes ends the search, and No to each of them leads to
    // a new instrument.
    for (auto& id : doc->AllInsts) {
      if (!id || !SameTextNoCase(id->IName, name)) continue;
      const std::string q = "The instrument " + FromDoc(id->IName).toStdString() + " exists. Create a new split?";
      if (UserIO().Ask(q, btnYes | btnNo) == TAnswer::Yes) {
        target = id.get();
        existingAccepted = true;
        break;
      }
    }
    if (!target) {
      if (!AddUndo(UndoNewInstr)) return;
      target = CreateNewInstrument(doc, name, false);
      if (!target) return;
      newInsts_ = true;
    }
    sel_.CurrentInstrument = target;
    // The splits added below are a change of their own, for a new instrument as well as for an
    // existing one.
    if (!AddUndo(UndoEditInstr)) return;
  }

  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool progress = files.size() > 5;
  if (progress) UserIO().ProgressStart("Add Samples", "Importing audio files", static_cast<int>(files.size()));
  int added = 0;
  RSampleData* first = nullptr;
  for (int f = 0; f < files.size(); ++f) {
    // A true result ends the import. The files read so far stay in the document and are handled
    // below like a complete run.
    if (progress && UserIO().ProgressStep(f, ToDoc(QFileInfo(files[f]).fileName()))) break;
    int ix = -1;
    // The result is the number of samples the file gave, 2 for a stereo file, and ix is the
    // position of one of them. A file that gave none is skipped, and the rest still go in.
    const int n = ImportWaveFile(*doc, files[f].toStdString(), ix);
    if (n <= 0 || ix < 0 || ix >= static_cast<int>(doc->AllSamples.size())) continue;
    added += n;
    RSampleData* last = doc->AllSamples[ix].get();
    // Finds the left half of a stereo file whichever half ix points to. If it is the right one,
    // its link leads to the left; if it is the left one, the next line puts it back. A mono file
    // gives its single sample.
    RSampleData* firstOfFile = n == 2 && last->SampleLink ? last->SampleLink : last;
    if (n == 2 && last->SampleType == stLeft && last->SampleLink) firstOfFile = last;
    if (!first) first = firstOfFile;
    if (target) {
      // A stereo file: the left sample's split first, then the right one's.
      CreateNewSplit(target, firstOfFile);
      if (n == 2 && firstOfFile->SampleLink) CreateNewSplit(target, firstOfFile->SampleLink);
    }
  }
  if (progress) UserIO().ProgressEnd();
  QApplication::restoreOverrideCursor();
  // With a target the states are kept even if no file came in, because by then a new instrument
  // may have been created.
  if (added == 0 && !target) {
    // Nothing came in: no undo state for it.
    DeleteUndo();
    return;
  }
  doc->FChanged = true;
  if (added > 0) {
    newSamples_ = true;
    RebuildTree();
    if (first) GotoSample(first, true);
  }
  if (target) {
    target->IChanged = true;
    RebuildTree();
    if (choice.NewPreset) {
      const std::string pname = ToDoc(QString::fromStdString(choice.PresetName));
      const bool exists = std::any_of(doc->AllPresets.begin(), doc->AllPresets.end(),
                                      [&](const auto& p) { return p && p->PresetName == pname; });
      // When the user chose to extend an existing instrument and a preset of that name is there,
      // no second one is made. This name comparison is exact, unlike the one for instruments. In
      // the other cases a new preset is created in the first free slot found.
      if (!(existingAccepted && exists)) {
        uint8_t bank = 0, preset = 0;
        if (!FindFreePresetNumber(doc, bank, preset)) {
          UserIO().Error("No empty slot found!");
        } else if (AddUndo(UndoNewPreset)) {
          if (RPresetData* pd = CreateNewPreset(doc, pname, bank, preset)) {
            AddLayer(pd, target);
            RebuildTree();
            GotoPreset(pd);
          }
        }
      }
    }
  }
  Action("actNewInstrument")->setEnabled(true);
  Sf2HasChanged();
}

// ---------------------------------------------------------------- change instrument of a layer

void TCorvatForm::ChangeInstrumentCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (browsing_ || !doc) return;
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  TFormSelectInstr* dlg = SelectInstrForm();
  dlg->Prepare(activeTab_, doc, sel_.CurrentPreset, d);
  // Accepted alone is not enough: with the OK button disabled there is no valid choice to apply.
  if (Exec(*dlg) != QDialog::Accepted || !dlg->btnOK->isEnabled()) return;
  const TPlaybackHold hold(*this);
  RPresetData* pd = sel_.CurrentPreset;
  // Read before the tree is rebuilt, since d comes from the model's nodes. It then serves to focus
  // the same layer again.
  const int layer = d ? d->SLIndex : -1;
  // Apply makes the change, so the state has to be saved before it; a null result means no
  // instrument was set and the state is dropped.
  if (!AddUndo(UndoEditPreset)) return;
  RInstData* id = dlg->Apply();
  if (!id) {
    DeleteUndo();
    return;
  }
  sel_.CurrentInstrument = id;
  RebuildTree();
  GotoPreset(pd);
  GotoPresetLayer(layer);
  Sf2HasChanged();
}

// ---------------------------------------------------------------- copy and paste

void TCorvatForm::CopyCommand() {
  TSf2Riff* doc = GetCurrSf2();
  if (!doc) return;
  // While browsing, the preset in focus in the folders tree.
  if (browsing_) {
    browsePager_->Folders()->CopyPreset();
    return;
  }
  const int slot = browsing_ ? kBrowseSlot : activeTab_;
  QTreeView* tv = CurTab().Tree;
  TDocTreeModel* m = CurTab().Model;
  const QModelIndex focused = tv->currentIndex();
  if (!focused.isValid()) return;
  // Stores the node's data with its pointers, and besides that what is needed to find the element
  // again without them: file name, tab serial, and index or bank and number with the name.
  // ResolveCopyItem uses the pointers while the document is still open and the rest once it is
  // closed.
  auto makeItem = [&](const TTreeData& d) {
    TCopyItem it;
    it.Data = d;
    it.Name = doc->FileName;
    it.DocSerial = tabs_[slot].Serial;
    switch (d.iType) {
      case TNodeType::nSample:
        it.SampleIndex = doc->IndexOfSample(d.SD);
        it.ElementName = d.SD ? d.SD->SName : "";
        break;
      case TNodeType::nInstrument:
      case TNodeType::nSplit:
        it.InstIndex = doc->IndexOfInst(d.Inst);
        it.ElementName = d.Inst ? d.Inst->IName : "";
        break;
      case TNodeType::nPreset:
      case TNodeType::nLayer:
        if (d.Prst) {
          it.Bank = d.Prst->Bank;
          it.Preset = d.Prst->Preset;
          it.ElementName = d.Prst->PresetName;
        }
        if (d.Inst) it.InstIndex = doc->IndexOfInst(d.Inst);
        break;
      default:
        break;
    }
    // Items are appended and the list is emptied by paste, so several copies in a row, even from
    // different tabs, are pasted together.
    copyList_.push_back(std::move(it));
  };
  const QModelIndexList selected = tv->selectionModel()->selectedIndexes();
  // With at most one node selected, the focused one is copied, which can also be a split or a
  // layer. With more, just the selected children of the three roots are taken, presets first, then
  // instruments and samples; selected splits and layers are left out.
  if (selected.size() <= 1) {
    if (const TTreeData* d = m->NodeData(focused)) makeItem(*d);
  } else {
    for (TNodeType root : {TNodeType::nPresets, TNodeType::nInstruments, TNodeType::nSamples}) {
      const QModelIndex r = m->RootIndex(root);
      for (int row = 0; row < m->rowCount(r); ++row) {
        const QModelIndex i = m->index(row, 0, r);
        if (tv->selectionModel()->isSelected(i))
          if (const TTreeData* d = m->NodeData(i)) makeItem(*d);
      }
    }
  }
  EnablePaste();
}

// Fills item.Data with pointers that hold now and sets source to the document they belong to. It
// returns false if the element is gone or is no longer the same. A file that has to be read again
// goes into opened, which owns it, so the caller must keep opened alive for as long as it uses the
// item.
bool TCorvatForm::ResolveCopyItem(TCopyItem& item, std::vector<std::unique_ptr<TSf2Riff>>& opened,
                                  TSf2Riff*& source) {
  source = nullptr;
  // The very document the item was copied from, still open: its pointers hold
  // as long as the elements are still in it.
  for (int s = 0; s <= kBrowseSlot; ++s)
    if (tabs_[s].Doc && tabs_[s].Serial == item.DocSerial) {
      TSf2Riff* d = tabs_[s].Doc.get();
      TTreeData& t = item.Data;
      // The pointers are looked up in the document before they are followed: the split and layer
      // counts are read after the owner was found. The order of the && terms matters, as a deleted
      // instrument must not be asked for its splits.
      const bool live = [&] {
        switch (t.iType) {
          case TNodeType::nSample: return d->IndexOfSample(t.SD) >= 0;
          case TNodeType::nInstrument: return d->IndexOfInst(t.Inst) >= 0;
          case TNodeType::nSplit: return d->IndexOfInst(t.Inst) >= 0 && t.SLIndex < t.Inst->numSplits();
          case TNodeType::nPreset: return d->PresetDataExists(t.Prst);
          case TNodeType::nLayer:
            return d->PresetDataExists(t.Prst) && t.SLIndex < t.Prst->numLayers() &&
                   (!t.Inst || d->IndexOfInst(t.Inst) >= 0);
          default: return false;
        }
      }();
      // The document is open but the element was deleted. The search by name is not tried then, so
      // another element cannot take its place.
      if (!live) return false;
      source = d;
      return true;
    }
  // Closed (or saved under a new name) since the copy: find the element again
  // in the file by its position and name.
  std::error_code ec;
  if (item.Name.empty() || !std::filesystem::exists(item.Name, ec)) return false;
  // Paths are compared in canonical form so that different spellings of one file match. The
  // error_code versions report a failure through ec and do not throw.
  const std::string canon = std::filesystem::weakly_canonical(item.Name, ec).string();
  for (int s = 0; s <= kBrowseSlot; ++s)
    if (tabs_[s].Doc && std::filesystem::weakly_canonical(tabs_[s].Doc->FileName, ec).string() == canon) source = tabs_[s].Doc.get();
  // A file opened for an earlier item is used again, so ten items from one closed file read it
  // once. An open tab goes first.
  for (const auto& d : opened)
    if (!source && std::filesystem::weakly_canonical(d->FileName, ec).string() == canon) source = d.get();
  if (!source) {
    auto temp = std::make_unique<TSf2Riff>(item.Name, false);
    // A FileType of 255 is taken as a failed load. The temporary document is dropped here and the
    // item counts as not found.
    if (temp->FileType == 255) return false;
    source = temp.get();
    opened.push_back(std::move(temp));
  }
  TTreeData& t = item.Data;
  switch (t.iType) {
    case TNodeType::nSample: {
      if (item.SampleIndex < 0 || item.SampleIndex >= source->NumWavSamples()) return false;
      t.SD = source->AllSamples[item.SampleIndex].get();
      // The position alone proves little, since the file may have changed since the copy. A
      // different name at that place means another sample.
      return t.SD->SName == item.ElementName;
    }
    case TNodeType::nInstrument:
    case TNodeType::nSplit: {
      if (item.InstIndex < 0 || item.InstIndex >= static_cast<int>(source->AllInsts.size())) return false;
      t.Inst = source->AllInsts[item.InstIndex].get();
      return t.Inst->IName == item.ElementName && (t.iType == TNodeType::nInstrument || t.SLIndex < t.Inst->numSplits());
    }
    case TNodeType::nPreset:
    case TNodeType::nLayer: {
      t.Prst = nullptr;
      // Presets are found by bank, number and name, not by position, so a changed order in the
      // list does no harm.
      for (auto& p : source->AllPresets)
        if (p->Bank == item.Bank && p->Preset == item.Preset && p->PresetName == item.ElementName) t.Prst = p.get();
      if (!t.Prst) return false;
      if (t.iType == TNodeType::nLayer) {
        if (t.SLIndex >= t.Prst->numLayers()) return false;
        // The copied instrument pointer belonged to the closed document, so it is replaced by the
        // one this layer uses in the newly found source.
        t.Inst = t.Prst->Layers[t.SLIndex].Instrument;
      }
      return true;
    }
    default:
      return false;
  }
}

void TCorvatForm::PasteCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  if (copyList_.empty()) {
    EnablePaste();
    return;
  }
  // Splits go to the instrument in focus, layers to the preset in focus.
  const TTreeData* focus = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  // Stays empty where the focus does not fit. Copied splits without an instrument in focus, and
  // layers without a preset, are then left out below without being counted as skipped.
  TPasteTarget target;
  if (focus && focus->Inst && (focus->iType == TNodeType::nInstrument || focus->iType == TNodeType::nSplit))
    target.Instrument = focus->Inst;
  if (focus && focus->Prst && (focus->iType == TNodeType::nPreset || focus->iType == TNodeType::nLayer))
    target.Preset = focus->Prst;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TPlaybackHold hold(*this);
  // Each item is found again in its document (a closed file is opened once
  // for the paste); those that are gone are skipped.
  std::vector<std::unique_ptr<TSf2Riff>> opened;
  std::vector<TPasteItem> items;
  int skipped = 0;
  bool splits = false, layers = false;
  for (const TCopyItem& copied : copyList_) {
    TCopyItem item = copied;
    // A reference into the local copy, not a copy of its own: ResolveCopyItem renews the pointers
    // in item, and the lines that fill p below must see the new ones.
    const TTreeData& d = item.Data;
    TPasteItem p;
    switch (d.iType) {
      case TNodeType::nSample: p.Kind = TPasteKind::Sample; break;
      case TNodeType::nInstrument: p.Kind = TPasteKind::Instrument; break;
      case TNodeType::nPreset: p.Kind = TPasteKind::Preset; break;
      case TNodeType::nSplit:
        if (!target.Instrument) continue;
        p.Kind = TPasteKind::Split;
        break;
      case TNodeType::nLayer:
        if (!target.Preset) continue;
        p.Kind = TPasteKind::Layer;
        break;
      default:
        continue;
    }
    TSf2Riff* src = nullptr;
    if (!ResolveCopyItem(item, opened, src) || !src) {
      if (p.Kind == TPasteKind::Preset) UserIO().Error("Paste: Invalid Preset source!");
      else ++skipped;
      continue;
    }
    p.Source = src;
    p.Sample = d.SD;
    p.Instrument = d.Inst;
    p.Preset = d.Prst;
    p.Index = d.SLIndex;
    splits = splits || p.Kind == TPasteKind::Split;
    layers = layers || p.Kind == TPasteKind::Layer;
    items.push_back(p);
  }
  // Set before PasteElements so that the selection passed to it already names the element that is
  // about to change.
  if (splits) sel_.CurrentInstrument = target.Instrument;
  if (layers) sel_.CurrentPreset = target.Preset;
  // Both values are read before the list is cleared below. They tell whether one thing was copied,
  // in which case the pasted element gets the focus.
  const bool single = copyList_.size() == 1;
  const TNodeType singleKind = copyList_.front().Data.iType;
  const TPasteResult r =
      PasteElements(doc, items, target, {sel_.CurrentPreset, sel_.CurrentInstrument, sel_.CurrentSample});
  copyList_.clear();
  EnablePaste();
  SetUndoHint();
  RebuildTree();
  if (single) {
    if (singleKind == TNodeType::nInstrument && r.LastInstrument) GotoInstrument(r.LastInstrument, true);
    else if (singleKind == TNodeType::nPreset && r.LastPreset) GotoPreset(r.LastPreset);
    else if (singleKind == TNodeType::nLayer && layers) GotoPreset(target.Preset);
  }
  QApplication::restoreOverrideCursor();
  if (skipped)
    UserIO().Information(std::to_string(skipped) +
                         " copied item(s) could not be found any more (deleted or changed since the copy) and were skipped.");
  Sf2HasChanged();
}

// ---------------------------------------------------------------- delete

void TCorvatForm::DeleteCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  QTreeView* tv = CurTab().Tree;
  TDocTreeModel* m = CurTab().Model;
  QItemSelectionModel* sm = tv->selectionModel();
  const QModelIndex focused = tv->currentIndex();
  if (!sm->hasSelection() && !focused.isValid()) {
    UserIO().Error("Nothing selected!");
    return;
  }
  const TPlaybackHold hold(*this);
  // The selected presets, instruments and samples, else the split or layer in focus.
  TDeleteRequest req;
  // Remembers the row of each element in the request, so that those refused can be deselected
  // later. The element is kept as a bare address for comparison.
  std::vector<std::pair<QModelIndex, const void*>> rows;
  auto collect = [&](TNodeType root, auto&& f) {
    const QModelIndex r = m->RootIndex(root);
    for (int row = 0; row < m->rowCount(r); ++row) {
      const QModelIndex i = m->index(row, 0, r);
      if (sm->isSelected(i))
        if (const TTreeData* d = m->NodeData(i)) rows.emplace_back(i, f(*d));
    }
  };
  // The lambda adds the pointer to the request and returns it by value, so it stays right when the
  // vector grows.
  collect(TNodeType::nPresets, [&](const TTreeData& d) { return req.Presets.emplace_back(d.Prst); });
  collect(TNodeType::nInstruments, [&](const TTreeData& d) { return req.Instruments.emplace_back(d.Inst); });
  collect(TNodeType::nSamples, [&](const TTreeData& d) { return req.Samples.emplace_back(d.SD); });
  // A split or layer is taken from the focus, not from the selection, as the collecting above
  // looks just at the children of the roots.
  if (const TTreeData* d = focused.isValid() ? m->NodeData(focused) : nullptr) {
    if (d->iType == TNodeType::nSplit) req.SplitOf = d->Inst;
    else if (d->iType == TNodeType::nLayer) req.LayerOf = d->Prst;
    if (req.SplitOf || req.LayerOf) req.Index = d->SLIndex;
  }
  // Passed in as the current selection and read back afterwards, so sel_ takes over what
  // DeleteElements leaves in it.
  TUndoSelection us{sel_.CurrentPreset, sel_.CurrentInstrument, sel_.CurrentSample};
  const TDeleteResult r = DeleteElements(doc, req, us, cutYesToAll_);
  sel_ = {us.CurrentPreset, us.CurrentInstrument, us.CurrentSample};
  // What could not be deleted is selected no more.
  for (const auto& [index, element] : rows)
    if (std::find(r.RefusedInstruments.begin(), r.RefusedInstruments.end(), element) != r.RefusedInstruments.end() ||
        std::find(r.RefusedSamples.begin(), r.RefusedSamples.end(), element) != r.RefusedSamples.end())
      sm->select(index, QItemSelectionModel::Deselect);
  SetUndoHint();
  if (!r.Changed()) return;
  ValidateSelection();
  RebuildTree();
  if (r.InstrumentsChanged && sel_.CurrentInstrument) GotoInstrument(sel_.CurrentInstrument, false);
  ShowZoneViews();
  if (r.PresetsDeleted || r.LayerDeleted) {
    const QModelIndex root = m->RootIndex(TNodeType::nPresets);
    // Focuses the current preset if it is still there, else the first one, else nothing.
    QModelIndex target = sel_.CurrentPreset ? m->IndexOfPreset(sel_.CurrentPreset) : QModelIndex();
    if (!target.isValid() && m->rowCount(root)) target = m->index(0, 0, root);
    if (target.isValid()) FocusNode(target);
    if (r.LayerDeleted && !r.PresetsDeleted && req.LayerOf && doc->PresetDataExists(req.LayerOf)) {
      // The focus goes to the layer that moved up into the gap. If the last one was deleted, it
      // goes to the new last: index 3 of four layers leaves three, so min(3, 2) gives 2.
      const int to = std::min(req.Index, req.LayerOf->numLayers() - 1);
      const QModelIndex li = m->IndexOfLayer(req.LayerOf, to);
      if (li.isValid()) FocusNode(li);
    }
  }
  Sf2HasChanged();
}

// ---------------------------------------------------------------- copy samples, undo

void TCorvatForm::CopySamplesCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  // Counts the open documents in the tabs. Copying needs a source besides the target, hence at
  // least two.
  int open = 0;
  for (int t = 0; t < kTabs; ++t) open += tabs_[t].Doc ? 1 : 0;
  if (open < 2) {
    UserIO().Error("You can only copy samples from another SoundFont (in another tab).");
    return;
  }
  const TPlaybackHold hold(*this);
  TNewSplitsForm* dlg = NewSplitsForm();
  dlg->setWindowTitle("Copy/Paste Wave Samples");
  dlg->lblName->setText("====== Copy samples only! ======");
  dlg->edName->setVisible(false);
  dlg->FillList(1, Sources());
  dlg->cbAssignToKeys->setEnabled(false);
  const int r = Exec(*dlg);
  // Puts the shared dialog back for the instrument and split commands. It is called on each way
  // out below, and after CheckedSamples has been read.
  auto restore = [dlg] {
    dlg->edName->setVisible(true);
    dlg->rgSamplesOrSplits->setVisible(true);
    dlg->cbAssignToKeys->setEnabled(true);
  };
  TSf2Riff* src = dlg->SourceDocument();
  // The own document can be chosen as source too, but there is nothing to copy from it.
  if (r != QDialog::Accepted || !src || src == doc) {
    restore();
    return;
  }
  if (!AddUndo(UndoNewSamples)) {
    restore();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int n = CopySamplesWithPartners(doc, src, dlg->CheckedSamples());
  QApplication::restoreOverrideCursor();
  restore();
  if (n == 0) {
    DeleteUndo();
    return;
  }
  doc->FChanged = true;
  newSamples_ = true;
  RebuildTree();
  Sf2HasChanged();
}

// Takes back the newest undo state and brings selection, tree and change mark in line with the
// restored document. The selection needs care because elements may have been replaced or removed
// by the restore.
void TCorvatForm::UndoCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_ || doc->UndoStates.empty()) return;
  const TPlaybackHold hold(*this);
  // Positions and numbers are noted before the restore, because the old pointers may not be usable
  // after it. The kind is read now as well, while its state is still on the stack.
  const int instIndex = sel_.CurrentInstrument ? doc->IndexOfInst(sel_.CurrentInstrument) : -1;
  const bool hadPreset = sel_.CurrentPreset != nullptr;
  const int bank = hadPreset ? sel_.CurrentPreset->Bank : -1, preset = hadPreset ? sel_.CurrentPreset->Preset : -1;
  const TUndoActions kind = doc->UndoStates.back()->UndoAction;
  TUndoSelection us{sel_.CurrentPreset, sel_.CurrentInstrument, sel_.CurrentSample};
  RestoreUndoState(doc, &us);
  sel_.CurrentPreset = us.CurrentPreset;
  sel_.CurrentInstrument = us.CurrentInstrument;
  sel_.CurrentSample = us.CurrentSample;
  // Gives null for an index out of range, such as -1 for no instrument or the place of a new
  // instrument that was just taken back.
  auto instAt = [&](int i) -> RInstData* {
    return i >= 0 && i < static_cast<int>(doc->AllInsts.size()) ? doc->AllInsts[i].get() : nullptr;
  };
  switch (kind) {
    case UndoPastePreset:
      // The preset that was selected came with the paste and is gone again, so the pointer must
      // not be kept.
      if (hadPreset && !doc->PresetExists(bank, preset)) sel_.CurrentPreset = nullptr;
      break;
    case UndoPasteInstr:
    case UndoNewInstr:
      sel_.CurrentInstrument = instAt(instIndex);
      break;
    case UndoEditInstr:
    case UndoEditSplit:
      if (instIndex >= 0 && instIndex < 65535) sel_.CurrentInstrument = instAt(instIndex);
      else if (kind == UndoEditSplit) sel_.CurrentInstrument = nullptr;
      break;
    default:
      break;
  }
  // Runs after the corrections above and before the views are rebuilt, since those work from the
  // selection.
  ValidateSelection();
  // An undone change of the file information does not touch the tree, so it keeps its state; the
  // information page is shown instead further down.
  if (kind != UndoEditInfo) {
    RebuildTree();
    CurTab().Tree->expand(CurTab().Model->RootIndex(TNodeType::nPresets));
    if (!sel_.CurrentInstrument && instIndex >= 0) sel_.CurrentInstrument = instAt(instIndex);
  }
  // Back where the file is: unchanged again.
  const int tab = activeTab_;
  // The document counts as unchanged when the stack is back at the depth noted in CleanDepth and
  // nothing was changed past the undo system. With CleanDepth 2, two states left give unchanged,
  // one or three give changed. A negative depth means there is no such point, so the document
  // stays changed.
  doc->FChanged = !(tabs_[tab].CleanDepth >= 0 && !tabs_[tab].ChangedWithoutUndo &&
                    static_cast<int>(doc->UndoStates.size()) == tabs_[tab].CleanDepth);
  SetUndoHint();
  Sf2HasChanged();
  ShowZoneViews();
  if (kind == UndoEditInfo) {
    ShowFileInfo();
    pages_->setCurrentIndex(0);
  } else {
    const QModelIndex cur = CurTab().Tree->currentIndex();
    // Treated like a click by the user, so that the pages show the element in focus as it is after
    // the undo.
    if (cur.isValid()) OnTreeClicked(cur);
  }
}

}  // namespace zanit
