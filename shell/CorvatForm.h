#pragma once
// The main window: four document tabs plus the browse slot, the trees, the
// editor pages and the commands that work on them.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocTab.h"
#include "EditLayerForm.h"
#include "IgenEditForm.h"
#include "LayersForm.h"
#include "PresetVolumeForm.h"
#include "SplitsForm.h"
#include "DocTreeModel.h"
#include "EditorHost.h"
#include "FileDialogPrompts.h"
#include "GuiPrompts.h"
#include "KeyRangeView.h"
#include "KeyboardForm.h"
#include "KeyboardHost.h"
#include "NewZoneDialogs.h"
#include "Render.h"
#include "ReverbForm.h"
#include "SetupForm1.h"
#include "Sf2Undo.h"

class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeView;
class QPushButton;
class QToolButton;
class QMenu;
class QStatusBar;
class QScrollBar;
class QDialog;

namespace zanit {
class TBrowsePager;
class TBrowseCommands;
class TSf2History;
class TNewSplitsForm;
class TNewPresetForm;
class TFormSelectInstr;
class TRender;
class TSampleEditForm;
}  // namespace zanit

namespace zanit {

// A copied tree node. Its pointers are used only while the document it
// came from is still open (same serial) and the element still belongs to it;
// otherwise the element is looked up again by its position and name.
struct TCopyItem {
  TTreeData Data;
  std::string Name;  // the source document's file name
  uint64_t DocSerial = 0;
  int InstIndex = -1;    // instrument, split and layer items
  int SampleIndex = -1;  // sample items
  int Bank = -1, Preset = -1;  // preset and layer items
  std::string ElementName;
};

class TCorvatForm : public QMainWindow, public IEditorHost {
  Q_OBJECT
  friend class TDialogPreviewHost;

 public:
  static constexpr int kTabs = 4;
  static constexpr int kBrowseSlot = 4;

  explicit TCorvatForm(QWidget* parent = nullptr);
  ~TCorvatForm() override;

  // --- documents ---
  // Opens `path` into tab `tab` (the active tab when -1); false when refused.
  // `forceNew`: open even when the file is open in another tab. `askSave`
  // false: the tab's changed document was asked about already.
  bool OpenSoundFont(const std::string& path, int tab = -1, bool forceNew = false, bool askSave = true);
  // Frees the document of `tab` (no questions asked here).
  void CloseTab(int tab);
  // "Save SoundFont?" for a changed document; false when the user cancelled
  // or the save failed (the document then stays open and changed).
  bool AskSaveChanges(int tab);
  // The commands: Close asks first; Save and Save As write through the core.
  bool CloseCommand(int tab);
  int SaveCommand();
  int SaveAsCommand();
  // File > Export > SFZ: every preset of the bank into a chosen folder.
  void ExportSfzCommand();
  TSf2Riff* GetCurrSf2() const;
  bool CheckIfSoundFontExists(int slot) const;
  int ActiveTab() const { return activeTab_; }
  void SelectTab(int tab);
  void NextTab();

  // --- selection and navigation ---
  const TCurrentSelection& Selection() const { return sel_; }
  void GotoPreset(int bank, int preset);
  // The node of this very preset (bank and number may be shared).
  void GotoPreset(const RPresetData* pd);
  void GotoInstrument(RInstData* id, bool back);
  void GotoSample(RSampleData* sd, bool back);
  void GotoInstruSplit(int split);
  void GotoPresetLayer(int layer);
  void AddNavHistory();
  void GoBack();
  void GotoLink();
  void PreviousPreset();
  void NextPreset();
  // The "Samples", "Instruments" and "Presets" buttons (and the page tabs):
  // each goes to the current item of its kind, or takes one from the
  // other selections.
  void NavigateSamples();
  void NavigateInstruments();
  void NavigatePresets();
  void StepPreset(int step);
  // Moves split `from` of the instrument to the position of split `to`.
  bool DropSplit(RInstData* id, int from, int to);

  // Shows the active document's state again (caption, undo hint, statistics,
  // document list) and tells the pages and editors (Events()).
  void Sf2HasChanged();

  // --- the editor host the pages and editors work through ---
  TSf2Riff* ActiveDocument() const override { return GetCurrSf2(); }
  const TCurrentSelection& CurrentSelection() override;
  bool RecordUndo(TUndoActions kind) override { return AddUndo(kind); }
  void DocumentChanged() override;
  TDocumentEvents& Events() override { return events_; }
  TRender* EngineToPlay(bool forPreset) override { return EnsureEngine(forPreset); }
  void ShowStatus(int panel, const QString& text) override;
  bool MiddleCIsC3() override;
  IGuiPrompts& Prompts() override { return *prompts_; }
  // Who answers the prompts (tests); null: the program's own dialogs.
  void SetPrompts(IGuiPrompts* prompts) { prompts_ = prompts ? prompts : &dialogPrompts_; }

