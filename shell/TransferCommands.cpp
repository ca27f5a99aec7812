// The preset transfer, rename, auto-name, purge and stereo-pair commands of
// the main window: dialogs and tree upkeep around the core operations.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeView>

#include "CorvatForm.h"
#include "DocText.h"
#include "KeyRegionForm.h"
#include "KeyRegions.h"
#include "PresetTransfer.h"
#include "TransferDialogs.h"

namespace zanit {

// Connects actions by their object names, so the actions and splitsForm_ must exist before this
// runs. Several names share one handler and therefore behave alike.
void TCorvatForm::BuildTransferCommands() {
  const std::pair<const char*, void (TCorvatForm::*)()> commands[] = {
      {"actCopyPresets", &TCorvatForm::CopyPresetsCommand},
      {"tmCopyPresets", &TCorvatForm::CopyPresetsCommand},
      {"actEditName", &TCorvatForm::EditNameCommand},
      {"tmEditName", &TCorvatForm::EditNameCommand},
      {"actAutoNameSamples", &TCorvatForm::AutoNameSamplesCommand},
      {"actAutoNameInsts", &TCorvatForm::AutoNameInstrumentsCommand},
      {"actAutoNamePresets", &TCorvatForm::AutoNamePresetsCommand},
      {"actPurge", &TCorvatForm::PurgeCommand},
      {"actCheckLinks", &TCorvatForm::CheckLinksCommand},
      {"tmCheckLinks", &TCorvatForm::CheckLinksCommand},
  };
  for (auto& [name, fn] : commands) connect(findChild<QAction*>(name), &QAction::triggered, this, fn);
  // The lambda drops the bool that triggered sends, because ArrangeSplitsCommand takes an
  // instrument pointer and should run with its default argument here.
  for (auto name : {"actArrangeSplits", "tmArrange"})
    connect(findChild<QAction*>(name), &QAction::triggered, this, [this] { ArrangeSplitsCommand(); });
  connect(splitsForm_, &TSplitsForm::arrangeRequested, this, [this] { ArrangeSplitsCommand(); });
}

// Arranges the given instrument, or the focused one when none is given. True means the dialog
// stored something and the tree was rebuilt.
bool TCorvatForm::ArrangeSplitsCommand(RInstData* id) {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return false;
  StopPlayback();
  if (!id) id = FocusedInstrument(true);
  // An instrument that this document does not list is refused before the selection changes.
  if (!id || doc->IndexOfInst(id) < 0) return false;
  sel_.CurrentInstrument = id;
  // The split count is tested first, so an instrument with nothing to arrange adds no undo state.
  if (id->numSplits() < 2 || !AddUndo(UndoEditSplit)) return false;
  // Counted after AddUndo, so the number includes the state just added. The check after the dialog
  // removes that state only if the count is still the same.
  const size_t states = doc->UndoStates.size();
  splitsForm_->SplitsUpdate(id, -1);
  TKeyRegionForm dlg(this);
  dlg.pbKeyboard->MiddleCIsC3 = MiddleCIsC3();
  dlg.SelectSplit = [this](int split) { splitsForm_->SelectSplit(split); };
  dlg.Fill(doc, id, ArrangeEntries(*id));
  prompts_->ExecDialog(dlg);
  // Closed without storing anything: no change and no state left behind.
  if (!dlg.Stored()) {
    if (doc->UndoStates.size() == states) DeleteUndo();
    return false;
  }
  RebuildTree();
  DocumentChanged();
  return true;
}

void TCorvatForm::CopyPresetsCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  StopPlayback();
  // The pointers are borrowed from the tabs, which keep ownership. The active tab is left out
  // because it is the target.
  std::vector<TSf2Riff*> sources;
  for (int t = 0; t < kTabs; ++t)
    if (t != activeTab_ && tabs_[t].Doc) sources.push_back(tabs_[t].Doc.get());
  if (sources.empty()) {
    UserIO().Information("There are no open SoundFonts to copy from!");
    return;
  }
  TCopyPresetsForm dlg(this);
  dlg.Fill(sources);
  if (prompts_->ExecDialog(dlg) != QDialog::Accepted || !dlg.Source()) return;
  const std::vector<RPresetData*> chosen = dlg.CheckedPresets();
  if (chosen.empty()) {
    UserIO().Information("Nothing to do...");
    return;
  }
  // Override cursors form a stack, so this call needs the matching restore before any return.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::vector<RPresetData*> pasted = PastePresetsInto(doc, chosen, dlg.Policy(), dlg.ReuseInstruments());
  QApplication::restoreOverrideCursor();
  // Runs before the empty test, so the dialog is cleaned up even when nothing was pasted.
  dlg.CleanUp();
  if (pasted.empty()) return;
  RebuildTree();
  // The tree is rebuilt first so that it already holds the pasted presets when the last of them is
  // selected.
  GotoPreset(pasted.back());
  DocumentChanged();
}