  // --- editing commands ---
  void NewPresetCommand();
  void NewLayersCommand();
  void NewInstrumentCommand();
  // `direct`: called by New Instrument for its new instrument, without the
  // dialog being shown again.
  void NewSplitsCommand(bool direct = false);
  void AddSamplesCommand();
  void ChangeInstrumentCommand();
  void CopyCommand();
  void PasteCommand();
  void DeleteCommand();
  void CopySamplesCommand();
  void UndoCommand();
  bool AddUndo(TUndoActions kind);
  void DeleteUndo();
  void SetUndoHint();
  QString UndoHint() const;
  void AddLayersFromDialog(RPresetData* pd, bool rebuildEach);
  const std::vector<TCopyItem>& CopyList() const { return copyList_; }

  // --- file commands ---
  void NewCommand();
  void SaveWorkspaceCommand();
  void OpenWorkspaceCommand();
  // The start-up load: the workspace ("Load config", or when the user
  // agrees), else the last SoundFont; `withFiles`: the command line names
  // files, which are opened instead. Shows the about-themes notice once.
  void LoadWorkspaceAtStart(bool withFiles = false);
  void ShowAboutThemes();
  bool SnapshotCommand();
  // The snapshots of `sf2` (the active document's when empty); with a
  // dialog, the one the user chose to read (else empty).
  std::string ListSnapshots(const std::string& sf2, bool opening, bool showDialog);
  bool OpenSnapshotFile(const std::string& path);
  void StopPlayback();

  // The engine, started on demand for the current preset (layers keyboard)
  // or instrument (splits keyboard); null when it cannot start.
  TRender* EnsureEngine(bool forPreset);
  // What the keyboards play: the current preset, or the current instrument
  // as the splits grid's play options say.
  TPlaySource PlaySourceFor(bool forPreset);
  TRender* Engine() const { return engine_.get(); }
  TKeyboardForm* LayersKeyboard() const { return layersKeyboard_; }
  TKeyboardForm* SplitsKeyboard() const { return splitsKeyboard_; }
  TKeyRangeView* PresetKeyRanges() const { return presetKeyRanges_; }
  TKeyRangeView* SplitsKeyRanges() const { return splitsKeyRanges_; }
  // Focuses the keyboard of the visible Preset or Instrument page and starts
  // the synthesizer (F4).
  void FocusKeyboard();
  // "Setup" (only the "IO Ports" page for the Input button).
  void SetupCommand(bool ioPortsOnly = false);
  void ReverbCommand();
  // The Input button pressed (starts the engine for the MIDI input) or released.
  void InputCommand(bool pressed);
  TNewSplitsForm* NewSplitsForm();
  TNewPresetForm* NewPresetForm();
  TFormSelectInstr* SelectInstrForm();
  QTreeView* Tree(int tab) const { return tabs_[tab].Tree; }
  TDocTreeModel* Model(int tab) const { return tabs_[tab].Model; }
  QTabWidget* Pages() const { return pages_; }
  QAction* Action(const QString& name) const;
  QString DocumentListRow(int tab) const;
  // The tool bar button Alt+`letter` presses now (none: no button takes it).
  QAction* ToolbarMnemonicTarget(char letter) const;

  // Reads and writes the window's own settings.
  void RestoreSettings();
  void SaveSettings();
  const std::string& LastSf2File() const { return lastSf2File_; }
  const std::string& LastFilePath() const { return lastFilePath_; }
  const std::string& ManyFilesPath() const { return manyFilesPath_; }
  // --- browsing and the file history (BrowseCommands.cpp) ---
  TBrowsePager* BrowsePager() const { return browsePager_; }
  TSf2Riff* BrowseDocument() const { return tabs_[kBrowseSlot].Doc.get(); }
  bool Browsing() const { return browsing_; }
  const TSf2History& Sf2History() const;
  // Reads "Sf2Pool" (start-up).
  void ReadSf2Pool();
  // Updates the history entries of tab `tab` (-1: all four) and writes them.
  void StoreHistory(int tab);
  // The drop-down of "&Open File", as it is built when it opens.
  QMenu* HistoryMenu() const { return historyMenu_; }
  // Files dropped on row `tab` of the document list open in that tab.
  bool DropFilesOnTab(int tab, const QStringList& files);

  // Handles a command line (from this start or a second one): opens its
  // files, goes to its "/bank:preset" and reports the files it cannot open.
  void HandleArguments(const QStringList& args);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBars();
  void BuildCentral();
  void BuildTreeMenu();
  QWidget* CreateBrowsePager(QWidget* parent);
  void BuildHistoryMenu();
  void RestoreHistoryPosition(int tab);
  void BrowseScrollTo(int row);
  bool BrowseEventFilter(QObject* obj, QEvent* ev);
  friend class TBrowseCommands;
  std::unique_ptr<TBrowseCommands> browse_;
  TBrowsePager* browsePager_ = nullptr;
  QMenu* historyMenu_ = nullptr;
  QAction* Add(const QString& objName, const QString& text, const QKeySequence& key = {});
  void OnTreeClicked(const QModelIndex& index);
  void FocusNode(const QModelIndex& index);
  void ShowFileInfo();
  void ShowStatistics();
  void SaveFileInfo();
  void EnableCommands(bool on);
  void UpdateNodeCommands();
  // The tree menu's items as it opens.
  void UpdateTreeMenu();
  void UpdateDocumentList();
  void ValidateSelection();
  void OnOpen();
  void OnAbout();
  void OnHelpFile();
  void SetTreeShortcutsActive(bool treeHasFocus);
  void ApplyTheme(const QString& name);
  int Exec(QDialog& dlg);
  // The Save As dialog for tab `tab`'s document; a file another tab holds
  // is refused (that tab would go on showing, and later save, the old one).
  bool ChooseSaveTargetDialog(int tab, std::string& name);
  // The tab other than `except` whose document is the file `file`; -1: none.
  int TabOfFile(const std::string& file, int except) const;
  TDocSources Sources() const;
  // Rebuilds the active tree keeping the current node where it still exists.
  void RebuildTree(int tab = -1);
  void EnablePaste();
  bool KeyboardHoldsPCKey(QChar letter) const;
  void BuildSnapshotMenu();
  // An open document reads sample data from `file`.
  bool FileInUse(const std::string& file) const;
  // "Zanit SoundFont 0".."3": the file of each tab, deleted for an empty one.
  void WriteWorkspaceKeys(class ConfigStore& cs) const;
  RPresetData* FocusedPreset(bool allowLayer) const;
  RInstData* FocusedInstrument(bool allowSplit) const;
  // The document a copy item's elements live in (a file no tab holds any
  // more is opened once into `opened`) with the item's pointers made right;
  // false when the element cannot be found.
  bool ResolveCopyItem(TCopyItem& item, std::vector<std::unique_ptr<TSf2Riff>>& opened, TSf2Riff*& source);

  // Stops playback and keeps any engine from starting until the command that
  // made it is over: a queued start from the MIDI input could otherwise run
  // inside the command's message boxes, on elements it is about to delete.
  class TPlaybackHold {
   public:
    explicit TPlaybackHold(TCorvatForm& w) : w_(w) {
      w_.StopPlayback();
      ++w_.holdDepth_;
    }
    ~TPlaybackHold() { --w_.holdDepth_; }
    TPlaybackHold(const TPlaybackHold&) = delete;
    TPlaybackHold& operator=(const TPlaybackHold&) = delete;

   private:
    TCorvatForm& w_;
  };
  int holdDepth_ = 0;
  // MIDI input asks for engines; after a refusal it is told "no" for a
  // moment instead of waiting at every message.
  std::atomic<bool> midiStartPending_{false};
  std::atomic<int64_t> midiRefusedUntil_{0};

  void ShowZoneViews();
  // The grids and zone editors of the Preset and Instrument pages.
  void BuildZoneEditors();
  void ShowZoneEditors();
  // The key-range maps, the zone grids, the split editor and the sample
  // editor let go of what they show of `doc` (of any document when null)
  // before it is freed.
  void ForgetDocumentPages(const TSf2Riff* doc);
  void CopyPasteSplit();
  void ReplaceSamples();
  void EditLayerModulators(int layer);
  void ChangeParamForAll();
  // Preset transfer, names and clean-up.
  void BuildTransferCommands();
  void CopyPresetsCommand();
  void EditNameCommand();
  void AutoNameSamplesCommand();
  void AutoNameInstrumentsCommand();
  void AutoNamePresetsCommand();
  void PurgeCommand();
  void CheckLinksCommand();
  // The region editor for `id` (the focused instrument when null); true
  // when it stored anything.
  bool ArrangeSplitsCommand(RInstData* id = nullptr);
  // Presets as files and the preset list (ExportCommands.cpp).
  void BuildExportCommands();
  void SavePresetsAsFilesCommand();
  void SavePresetListCommand();
  std::vector<RPresetData*> SelectedPresets();
  void ImportSoundFontsCommand();
  void AddSamplesInFolderCommand();
  QString ChooseFolder(const QString& caption, const std::string& start);
  bool DocumentForImport();  // the active tab's document, made new when the tab is empty
  void RememberManyFilesPath(const QString& folder);
  void AutosortSplits();
  // Notes held on a keyboard while their zone is edited start again, so
  // they sound with the new values at once.
  void RetriggerHeldNotes();
  // Drops loaded sample data nobody needs now (it is read again on demand).
  void FreeSamples();
  static uint64_t ChangeMark(const TSf2Riff* doc);
  // `pd` is one of `doc`'s presets. PresetDataExists alone looks in the
  // preset's own document, so a preset of the browse document (or another
  // tab) would pass for one of this one.
  static bool IsPresetOf(const TSf2Riff* doc, const RPresetData* pd) {
    return doc && pd && pd->Sf2 == doc && doc->PresetDataExists(pd);
  }
  // The document of `tab` now matches its file.
  void MarkClean(int tab);
  TEngineConfig EngineConfigFromSettings() const;
  TSetupDevices SetupDevices();
  void ConnectMidiInput();
  void DisconnectMidiInput();
  // Starts the engine for a message from the MIDI port; when it cannot,
  // the port's messages are refused for a while.
  void StartEngineForMidi();
  bool MidiEngineRefused() const;