void TCorvatForm::EditNameCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  // Null without a document, while browsing, or when the current index has no node data. The
  // document is tested first, so the tab's model is not touched without one.
  const TTreeData* d = doc && !browsing_ ? CurTab().Model->NodeData(CurTab().Tree->currentIndex()) : nullptr;
  if (!d) return;
  // Places the dialog 10 pixels in from the pane's left edge and 20 above its top.
  const QPoint at = treePane_->mapToGlobal(QPoint(10, -20));
  bool changed = false;
  switch (d->iType) {
    case TNodeType::nSample: {
      TEditSNameForm dlg(this);
      dlg.move(at);
      dlg.Setup(doc->IndexOfSample(d->SD), d->SD->SName);
      if (prompts_->ExecDialog(dlg) != QDialog::Accepted) return;
      changed = RenameSampleTo(doc, d->SD, ToDoc(dlg.edName->text()));
      break;
    }
    case TNodeType::nInstrument: {
      TEditNameForm dlg(this);
      dlg.move(at);
      dlg.Setup(d->Inst->IName, false, 0, 0);
      if (prompts_->ExecDialog(dlg) != QDialog::Accepted) return;
      changed = RenameInstrumentTo(doc, d->Inst, ToDoc(dlg.edName->text()));
      break;
    }
    case TNodeType::nPreset: {
      RPresetData* pd = d->Prst;
      sel_.CurrentPreset = pd;
      TEditNameForm dlg(this);
      dlg.move(at);
      dlg.Setup(pd->PresetName, true, pd->Bank, pd->Preset);
      // A taken bank:preset shows the dialog again with the user's input.
      for (;;) {
        if (prompts_->ExecDialog(dlg) != QDialog::Accepted) return;
        const int bank = dlg.spBank->value(), preset = dlg.spPreset->value();
        // Worked out before the rename, which may change the very numbers it compares. A preset
        // that keeps its own bank:preset is not taken: 0:5 left at 0:5 ends the loop, while 0:5
        // moved to an existing 0:6 shows the dialog again.
        const bool taken = (bank != pd->Bank || preset != pd->Preset) && doc->PresetExists(bank, preset);
        changed = RenamePresetTo(doc, pd, bank, preset, ToDoc(dlg.edName->text()));
        if (!taken) break;
      }
      break;
    }
    default:
      return;
  }
  if (!changed) return;
  RebuildTree();
  DocumentChanged();
}

void TCorvatForm::AutoNameSamplesCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  // The naming runs only when the tests before it pass. If it reports no change, the tree and the
  // document's state are left alone.
  if (!doc || browsing_ || !AutoNameSamples(doc)) return;
  RebuildTree();
  DocumentChanged();
}

void TCorvatForm::AutoNameInstrumentsCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_ || !AutoNameInstruments(doc)) return;
  RebuildTree();
  DocumentChanged();
}

void TCorvatForm::AutoNamePresetsCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  const TAnswer a = UserIO().Ask(
      "Do you want to use the simple format \"Bank:Preset\" (press \"Yes\")?\nIf not, press \"No\" for the extended "
      "format \"Bank:Preset OLDNAME\"",
      btnYes | btnNo | btnCancel);
  // Cancel is tested first, so nothing is renamed then. No passes true for the extended format,
  // Yes passes false for the simple one.
  if (a == TAnswer::Cancel || !AutoNamePresets(doc, a == TAnswer::No)) return;
  RebuildTree();
  DocumentChanged();
}

void TCorvatForm::PurgeCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  // With cutYesToAll_ set, the question is skipped and the purge starts at once.
  if (!cutYesToAll_ &&
      UserIO().Ask("This will remove all unused Instruments and Audio Samples! Are you sure you want to continue?",
                   btnYes | btnNo) != TAnswer::Yes)
    return;
  // Created after the question, so a refusal never reaches it. It lives until the function returns
  // and so spans the purge, the rebuild and the message.
  const TPlaybackHold hold(*this);
  const TPurgeResult r = PurgeUnusedElements(doc);
  if (!r.Done) return;
  // The purge may have removed the selected elements, so the selection is checked before the tree
  // is rebuilt.
  ValidateSelection();
  // A finished purge that removed nothing still shows its message, but does not mark the document
  // as changed.
  if (r.Instruments || r.Samples) {
    RebuildTree();
    DocumentChanged();
  }
  SetUndoHint();
  UserIO().Information(PurgeMessage(r));
  ShowFileInfo();
}

void TCorvatForm::CheckLinksCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return;
  const TPlaybackHold hold(*this);
  TfCheckLRResults dlg(doc, *prompts_, this);
  dlg.LastFolder = lastFilePath_;
  // Lets the dialog show a sample in the main window while it is open. The dialog is local, so the
  // captured pointer is not kept past this call.
  dlg.GotoSample = [this](RSampleData* sd) { GotoSample(sd, true); };
  prompts_->ExecDialog(dlg);
  // The dialog's own flag decides, not the result of ExecDialog, so repairs show in the tree
  // however the dialog was closed.
  if (!dlg.Repaired()) return;
  RebuildTree();
  DocumentChanged();
}

}  // namespace zanit