  // The four tabs and the browse slot.
  std::array<TDocTab, kTabs + 1> tabs_;
  // The active tab (not the browse slot).
  TDocTab& CurTab() { return tabs_[activeTab_]; }
  const TDocTab& CurTab() const { return tabs_[activeTab_]; }
  TDocumentEvents events_;
  TFileDialogPrompts dialogPrompts_{this};
  IGuiPrompts* prompts_ = &dialogPrompts_;
  TKeyboardHost layersHost_{*this, true};
  TKeyboardHost splitsHost_{*this, false};
  TKeyboardForm* layersKeyboard_ = nullptr;
  TKeyboardForm* splitsKeyboard_ = nullptr;
  TKeyRangeView* presetKeyRanges_ = nullptr;
  TKeyRangeView* splitsKeyRanges_ = nullptr;
  QLabel* layersKeyInfo_ = nullptr;
  QLabel* splitsKeyInfo_ = nullptr;
  uint64_t nextSerial_ = 0;
  std::vector<TCopyItem> copyList_;
  bool cutYesToAll_ = false;
  bool newInsts_ = false, newSamples_ = false;
  // The SoundFont to reopen at the next start, the folder of the last one
  // opened (open dialogs start there) and the folder of the commands that
  // work on many files; kept in "Files" at shutdown.
  std::string lastSf2File_, lastFilePath_, manyFilesPath_;
  std::string exportFolder_;  // chosen last by "Save Presets as files" in this run
  bool newConfig_ = false;
  bool readConfig_ = false;  // the workspace was loaded at start
  bool startLoadDone_ = false;
  TNewSplitsForm* newSplits_ = nullptr;
  TNewPresetForm* newPreset_ = nullptr;
  TFormSelectInstr* selectInstr_ = nullptr;
  QMenu* snapshotMenu_ = nullptr;
  std::vector<std::string> snapshotList_;
  class TReverbForm* reverbForm_ = nullptr;
  std::optional<TReverbParams> reverbParams_;
  // Last member: goes first, before anything it reads.
  std::unique_ptr<TRender> engine_;
  int activeTab_ = 0;
  bool browsing_ = false;
  bool inSelect_ = false;
  TCurrentSelection sel_;

  QListWidget* docList_ = nullptr;
  QStackedWidget* treeStack_ = nullptr;
  QWidget* treePane_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTableWidget* infoGrid_ = nullptr;
  QTableWidget* statsGrid_ = nullptr;
  QPushButton* saveInfo_ = nullptr;
  QLabel* presetLabel_ = nullptr;
  TfPresetVolume* presetVolume_ = nullptr;
  TSplitsForm* splitsForm_ = nullptr;
  TLayersForm* layersForm_ = nullptr;
  TIgenEditForm* igenEdit_ = nullptr;
  TEditLayerForm* editLayer_ = nullptr;
  QScrollBar* presetScroll_ = nullptr;
  QLabel* instLabel_ = nullptr;
  QListWidget* usedBy_ = nullptr;
  QLabel* sampleLabel_ = nullptr;
  TSampleEditForm* sampleEdit_ = nullptr;
  QStatusBar* infoStatus_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  QMenu* treeMenu_ = nullptr;
  std::map<char, std::vector<QAction*>> toolbarMnemonics_;
  QMenu* themesMenu_ = nullptr;
  std::vector<std::pair<QAction*, QKeySequence>> treeOverridden_;
  bool treeShortcutsActive_ = false;
};

}  // namespace zanit
