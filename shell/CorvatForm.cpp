/*
 * Builds the main window of the SoundFont editor and carries out its file commands: open, save,
 * close, switch tabs, keep settings. The constructor makes the actions, menus, bars, tree pane and
 * editor pages; later code finds actions by object name. Documents sit in the slots of tabs_, and
 * sel_ holds the selection of the shown one, which SelectTab swaps with the tab's own copy.
 * Opening runs through OpenSoundFont, CloseTab and SelectTab, and pointers into a document must be
 * dropped before it is freed. While browsing_ is set, the shown document is that of kBrowseSlot
 * and editing commands are held back.
 */
#include "CorvatForm.h"
#include "UpdateCheck.h"
#include "BrowseCommands.h"
#include "BrowsePager.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <map>
#include <QShortcut>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "DocText.h"
#include "MidiInput.h"
#include "SampleEditForm.h"
#include "SetupSettings.h"
#include "Sf2Generators.h"
#include "Themes.h"

namespace zanit {

namespace {

// The window's members the zone views are kept in.
struct TZoneViews {
  // References to the window's pointer members: AddZoneViews assigns through them, so the caller's
  // presetKeyRanges_, layersKeyboard_ and the like are set when it returns. The struct is filled
  // by position, so the order here must match the braces at both calls.
  TKeyRangeView*& Ranges;
  QLabel*& KeyInfo;
  TKeyboardForm*& Keyboard;
};
// Object names for the three widgets, in the same order as the fields of TZoneViews. Swapping two
// strings at a call compiles without complaint but gives the widgets each other's names.
struct TZoneViewNames {
  const char* Ranges;
  const char* KeyInfo;
  const char* Keyboard;
};

// The lower part of the Preset and Instrument pages: the zone grid (with the
// split editor), the key-range map, the key info line and the keyboard.
void AddZoneViews(QVBoxLayout& page, QWidget* grid, const TZoneViewNames& names, TKeyboardHost& host,
                  const TZoneViews& v) {
  // The layout must already be installed on its page widget, as both callers do by passing the
  // page to the QVBoxLayout constructor. Without that the parent would be null and the new widgets
  // would start out as top-level windows.
  QWidget* parent = page.parentWidget();
  // Stretch 1 gives the grid the spare height; the map stays between 70 and 110 pixels, and the
  // label and keyboard are added without a stretch of their own.
  page.addWidget(grid, 1);
  v.Ranges = new TKeyRangeView(parent);
  v.Ranges->setObjectName(names.Ranges);
  v.Ranges->setMinimumHeight(70);
  v.Ranges->setMaximumHeight(110);
  page.addWidget(v.Ranges);
  v.KeyInfo = new QLabel(parent);
  v.KeyInfo->setObjectName(names.KeyInfo);
  page.addWidget(v.KeyInfo);
  // The host gets its label before the keyboard built on the same host exists, so a key report
  // from the keyboard finds a place to go.
  host.SetKeyInfoLabel(v.KeyInfo);
  v.Keyboard = new TKeyboardForm(&host, parent);
  v.Keyboard->setObjectName(names.Keyboard);
  v.Keyboard->setMinimumHeight(70);
  page.addWidget(v.Keyboard);
}

}  // namespace

// The build order matters. BuildActions comes first because the menus, bars and tree pane look
// actions up by name; BuildToolBars reads the letters of the finished menu bar; BuildTreeMenu adds
// its actions to the tree pane that BuildCentral makes. SelectTab needs all of these in place.
TCorvatForm::TCorvatForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("CorvatForm");
  BuildActions();
  BuildMenus();
  BuildToolBars();
  BuildCentral();
  BuildTreeMenu();
  BuildHistoryMenu();
  BuildTransferCommands();
  BuildExportCommands();
  resize(1124, 700);
  for (int t = 0; t < kTabs; ++t) tabs_[t].Model->SetDocument(nullptr);
  UpdateDocumentList();
  SelectTab(0);
  ConnectMidiInput();
  // When the application loses the focus, `now` is null, which counts as outside the tree pane, so
  // the main menu gets its keys back.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    SetTreeShortcutsActive(now && treePane_->isAncestorOf(now));
  });
}

TCorvatForm::~TCorvatForm() {
  // The application's signals (focus, activation) must not reach a window
  // that is half gone: QWidget's own destructor still moves the focus.
  disconnect(qApp, nullptr, this, nullptr);
  // The browse pages talk to this window: they go while it is whole.
  delete browsePager_;
  browsePager_ = nullptr;
  DisconnectMidiInput();
  // The engine reads the documents: it stops first.
  StopPlayback();
  // Views and models go before the documents they show.
  ForgetDocumentPages(nullptr);
  // The models are QObject children and are deleted by the base class destructor, after the
  // members of this class, the documents among them, are gone. Detaching them here keeps a model
  // from reading a freed document in between.
  for (int t = 0; t < kTabs; ++t) tabs_[t].Model->SetDocument(nullptr);
  sel_ = {};
}

// Makes a command owned by the window and known by its object name. It starts disabled: whoever
// adds a command must enable it, here in BuildActions if it needs no document, or through
// EnableCommands or UpdateNodeCommands if it does.
QAction* TCorvatForm::Add(const QString& objName, const QString& text, const QKeySequence& key) {
  auto* a = new QAction(text, this);
  a->setObjectName(objName);
  if (!key.isEmpty()) a->setShortcut(key);
  a->setEnabled(false);  // commands are enabled as they exist and apply
  // Adding the action to the window makes its shortcut work even when it sits in no menu, and puts
  // it into actions(), the list BuildTreeMenu searches for clashing keys.
  addAction(a);
  return a;
}

// Gives null for an unknown name, and most callers use the result unchecked. A command that is
// renamed must therefore be renamed in each list of names that mentions it.
QAction* TCorvatForm::Action(const QString& name) const { return findChild<QAction*>(name); }

// Creates the commands before there is a bar or a tree, so the slots connected here may use
// widgets that come later, but nothing in this method may set them off. Menus and bars share these
// same actions, so one setEnabled shows everywhere.
void TCorvatForm::BuildActions() {
  // File
  connect(Add("actNew", "&New", QKeySequence("Ctrl+N")), &QAction::triggered, this, &TCorvatForm::NewCommand);
  connect(Add("actOpen", "&Open...", QKeySequence("Ctrl+O")), &QAction::triggered, this, &TCorvatForm::OnOpen);
  // The lambda reads activeTab_ when the command runs, not when it is connected, so it closes the
  // tab that is then in front.
  connect(Add("actClose", "&Close", QKeySequence("Ctrl+F4")), &QAction::triggered, this,
          [this] { CloseCommand(activeTab_); });
  connect(Add("actSave", "&Save", QKeySequence("Ctrl+S")), &QAction::triggered, this, [this] { SaveCommand(); });
  connect(Add("actSaveAs", "Save &As...", QKeySequence("Ctrl+Shift+S")), &QAction::triggered, this,
          [this] { SaveAsCommand(); });
  Add("actAddFolder", "Add samples in folder", QKeySequence("Ctrl+Alt+A"));
  Add("actImportSf", "Import SoundFonts", QKeySequence("Ctrl+Alt+B"));
  connect(Add("actExportSfz", "&SFZ..."), &QAction::triggered, this, [this] { ExportSfzCommand(); });
  connect(Add("actOpenWork", "Open SF2 workspace", QKeySequence("Ctrl+Alt+C")), &QAction::triggered, this,
          &TCorvatForm::OpenWorkspaceCommand);
  connect(Add("actSaveWork", "Save SF2 workspace", QKeySequence("Ctrl+Shift+C")), &QAction::triggered, this,
          &TCorvatForm::SaveWorkspaceCommand);
  Add("actSavePresets", "Save &Presets as files", QKeySequence("F3"));
  Add("actPresetList", "Save list of Presets (as text)");
  // Closing the window passes through closeEvent, so this way out also offers unsaved changes and
  // stores the settings.
  connect(Add("actExit", "E&xit"), &QAction::triggered, this, &QWidget::close);
  // Edit ("&Copy" gives Ctrl+Shift+C to "Save SF2 workspace", which comes first)
  connect(Add("actUndo", "&Undo", QKeySequence("Ctrl+Shift+Z")), &QAction::triggered, this, &TCorvatForm::UndoCommand);
  connect(Add("actDelete", "&Delete", QKeySequence("Ctrl+Shift+X")), &QAction::triggered, this,
          &TCorvatForm::DeleteCommand);
  connect(Add("actCopy", "&Copy"), &QAction::triggered, this, &TCorvatForm::CopyCommand);
  connect(Add("actPaste", "&Paste", QKeySequence("Ctrl+Shift+V")), &QAction::triggered, this,
          &TCorvatForm::PasteCommand);
  connect(Add("actCopySamples", "Copy/paste &Samples", QKeySequence("Ctrl+Shift+W")), &QAction::triggered, this,
          &TCorvatForm::CopySamplesCommand);
  Add("actCopyPresets", "Copy/paste P&resets", QKeySequence("Ctrl+Shift+P"));
  Add("actPurge", "Pu&rge unused items");
  Add("actAutoNameSamples", "Auto-name audio Samples");
  Add("actAutoNameInsts", "Auto-name Instruments");
  Add("actAutoNamePresets", "Auto-name Presets");
  Add("actChangeForAll", "Change parameter for all Instruments");
  Add("actCheckLinks", "Check and fix L-R links", QKeySequence("Ctrl+Q"));
  // View
  auto* sortA = Add("actAlphaSort", "Alpha sort &Audio and Instruments", QKeySequence("Ctrl+A"));
  sortA->setCheckable(true);
  sortA->setChecked(true);
  sortA->setEnabled(true);
  // Connected after setChecked(true) on purpose: the handler uses the tab models, which
  // BuildCentral has not made yet, and it would also overwrite the stored setting at start-up with
  // the default.
  connect(sortA, &QAction::toggled, this, [this](bool on) {
    ConfigStore().WriteBool("Files", "Alphasort 1", on);
    for (int t = 0; t < kTabs; ++t) {
      tabs_[t].Model->SetAlphaSortSamplesAndInstruments(on);
      RebuildTree(t);
    }
  });
  auto* sortP = Add("actAlphaSortPresets", "Alpha sort &Presets", QKeySequence("Ctrl+Shift+A"));
  sortP->setCheckable(true);
  sortP->setEnabled(true);
  // Re-sorts the presets in the models of all tabs and rebuilds their trees. Unlike the sort
  // above, it writes no setting, and RestoreSettings reads none for it.
  connect(sortP, &QAction::toggled, this, [this](bool on) {
    for (int t = 0; t < kTabs; ++t) {
      tabs_[t].Model->SetAlphaSortPresets(on);
      RebuildTree(t);
    }
  });
  auto* c3 = Add("actMiddleC3", "Middle C is C3");
  auto* c5 = Add("actMiddleC5", "Middle C is C5");
  // The group is exclusive, so checking one of the two unchecks the other. It also means that a
  // click on the checked one leaves it checked.
  auto* grp = new QActionGroup(this);
  for (auto* a : {c3, c5}) {
    a->setCheckable(true);
    a->setEnabled(true);
    grp->addAction(a);
  }
  c3->setChecked(true);
  // Listening to one of the pair is enough: choosing C5 unchecks C3, which arrives here as false
  // and is stored as "Middle C" false; choosing C3 again arrives as true.
  connect(c3, &QAction::toggled, this, [this](bool on) {
    ConfigStore().WriteBool("Options", "Middle C", on);
    // The keyboards are made in BuildCentral, later than this connection, so the pointers are
    // tested before use.
    for (TKeyboardForm* kb : {layersKeyboard_, splitsKeyboard_})
      if (kb) kb->SetMiddleC();
  });
  connect(Add("actSetup", "&Setup"), &QAction::triggered, this, [this] { SetupCommand(); });
  Action("actSetup")->setEnabled(true);
  auto* focusTree = Add("actFocusTree", "Focus on Treeview", QKeySequence("F1"));
  focusTree->setEnabled(true);
  connect(focusTree, &QAction::triggered, this, [this] { CurTab().Tree->setFocus(); });
  connect(Add("actFocusKeyboard", "Focus on Keyboard (for PC keys)", QKeySequence("F4")), &QAction::triggered, this,
          &TCorvatForm::FocusKeyboard);
  Action("actFocusKeyboard")->setEnabled(true);
  connect(Add("actPrevPreset", "Previous preset", QKeySequence("Alt+Up")), &QAction::triggered, this,
          &TCorvatForm::PreviousPreset);
  connect(Add("actNextPreset", "Next preset", QKeySequence("Alt+Down")), &QAction::triggered, this,
          &TCorvatForm::NextPreset);
  // Help
  auto* about = Add("actAbout", "&About Zanit");
  about->setEnabled(true);
  connect(about, &QAction::triggered, this, &TCorvatForm::OnAbout);
  auto* help = Add("actHelpFile", "&Help file");
  help->setEnabled(true);
  connect(help, &QAction::triggered, this, &TCorvatForm::OnHelpFile);
  // Navigation bar and tool bar only
  Add("actNavSamples", "Samples");
  Add("actNavInstruments", "Instruments");
  Add("actNavPresets", "Presets");
  connect(Add("actPrevNode", "Prev node"), &QAction::triggered, this, &TCorvatForm::GoBack);
  connect(Add("actLinkNode", "Link node"), &QAction::triggered, this, &TCorvatForm::GotoLink);
  Add("actEditName", "Edit name");
  connect(Add("actNewPreset", "New Prese&t"), &QAction::triggered, this, &TCorvatForm::NewPresetCommand);
  connect(Add("actNewInstrument", "Ne&w Instrument"), &QAction::triggered, this, &TCorvatForm::NewInstrumentCommand);
  connect(Add("actAddSamples", "&Add Samples"), &QAction::triggered, this, &TCorvatForm::AddSamplesCommand);
  connect(Add("actNewLayer", "New &Layer"), &QAction::triggered, this, &TCorvatForm::NewLayersCommand);
  connect(Add("actNewSplit", "New S&plit"), &QAction::triggered, this, [this] { NewSplitsCommand(false); });
  Add("actArrangeSplits", "Arran&ge Splits");
  connect(Add("actCopyButton", "&Copy"), &QAction::triggered, this, &TCorvatForm::CopyCommand);
  connect(Add("actPasteButton", "&Paste"), &QAction::triggered, this, &TCorvatForm::PasteCommand);
  Add("actInput", "&Input")->setCheckable(true);
  // The toggled signal also fires when code changes the check mark, so InputCommand runs for that
  // as well as for a click.
  connect(Action("actInput"), &QAction::toggled, this, &TCorvatForm::InputCommand);
  connect(Add("actReverb", "Reverb"), &QAction::triggered, this, &TCorvatForm::ReverbCommand);
  Action("actReverb")->setEnabled(true);
  Action("actOpen")->setEnabled(true);
  Action("actExit")->setEnabled(true);
  Action("actNew")->setEnabled(true);
  Action("actOpenWork")->setEnabled(true);
  Action("actSaveWork")->setEnabled(true);
}

// Fills the menu bar with the actions made by BuildActions, in the order of the name lists. A name
// without an action would put a null pointer into a menu, so new entries need their Add call
// first.
void TCorvatForm::BuildMenus() {
  auto* file = menuBar()->addMenu("&File");
  for (auto n : {"actNew", "actOpen", "actClose", "actSave", "actSaveAs"}) file->addAction(Action(n));
  file->addMenu("&Export")->addAction(Action("actExportSfz"));
  file->addSeparator();
  for (auto n : {"actAddFolder", "actImportSf", "actOpenWork", "actSaveWork", "actSavePresets", "actPresetList"})
    file->addAction(Action(n));
  file->addSeparator();
  file->addAction(Action("actExit"));
  auto* edit = menuBar()->addMenu("&Edit");
  for (auto n : {"actUndo", "actDelete", "actCopy", "actPaste", "actCopySamples", "actCopyPresets", "actPurge",
                 "actAutoNameSamples", "actAutoNameInsts", "actAutoNamePresets", "actChangeForAll", "actCheckLinks"})
    edit->addAction(Action(n));
  auto* view = menuBar()->addMenu("&View");
  view->addAction(Action("actAlphaSort"));
  view->addAction(Action("actAlphaSortPresets"));
  auto* kb = view->addMenu("&Keyboard option");
  kb->addAction(Action("actMiddleC3"));
  kb->addAction(Action("actMiddleC5"));
  for (auto n : {"actSetup", "actFocusTree", "actFocusKeyboard", "actPrevPreset", "actNextPreset"})
    view->addAction(Action(n));
  themesMenu_ = view->addMenu("Visual Themes");
  auto* themeGroup = new QActionGroup(this);
  for (const auto& name : ThemeNames()) {
    auto* a = themesMenu_->addAction(name);
    a->setCheckable(true);
    themeGroup->addAction(a);
    // Uses triggered rather than toggled because ApplyTheme itself sets the check marks; with
    // toggled, that would call ApplyTheme again from inside itself.
    connect(a, &QAction::triggered, this, [this, name] { ApplyTheme(name); });
  }
  auto* help = menuBar()->addMenu("&Help");
  help->addAction(Action("actAbout"));
  help->addAction(Action("actHelpFile"));
}

void TCorvatForm::BuildToolBars() {
  auto* tb = addToolBar("Main");
  tb->setObjectName("MainToolBar");
  tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tb->setMovable(false);
  // A button of its own that follows a menu command's enabled state.
  auto mirror = [this](const char* name, const QString& text, const char* of) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // The command is looked up once and must exist by now. Its state is copied first, because
    // enabledChanged reports later changes and not the present state. The link runs one way:
    // disabling the button leaves the command as it is.
    QAction* cmd = Action(of);
    a->setEnabled(cmd->isEnabled());
    connect(cmd, &QAction::enabledChanged, a, &QAction::setEnabled);
    // Triggering the command instead of calling its slot keeps one path for menu and button, and a
    // disabled command ignores the call.
    connect(a, &QAction::triggered, cmd, &QAction::trigger);
    return a;
  };
  auto* exitBtn = new QAction("     Exit     ", this);
  exitBtn->setObjectName("btnExit");
  connect(exitBtn, &QAction::triggered, this, &QWidget::close);
  tb->addAction(exitBtn);
  tb->addAction(mirror("btnOpenFile", "&Open File", "actOpen"));
  auto* newBtn = tb->addAction("&New file");
  newBtn->setObjectName("btnNewFile");
  connect(newBtn, &QAction::triggered, this, &TCorvatForm::NewCommand);
  tb->addAction(Action("actSave"));
  auto* saveMenu = new QMenu(this);
  saveMenu->setObjectName("SaveMenu");
  auto* saveAs = saveMenu->addAction("Save as...");
  saveAs->setObjectName("btnSaveAsItem");
  connect(saveAs, &QAction::triggered, this, [this] { SaveAsCommand(); });
  // This item is a plain action with no link to actSaveAs, so it takes over the enabled state each
  // time the menu is about to open.
  connect(saveMenu, &QMenu::aboutToShow, this, [this, saveAs] { saveAs->setEnabled(Action("actSaveAs")->isEnabled()); });
  // The tool bar makes the button for an action itself, so it has to be asked for it. With
  // MenuButtonPopup a click on the button saves, while its arrow opens the menu.
  if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(Action("actSave")))) {
    b->setMenu(saveMenu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  auto* snap = new QAction("Sn&apshot", this);
  snap->setObjectName("actSnapshot");
  // Stays off until EnableCommands finds it by its name "actSnapshot" once a document is there.
  snap->setEnabled(false);
  connect(snap, &QAction::triggered, this, [this] { SnapshotCommand(); });
  snapshotMenu_ = new QMenu(this);
  connect(snapshotMenu_, &QMenu::aboutToShow, this, &TCorvatForm::BuildSnapshotMenu);
  snap->setMenu(snapshotMenu_);
  tb->addAction(snap);
  if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(snap))) b->setPopupMode(QToolButton::MenuButtonPopup);
  for (auto n : {"actUndo", "actNewPreset", "actNewInstrument", "actAddSamples", "actNewLayer", "actNewSplit"})
    tb->addAction(Action(n));
  // Kept hidden, as the command is in the menus; a hidden action would be
  // disabled too, so the button is an action of its own.
  QAction* arrange = mirror("btnArrangeSplits", "Arran&ge Splits", "actArrangeSplits");
  arrange->setVisible(false);
  tb->addAction(arrange);
  tb->addAction(Action("actCopyButton"));
  tb->addAction(Action("actPasteButton"));
  tb->addAction(mirror("btnCopyPresets", "Cop&y Presets", "actCopyPresets"));
  tb->addAction(mirror("btnCopySamples", "Copy Sa&mples", "actCopySamples"));
  auto* setup = tb->addAction("S&etup");
  setup->setObjectName("btnSetup");
  connect(setup, &QAction::triggered, this, [this] { SetupCommand(); });
  tb->addAction(Action("actInput"));
  tb->addAction(Action("actReverb"));
  // Tool buttons show their captions without the underlined letter and take
  // no Alt+letter of their own: the letters are bound here. The menu bar
  // keeps its letters; of two buttons with one letter the first (visible
  // and enabled) one in the bar takes it.
  std::string menuLetters;
  // Collected after BuildMenus has filled the menu bar; a menu added later would not have its
  // letter kept free from the buttons.
  for (QAction* m : menuBar()->actions()) menuLetters += MnemonicOf(m->text().toStdString());
  std::map<char, std::vector<QAction*>> byLetter;
  // Goes through the buttons in bar order, which sets who comes first under a shared letter.
  // Buttons added to the bar after this loop get no Alt key.
  for (QAction* a : tb->actions()) {
    const char c = MnemonicOf(a->text().toStdString());
    if (c && menuLetters.find(c) == std::string::npos) byLetter[c].push_back(a);
  }
  for (auto& [c, list] : byLetter) {
    auto* sc = new QShortcut(QKeySequence(QString("Alt+%1").arg(QChar(c))), this);
    sc->setObjectName(QString("AltKey%1").arg(QChar(c)));
    // The list is captured by value, so the shortcut does not depend on byLetter, which is moved
    // into toolbarMnemonics_ below. Visibility and state are tested at the key press: with New
    // Split disabled, Alt+P goes on to Paste.
    connect(sc, &QShortcut::activated, this, [list] {
      for (QAction* a : list)
        if (a->isVisible() && a->isEnabled()) {
          a->trigger();
          return;
        }
    });
  }
  toolbarMnemonics_ = std::move(byLetter);
}

// Answers which button Alt+letter would reach now, by the same test as the shortcuts, or null when
// the letter is unbound or its buttons are hidden or disabled. The map must have upper-case keys,
// since the letter is raised before the search; the cast keeps toupper defined for negative char
// values.
QAction* TCorvatForm::ToolbarMnemonicTarget(char letter) const {
  const auto it = toolbarMnemonics_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  if (it == toolbarMnemonics_.end()) return nullptr;
  for (QAction* a : it->second)
    if (a->isVisible() && a->isEnabled()) return a;
  return nullptr;
}

// Builds the left pane and the four editor pages. Other methods address the pages by number: 0
// File Info, 1 Preset, 2 Instrument, 3 Sample. The order of the addTab calls must therefore stay
// as it is.
void TCorvatForm::BuildCentral() {
  auto* split = new QSplitter(this);
  // Left pane: navigation bar, document list, trees, bottom pager.
  treePane_ = new QWidget(split);
  auto* left = new QVBoxLayout(treePane_);
  left->setContentsMargins(2, 2, 2, 2);
  auto* nav = new QToolBar(treePane_);
  nav->setObjectName("NavToolBar");
  auto* navGroup = new QActionGroup(this);
  for (auto n : {"actNavSamples", "actNavInstruments", "actNavPresets"}) {
    Action(n)->setCheckable(true);
    navGroup->addAction(Action(n));
    nav->addAction(Action(n));
  }
  connect(Action("actNavSamples"), &QAction::triggered, this, &TCorvatForm::NavigateSamples);
  connect(Action("actNavInstruments"), &QAction::triggered, this, &TCorvatForm::NavigateInstruments);
  connect(Action("actNavPresets"), &QAction::triggered, this, &TCorvatForm::NavigatePresets);
  auto* nav2 = new QToolBar(treePane_);
  for (auto n : {"actPrevNode", "actLinkNode", "actEditName"}) nav2->addAction(Action(n));
  auto* saveWork = nav2->addAction("Save Work");
  saveWork->setObjectName("btnSaveWork");
  connect(saveWork, &QAction::triggered, this, &TCorvatForm::SaveWorkspaceCommand);
  auto* openWork = nav2->addAction("Open Work");
  openWork->setObjectName("btnOpenWork");
  connect(openWork, &QAction::triggered, this, &TCorvatForm::OpenWorkspaceCommand);
  auto* closeSf2 = nav2->addAction("Close Sf2");
  closeSf2->setObjectName("actCloseSf2");
  closeSf2->setEnabled(false);
  connect(closeSf2, &QAction::triggered, this, [this] { CloseCommand(activeTab_); });
  left->addWidget(nav);
  left->addWidget(nav2);
  docList_ = new QListWidget(treePane_);
  docList_->setObjectName("DocumentList");
  docList_->setMaximumHeight(4 * 20 + 6);
  // One empty row per tab, so that a row number is a tab number. UpdateDocumentList fills in the
  // texts and relies on the rows being there.
  for (int t = 0; t < kTabs; ++t) docList_->addItem(QString());
  // A row of -1 (no current row) is ignored, and so is the row of the tab already shown, which
  // would otherwise be loaded into the pages again.
  connect(docList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row != activeTab_) SelectTab(row);
  });
  left->addWidget(docList_);
  treeStack_ = new QStackedWidget(treePane_);
  for (int t = 0; t < kTabs; ++t) {
    tabs_[t].Model = new TDocTreeModel(this);
    connect(tabs_[t].Model, &TDocTreeModel::SplitDropped, this, [this](RInstData* id, int from, int to) {
      // After the view has finished its drag.
      QTimer::singleShot(100, this, [this, id, from, to] {
        // In the 100 ms since the drop the user may have changed tabs or removed the instrument.
        // The pointer is therefore looked up in the document now in front, and the drop is given
        // up when it is not found there.
        TSf2Riff* doc = CurTab().Doc.get();
        if (doc && doc->IndexOfInst(id) >= 0) DropSplit(id, from, to);
      });
    });
    auto* tv = new QTreeView(treeStack_);
    tv->setObjectName(QString("Tree%1").arg(t));
    tv->setHeaderHidden(true);
    tv->setModel(tabs_[t].Model);
    // Lets the view take the height of one row for the rest instead of measuring them, which pays
    // off in long trees. It holds only while rows are equally high, so no node may get a taller
    // font or icon.
    tv->setUniformRowHeights(true);
    tv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tv->setToolTip("Use right mouse for popup menu!");
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    tv->setDragEnabled(true);
    tv->setAcceptDrops(true);
    tv->setDropIndicatorShown(true);
    tv->setDragDropMode(QAbstractItemView::DragDrop);
    tv->setDefaultDropAction(Qt::MoveAction);
    // Mouse events of a scrolling view arrive at its viewport, not at the view itself, so the
    // filter is installed there; eventFilter passes them on to BrowseEventFilter.
    tv->viewport()->installEventFilter(this);
    // Covers a click on the node that is already current, for which currentChanged does not fire.
    // A click on another node reaches OnTreeClicked twice, through this signal and the one below,
    // so it has to bear being repeated for one node.
    connect(tv, &QTreeView::clicked, this, &TCorvatForm::OnTreeClicked);
    connect(tv, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { GotoLink(); });
    connect(tv, &QTreeView::customContextMenuRequested, this,
            [this, tv](const QPoint& p) { treeMenu_->popup(tv->viewport()->mapToGlobal(p)); });
    // Covers moves by arrow keys and by code. The selection model is replaced by setModel, so both
    // connections to it have to come after that call.
    connect(tv->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur) { OnTreeClicked(cur); });
    // Delete follows what is selected, not only the node in focus.
    connect(tv->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, t] {
      // UpdateNodeCommands looks at the tree of the active tab; a change in a hidden tree must not
      // touch the commands.
      if (t == activeTab_) UpdateNodeCommands();
    });
    tabs_[t].Tree = tv;
    treeStack_->addWidget(tv);
  }
  // The trees and the bottom pager share the height as the user drags.
  auto* treeSplit = new QSplitter(Qt::Vertical, treePane_);
  treeSplit->setObjectName("TreeSplitter");
  treeSplit->addWidget(treeStack_);
  treeSplit->addWidget(CreateBrowsePager(treePane_));
  treeSplit->setStretchFactor(0, 3);
  treeSplit->setStretchFactor(1, 2);
  treeSplit->setChildrenCollapsible(false);
  left->addWidget(treeSplit, 1);
  treePane_->setMinimumWidth(255);

  // Right pane: the editor pages.
  pages_ = new QTabWidget(split);
  pages_->setObjectName("EditorPages");
  // Choosing a page by hand goes where its navigation button goes.
  connect(pages_, &QTabWidget::tabBarClicked, this, [this](int page) {
    // tabBarClicked comes from a click and not from setCurrentIndex, so the navigation methods may
    // switch pages without being called again. Page 0 has no node to go to and simply opens.
    if (page == 1) NavigatePresets();
    else if (page == 2) NavigateInstruments();
    else if (page == 3) NavigateSamples();
  });
  auto* info = new QWidget;
  auto* il = new QVBoxLayout(info);
  infoGrid_ = new QTableWidget(9, 2, info);
  infoGrid_->setObjectName("FileInfoGrid");
  infoGrid_->setHorizontalHeaderLabels({"Key", "Value"});
  infoGrid_->horizontalHeader()->setStretchLastSection(true);
  infoGrid_->verticalHeader()->hide();
  il->addWidget(infoGrid_, 2);
  saveInfo_ = new QPushButton("Save changes", info);
  saveInfo_->setObjectName("btnSaveInfo");
  saveInfo_->setEnabled(false);
  connect(saveInfo_, &QPushButton::clicked, this, &TCorvatForm::SaveFileInfo);
  il->addWidget(saveInfo_, 0, Qt::AlignLeft);
  statsGrid_ = new QTableWidget(7, 2, info);
  statsGrid_->setObjectName("StatisticsGrid");
  statsGrid_->setHorizontalHeaderLabels({"Statistics", ""});
  statsGrid_->horizontalHeader()->setStretchLastSection(true);
  statsGrid_->verticalHeader()->hide();
  statsGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  il->addWidget(statsGrid_, 2);
  // The status bar stays in view on every page: the keyboards and the
  // editors report there too.
  infoStatus_ = statusBar();
  for (int i = 0; i < 3; ++i) {
    statusPanels_[i] = new QLabel(infoStatus_);
    statusPanels_[i]->setObjectName(QString("StatusPanel%1").arg(i));
    statusPanels_[i]->setMinimumWidth(i == 0 ? 300 : i == 1 ? 200 : 45);
    infoStatus_->addWidget(statusPanels_[i], i == 0 ? 1 : 0);
  }
  pages_->addTab(info, "File Info");

  auto* preset = new QWidget;
  auto* pl = new QVBoxLayout(preset);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Select preset:", preset));
  presetScroll_ = new QScrollBar(Qt::Horizontal, preset);
  presetScroll_->setObjectName("PresetScrollBar");
  presetScroll_->setMinimumWidth(160);
  presetScroll_->setFocusPolicy(Qt::StrongFocus);
  // Acts only while it has the focus: moved by the user, not by the selection.
  connect(presetScroll_, &QScrollBar::valueChanged, this, [this](int v) {
    // In browse mode the bar moves through the browsed presets instead, and the tree of the tab
    // stays where it is.
    if (presetScroll_->hasFocus() && browsing_) {
      BrowseScrollTo(v);
      return;
    }
    if (!presetScroll_->hasFocus() || browsing_ || !CurTab().Doc) return;
    TDocTreeModel* m = CurTab().Model;
    const QModelIndex root = m->RootIndex(TNodeType::nPresets);
    // The bar's value is used as a row under the presets node, so it is checked against the rows
    // the model has now; the bar's range may be older.
    if (v < 0 || v >= m->rowCount(root)) {
      UserIO().Error("SoundFont or Preset not found");
      return;
    }
    FocusNode(m->index(v, 0, root));
    // Gives the focus back to the bar after the move in the tree. Without it the hasFocus test
    // above would turn down the next step of the same arrow key.
    presetScroll_->setFocus();
  });
  top->addWidget(presetScroll_);
  presetLabel_ = new QLabel(preset);
  presetLabel_->setObjectName("PresetLabel");
  top->addWidget(presetLabel_, 1);
  presetVolume_ = new TfPresetVolume(preset);
  top->addWidget(presetVolume_);
  pl->addLayout(top);
  // Has to come before the two pages below, which take layersForm_, splitsForm_ and igenEdit_ into
  // their layouts.
  BuildZoneEditors();
  AddZoneViews(*pl, layersForm_, {"pbPresetKeyRanges", "stKeyInfoLayers", "LayersKeyboard"},
               layersHost_, {presetKeyRanges_, layersKeyInfo_, layersKeyboard_});
  pages_->addTab(preset, "Preset");

  auto* inst = new QWidget;
  auto* instL = new QVBoxLayout(inst);
  auto* used = new QHBoxLayout;
  used->addWidget(new QLabel("Used by:", inst));
  usedBy_ = new QListWidget(inst);
  usedBy_->setObjectName("UsedByList");
  usedBy_->setMaximumHeight(60);
  used->addWidget(usedBy_, 1);
  usedBy_->setToolTip("Double-click to go to preset");
  auto* gotoUser = new QPushButton("Go to", inst);
  gotoUser->setObjectName("btnGotoUsedBy");
  used->addWidget(gotoUser);
  // Shared by the double click and the "Go to" button. A null item, as from an empty list, does
  // nothing.
  auto gotoPreset = [this](const QListWidgetItem* it) {
    if (!it) return;
    // The listed preset while it is still one of this document's (only
    // the pointer is compared: the list may be older than the document),
    // else the first with its bank and number.
    const auto listed = it->data(Qt::UserRole + 1).value<quintptr>();
    if (CurTab().Doc)
      for (const auto& p : CurTab().Doc->AllPresets)
        if (listed && reinterpret_cast<quintptr>(p.get()) == listed) return GotoPreset(p.get());
    // Bank and number travel as the x and y of a point stored with the item, so bank 0, preset 5
    // is the point (0, 5).
    const QPoint bp = it->data(Qt::UserRole).toPoint();
    GotoPreset(bp.x(), bp.y());
  };
  connect(usedBy_, &QListWidget::itemDoubleClicked, this, gotoPreset);
  // With no row chosen the button takes the first one; on an empty list item(0) is null, which the
  // lambda above accepts.
  connect(gotoUser, &QPushButton::clicked, this, [this, gotoPreset] {
    gotoPreset(usedBy_->currentItem() ? usedBy_->currentItem() : usedBy_->item(0));
  });
  instLabel_ = new QLabel(inst);
  instLabel_->setObjectName("UsedByCount");
  used->addWidget(instLabel_);
  instL->addLayout(used);
  auto* instSplit = new QSplitter(Qt::Vertical, inst);
  instSplit->addWidget(splitsForm_);
  // The split editor scrolls when the splitter gives the grid more room.
  auto* editorScroll = new QScrollArea(inst);
  editorScroll->setWidget(igenEdit_);
  editorScroll->setWidgetResizable(true);
  editorScroll->setFrameShape(QFrame::NoFrame);
  instSplit->addWidget(editorScroll);
  instSplit->setStretchFactor(0, 1);
  instSplit->setStretchFactor(1, 1);
  instSplit->setSizes({320, 300});
  AddZoneViews(*instL, instSplit,
               {"pbSplitsKeyRanges", "stKeyInfoSplits", "SplitsKeyboard"}, splitsHost_,
               {splitsKeyRanges_, splitsKeyInfo_, splitsKeyboard_});
  pages_->addTab(inst, "Instrument");

  auto* sample = new QWidget;
  auto* sl = new QVBoxLayout(sample);
  sampleLabel_ = new QLabel(sample);
  sampleLabel_->setObjectName("SampleLabel");
  sampleLabel_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  sl->addWidget(sampleLabel_);
  sampleEdit_ = new TSampleEditForm(this, sample);
  sampleEdit_->GotoInstrument = [this](RInstData* id) { GotoInstrument(id, true); };
  sl->addWidget(sampleEdit_, 1);
  pages_->addTab(sample, "Sample");

  split->addWidget(treePane_);
  split->addWidget(pages_);
  // Extra width goes to the editor pages when the window grows, while the tree pane keeps its size
  // until the user drags the divider.
  split->setStretchFactor(1, 1);
  split->setSizes({300, 820});
  setCentralWidget(split);
}

// Builds the popup menu of the trees from a table, connects its commands by name and then notes
// which main menu actions use the same keys. That last step needs the finished menu as well as the
// actions of BuildActions.
void TCorvatForm::BuildTreeMenu() {
  treeMenu_ = new QMenu(this);
  struct Item { const char* name; const char* text; const char* key; };
  const Item items[] = {
      {"tmNewInstrument", "New Instrument", "Ctrl+I"}, {"tmNewPreset", "New Preset", "Ctrl+P"},
      {"tmNewLayers", "New Preset Layers", "Ctrl+L"}, {"tmChangeInst", "Change Instrument for Layer", ""},
      {"tmNewSplits", "New Instrument Splits", "Ctrl+S"}, {"tmArrange", "Arrange Instrument Splits", "Ctrl+Z"},
      {"tmAutosort", "Autosort Instrument Splits", ""}, {"tmCheckLinks", "Check and fix L-R links", "Ctrl+Q"},
      {"tmCopySplit", "Copy/paste Split", ""}, {"tmCopySamples", "Copy/paste Samples", "Ctrl+Shift+W"},
      {"tmCopyPresets", "Copy/paste Presets", "Ctrl+Shift+P"}, {"tmCopy", "Copy", "Ctrl+Shift+C"},
      {"tmPaste", "Paste", "Ctrl+Shift+V"}, {"tmDelete", "Delete", "Ctrl+Shift+X"},
      {"tmSavePresets", "Save Preset(s) as file(s)", "F3"}, {"tmGoBack", "Go back", "Ctrl+B"},
      {"tmGoto", "Go to (or double-click)", "Ctrl+G"}, {"tmEditName", "Edit name (and Bank:Preset)", "F2"},
      {"tmCloseFile", "Close file", "Ctrl+F4"},
  };
  for (auto& it : items) {
    auto* a = treeMenu_->addAction(it.text);
    a->setObjectName(it.name);
    a->setEnabled(false);
    if (*it.key) {
      // Shortcuts of the tree menu act while the tree pane has the focus; the
      // main menu's actions with the same keys step aside meanwhile.
      a->setShortcut(QKeySequence(it.key));
      // With this context a key acts in the widgets the action was added to and their children.
      // The popup menu alone would not do, as it is hidden most of the time; hence the addAction
      // to the tree pane.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      treePane_->addAction(a);
    }
  }
  connect(findChild<QAction*>("tmGoBack"), &QAction::triggered, this, &TCorvatForm::GoBack);
  connect(findChild<QAction*>("tmGoto"), &QAction::triggered, this, &TCorvatForm::GotoLink);
  connect(findChild<QAction*>("tmCloseFile"), &QAction::triggered, this, [this] { CloseCommand(activeTab_); });
  const std::pair<const char*, void (TCorvatForm::*)()> commands[] = {
      {"tmNewInstrument", &TCorvatForm::NewInstrumentCommand}, {"tmNewPreset", &TCorvatForm::NewPresetCommand},
      {"tmNewLayers", &TCorvatForm::NewLayersCommand}, {"tmChangeInst", &TCorvatForm::ChangeInstrumentCommand},
      {"tmCopySamples", &TCorvatForm::CopySamplesCommand}, {"tmCopy", &TCorvatForm::CopyCommand},
      {"tmPaste", &TCorvatForm::PasteCommand}, {"tmDelete", &TCorvatForm::DeleteCommand}};
  for (auto& [name, fn] : commands) connect(findChild<QAction*>(name), &QAction::triggered, this, fn);
  connect(findChild<QAction*>("tmNewSplits"), &QAction::triggered, this, [this] { NewSplitsCommand(false); });
  connect(treeMenu_, &QMenu::aboutToShow, this, &TCorvatForm::UpdateTreeMenu);
  // Remembers each clashing action of the window with its own key, for SetTreeShortcutsActive to
  // take away and give back. For example, Ctrl+Shift+C copies in the tree but saves the workspace
  // elsewhere. A shortcut given to a window action after this point is not covered.
  for (auto* a : treeMenu_->actions())
    if (!a->shortcut().isEmpty())
      for (auto* m : actions())
        if (m->shortcut() == a->shortcut()) treeOverridden_.emplace_back(m, m->shortcut());
}

void TCorvatForm::UpdateTreeMenu() {
  if (browsing_) return;
  // The menu can open with the focus elsewhere; moving it to the tree makes the tree's own keys
  // the valid ones while the menu shows them.
  CurTab().Tree->setFocus();
  TSf2Riff* doc = CurTab().Doc.get();
  // Without a document or a current node `d` is null. The conditions below test `d` first, and a
  // non-null `d` implies a document, so `doc` may be used after that test.
  const TTreeData* d = doc ? CurTab().Model->NodeData(CurTab().Tree->currentIndex()) : nullptr;
  auto set = [this](const char* name, bool on) { findChild<QAction*>(name)->setEnabled(on); };
  for (auto n : {"tmNewPreset", "tmNewInstrument", "tmCopySamples", "tmCopy", "tmCloseFile", "tmCopyPresets"}) set(n, doc);
  set("tmCheckLinks", doc && !doc->AllSamples.empty());
  set("tmPaste", doc && !copyList_.empty());
  const bool splits = d && (d->iType == TNodeType::nInstrument || d->iType == TNodeType::nSplit) &&
                      !doc->AllInsts.empty() && sel_.CurrentInstrument;
  set("tmNewSplits", splits);
  const bool arrange = splits && sel_.CurrentInstrument->numSplits() > 2;
  set("tmArrange", arrange);
  set("tmAutosort", arrange);
  const bool layers = d && d->iType == TNodeType::nPreset && !doc->AllPresets.empty();
  set("tmNewLayers", layers);
  set("tmChangeInst", d && d->iType == TNodeType::nLayer && d->SLIndex > 0);
  findChild<QAction*>("tmEditName")->setText(layers ? "Edit name (and Bank:Preset)" : "Edit name");
}

void TCorvatForm::SetTreeShortcutsActive(bool treeHasFocus) {
  // Focus moves inside the pane arrive here too; the bindings change only when the focus crosses
  // the border of the pane.
  if (treeHasFocus == treeShortcutsActive_) return;
  treeShortcutsActive_ = treeHasFocus;
  // Qt fires neither of two actions bound to one key: clear the main menu's
  // binding while the tree pane has the focus.
  for (auto& [a, key] : treeOverridden_) a->setShortcut(treeHasFocus ? QKeySequence() : key);
}

// Offers the event to the browse pages first; true from them means it was used and goes no
// further. Everything else takes Qt's normal way.
bool TCorvatForm::eventFilter(QObject* obj, QEvent* ev) {
  if (BrowseEventFilter(obj, ev)) return true;
  return QMainWindow::eventFilter(obj, ev);
}

// ---------------------------------------------------------------- documents

TSf2Riff* TCorvatForm::GetCurrSf2() const {
  // Pages that merely show something use this method and so follow the browse document; code that
  // changes or saves takes CurTab().Doc, which stays the tab's own document while browsing.
  return browsing_ ? tabs_[kBrowseSlot].Doc.get() : CurTab().Doc.get();
}

// The range is tested before the slot is read, so a number out of range gives false. The browse
// slot counts as well as the tabs.
bool TCorvatForm::CheckIfSoundFontExists(int slot) const { return slot >= 0 && slot <= kBrowseSlot && tabs_[slot].Doc; }

// Opens a file or snapshot in `tab` (negative: the active one). True means that the file is now
// shown, which includes merely switching to the tab that already has it; `forceNew` leaves out
// that search. False leaves the tab's document in place: file missing, question cancelled or load
// failed.
bool TCorvatForm::OpenSoundFont(const std::string& path, int tab, bool forceNew, bool askSave) {
  if (tab < 0) tab = activeTab_;
  Info("OpenSoundFont %s", path.c_str());
  namespace fs = std::filesystem;
  std::string fn = path;
  // A bare name is looked for beside the program.
  if (!fs::path(fn).has_parent_path()) fn = ExePath() + fn;
  std::error_code ec;
  if (!fs::exists(fn, ec)) {
    UserIO().Error("File not found: " + fn);
    return false;
  }
  std::string ext = fs::path(fn).extension().string();
  // The extension is compared in lower case, so "BANK.SNAP" counts as a snapshot; the cast keeps
  // tolower defined for bytes above 127.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".snap") {
    // A snapshot picked here takes the place of the file, and the rest of the method then treats
    // it as if it had been asked for directly. An empty answer goes on with the file itself.
    const std::string chosen = ListSnapshots(fn, true, true);
    if (!chosen.empty()) {
      fn = chosen;
      ext = ".snap";
    }
  }
  // A file already open switches to its tab.
  if (const int t = forceNew || ext == ".snap" ? -1 : TabOfFile(fn, -1); t >= 0) {
    SelectTab(t);
    return true;
  }
  if (askSave && !AskSaveChanges(tab)) return false;
  // Override cursors are stacked, so this pair nests within the one OnOpen sets. A return between
  // the two calls would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto doc = std::make_unique<TSf2Riff>(fn, true);
  QApplication::restoreOverrideCursor();
  // 255 marks a load that failed. The new document is read completely before CloseTab runs, so a
  // bad file does not cost the user the one that is open.
  if (doc->FileType == 255) return false;
  newConfig_ = true;
  CloseTab(tab);
  tabs_[tab].Doc = std::move(doc);
  // A fresh number per load and 0 for a closed tab: the same path opened again gets another
  // Serial, which tells the two documents apart.
  tabs_[tab].Serial = ++nextSerial_;
  tabs_[tab].SaveAs = false;
  tabs_[tab].SnapshotSaved = false;
  tabs_[tab].SnapshotName = ext == ".snap" ? fs::path(fn).filename().string() : std::string();
  MarkClean(tab);
  if (ext == ".snap") {
    // Its state is saved in the snapshot; the SoundFont file may differ.
    tabs_[tab].SnapshotSaved = true;
    // Keeps the state the snapshot stands for. Sf2HasChanged compares it later and clears
    // SnapshotSaved once the document has moved on.
    tabs_[tab].SnapshotMark = ChangeMark(tabs_[tab].Doc.get());
    if (tabs_[tab].Doc->FChanged) tabs_[tab].CleanDepth = -1;
  }
  newInsts_ = newSamples_ = false;
  tabs_[tab].History.clear();
  // The path comes from the document and not from `fn`, which for a snapshot is the path of the
  // .snap file. A document without a file name leaves the remembered paths alone.
  if (!tabs_[tab].Doc->FileName.empty()) {
    lastSf2File_ = tabs_[tab].Doc->FileName;
    lastFilePath_ = fs::path(lastSf2File_).parent_path().string();
    ConfigStore().WriteString("Files", "Last Zanit source path", lastFilePath_);
  }
  tabs_[tab].Model->SetDocument(tabs_[tab].Doc.get());
  tabs_[tab].Tree->expand(tabs_[tab].Model->RootIndex(TNodeType::nPresets));
  tabs_[tab].Tree->expand(tabs_[tab].Model->RootIndex(TNodeType::nInstruments));
  // With -1, SelectTab sees no active tab to store sel_ into and starts from the Selection the tab
  // has now.
  activeTab_ = -1;
  SelectTab(tab);
  RestoreHistoryPosition(tab);
  return true;
}

// Frees the document without asking; callers that must not lose changes go through AskSaveChanges
// first, as CloseCommand does. A tab without a document is left untouched.
void TCorvatForm::CloseTab(int tab) {
  if (tab < 0 || tab >= kTabs || !tabs_[tab].Doc) return;
  StopPlayback();
  // Has to run while the document and its History still exist; both are cleared further down.
  StoreHistory(tab);
  // Everything that points into the document lets go before it is freed.
  if (tab == activeTab_) sel_ = {};
  tabs_[tab].Selection = {};
  tabs_[tab].History.clear();
  tabs_[tab].SnapshotName.clear();
  tabs_[tab].SnapshotSaved = false;
  tabs_[tab].SaveAs = false;
  tabs_[tab].Serial = 0;
  newConfig_ = true;
  // The pages let go first, then the model, and the document is freed last. Pointers to its
  // presets, instruments and samples are invalid from the reset on.
  ForgetDocumentPages(tabs_[tab].Doc.get());
  tabs_[tab].Model->SetDocument(nullptr);
  tabs_[tab].Doc.reset();
  if (tab == activeTab_) {
    // The tab stays in front but is now empty. Selecting it anew refreshes the pages and commands,
    // and -1 keeps SelectTab from storing the old selection first.
    activeTab_ = -1;
    SelectTab(tab);
  } else {
    UpdateDocumentList();
  }
}

// Brings a tab to the front, also one without a document, and ends browse mode. The selection is
// stored with the tab being left and taken from the one being entered, so each tab returns to its
// own preset, instrument and sample.
void TCorvatForm::SelectTab(int tab) {
  if (tab < 0 || tab >= kTabs) return;
  // While browsing, the selection is the browse document's: the tab kept its own.
  if (activeTab_ >= 0 && activeTab_ < kTabs && !browsing_) CurTab().Selection = sel_;
  activeTab_ = tab;
  // Cleared before the calls below: ValidateSelection and ShowFileInfo get their document from
  // GetCurrSf2, which would still give the browsed one, and EnableCommands would keep the commands
  // off.
  browsing_ = false;
  presetVolume_->setEnabled(true);
  treeStack_->setCurrentIndex(tab);
  {
    // Setting the row from code must not come back through currentRowChanged as if the user had
    // picked it.
    QSignalBlocker b(docList_);
    docList_->setCurrentRow(tab);
  }
  sel_ = tabs_[tab].Selection;
  ValidateSelection();
  TSf2Riff* doc = tabs_[tab].Doc.get();
  EnableCommands(doc != nullptr);
  Action("actPrevNode")->setEnabled(!tabs_[tab].History.empty());
  findChild<QAction*>("tmGoBack")->setEnabled(!tabs_[tab].History.empty());
  ShowFileInfo();
  if (doc) {
    // Each tree keeps its current node while it is hidden. Running OnTreeClicked for it brings
    // back the page that belongs to the node; with no node the File Info page shows.
    const QModelIndex cur = tabs_[tab].Tree->currentIndex();
    if (cur.isValid()) OnTreeClicked(cur);
    else pages_->setCurrentIndex(0);
  } else {
    pages_->setCurrentIndex(0);
  }
  for (int p = 1; p < 4; ++p) pages_->setTabVisible(p, doc != nullptr);
  EnablePaste();
  FreeSamples();
  // Nothing was edited here: the call refreshes the title, the undo hint and the statistics and
  // tells listeners that another document is in front. It does not set FChanged.
  Sf2HasChanged();
}

// Wraps round, so tab 0 follows the last one.
void TCorvatForm::NextTab() { SelectTab((activeTab_ + 1) % kTabs); }

// Clears the selected pointers that the shown document no longer holds, for instance after an item
// was deleted. Code such as UpdateTreeMenu then needs a null test and nothing more before it uses
// them.
void TCorvatForm::ValidateSelection() {
  TSf2Riff* doc = GetCurrSf2();
  if (!doc) {
    sel_ = {};
    return;
  }
  if (sel_.CurrentPreset && !IsPresetOf(doc, sel_.CurrentPreset)) sel_.CurrentPreset = nullptr;
  if (sel_.CurrentInstrument && doc->IndexOfInst(sel_.CurrentInstrument) < 0) sel_.CurrentInstrument = nullptr;
  if (sel_.CurrentSample && doc->IndexOfSample(sel_.CurrentSample) < 0) sel_.CurrentSample = nullptr;
}

// File names are the system's (UTF-8), not document texts.
QString TCorvatForm::DocumentListRow(int tab) const {
  return QString::fromStdString(DocumentListText(tab, tabs_[tab].Doc.get()));
}

void TCorvatForm::UpdateDocumentList() {
  for (int t = 0; t < kTabs; ++t) docList_->item(t)->setText(DocumentListRow(t));
}

void TCorvatForm::EnableCommands(bool on) {
  // Browsing turns the commands off even with a document in the tab, as they would act on that
  // document and not on the one in view.
  on = on && !browsing_;
  for (auto n : {"actClose", "actCloseSf2", "actSaveAs", "actSave", "actExportSfz", "actNewPreset", "actNewInstrument",
                 "actAddSamples", "actCopySamples", "actCopy", "actCopyButton", "actDelete", "actSnapshot", "actCopyPresets",
                 "actPurge", "actAutoNameSamples", "actAutoNameInsts", "actAutoNamePresets", "tmCopyPresets",
                 "tmCloseFile", "tmNewInstrument", "tmNewPreset", "tmCopySamples", "tmCopy", "tmDelete",
                 "actSavePresets", "tmSavePresets", "actPresetList"})
    if (QAction* a = findChild<QAction*>(n)) a->setEnabled(on);
  saveInfo_->setEnabled(on);
  Action("actPrevPreset")->setEnabled(on);
  Action("actNextPreset")->setEnabled(on);
  TSf2Riff* doc = CurTab().Doc.get();
  for (auto n : {"actCheckLinks", "tmCheckLinks"}) findChild<QAction*>(n)->setEnabled(on && doc && !doc->AllSamples.empty());
  // These depend on the tab's document and not on `on`, so navigation stays available while
  // browsing; a list without entries disables its button.
  Action("actNavSamples")->setEnabled(doc && !doc->AllSamples.empty());
  Action("actNavInstruments")->setEnabled(doc && !doc->AllInsts.empty());
  Action("actNavPresets")->setEnabled(doc && !doc->AllPresets.empty());
  pages_->setTabVisible(1, doc && !doc->AllPresets.empty());
  pages_->setTabVisible(2, doc && !doc->AllInsts.empty());
  pages_->setTabVisible(3, doc && !doc->AllSamples.empty());
  // Comes last because it narrows what was just enabled: actDelete and tmDelete were switched on
  // for the document as a whole and are now set again by the selected nodes.
  UpdateNodeCommands();
}

// Sets the commands that depend on the current node. While browsing, or with no node, `d` is null
// and they all go off. A layer counts as its preset and a split as its instrument for adding new
// ones.
void TCorvatForm::UpdateNodeCommands() {
  const TTreeData* d = CurTab().Doc && !browsing_ ? CurTab().Model->NodeData(CurTab().Tree->currentIndex())
                                                       : nullptr;
  const bool preset = d && (d->iType == TNodeType::nPreset || d->iType == TNodeType::nLayer);
  const bool inst = d && (d->iType == TNodeType::nInstrument || d->iType == TNodeType::nSplit);
  for (auto n : {"actNewLayer", "tmNewLayers"}) findChild<QAction*>(n)->setEnabled(preset);
  for (auto n : {"actNewSplit", "tmNewSplits"}) findChild<QAction*>(n)->setEnabled(inst);
  // Arranging needs at least two splits. `inst` is true only with a node, so `d` may be used after
  // it.
  Action("actArrangeSplits")->setEnabled(inst && d->Inst && d->Inst->numSplits() > 1);
  findChild<QAction*>("tmChangeInst")->setEnabled(d && d->iType == TNodeType::nLayer && d->SLIndex > 0);
  // Delete only for what can be deleted (several selected nodes: the
  // command itself tells which of them it refused).
  const bool many = CurTab().Tree->selectionModel() && CurTab().Tree->selectionModel()->selectedRows().size() > 1;
  // A single node is asked whether it can be deleted; with two or more rows selected the command
  // is offered in any case.
  const bool del = d && (many || NodeCanBeDeleted(*CurTab().Doc, *d));
  for (auto n : {"actDelete", "tmDelete"}) findChild<QAction*>(n)->setEnabled(del);
  const bool named = d && (d->iType == TNodeType::nSample || d->iType == TNodeType::nInstrument ||
                           d->iType == TNodeType::nPreset);
  for (auto n : {"actEditName", "tmEditName"}) findChild<QAction*>(n)->setEnabled(named);
}

// ---------------------------------------------------------------- pages

void TCorvatForm::ShowFileInfo() {
  TSf2Riff* doc = GetCurrSf2();
  infoGrid_->clearContents();
  if (!doc) {
    // Without a document both grids lose their rows, so that nothing of a closed file stays on
    // show.
    infoGrid_->setRowCount(0);
    statsGrid_->setRowCount(0);
    return;
  }
  const auto rows = FileInfoRows(*doc);
  infoGrid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    auto* k = new QTableWidgetItem(QString::fromStdString(rows[r].Key));
    k->setFlags(k->flags() & ~Qt::ItemIsEditable);
    infoGrid_->setItem(r, 0, k);
    // The first two rows hold paths, which are UTF-8 from the system; the other values are
    // document texts and go through FromDoc. A row added before them would shift this border.
    const bool pathRow = r < 2;
    auto* v = new QTableWidgetItem(pathRow ? QString::fromStdString(rows[r].Value) : FromDoc(rows[r].Value));
    if (!rows[r].Editable) v->setFlags(v->flags() & ~Qt::ItemIsEditable);
    infoGrid_->setItem(r, 1, v);
  }
  infoGrid_->setCurrentCell(2, 1);
  infoGrid_->resizeColumnToContents(0);
  infoGrid_->resizeRowsToContents();
  ShowStatistics();
}

void TCorvatForm::ShowStatistics() {
  TSf2Riff* doc = GetCurrSf2();
  if (!doc) return;
  const auto stats = ComputeStatistics(*doc, newSamples_, newInsts_);
  statsGrid_->setRowCount(static_cast<int>(stats.size()));
  for (int r = 0; r < static_cast<int>(stats.size()); ++r) {
    statsGrid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(stats[r].Key)));
    statsGrid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(stats[r].Value)));
  }
  statsGrid_->resizeColumnToContents(0);
  statsGrid_->resizeRowsToContents();
}

void TCorvatForm::SaveFileInfo() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc) return;
  // Starts from the rows as the document gives them and puts the grid's texts over their values,
  // so the keys and the order come from the document and not from the grid.
  auto rows = FileInfoRows(*doc);
  for (int r = 0; r < static_cast<int>(rows.size()) && r < infoGrid_->rowCount(); ++r)
    if (infoGrid_->item(r, 1)) rows[r].Value = ToDoc(infoGrid_->item(r, 1)->text());
  // A refused undo state cancels the edit.
  if (!AddUndo(UndoEditInfo)) return;
  // Collects key and greatest length of the texts that had to be shortened. They are reported at
  // the end, after the grid has been filled again with what was really stored.
  std::vector<std::pair<std::string, size_t>> cut;
  // The undo state had to be made before the change. If no row differed, it is removed again, so
  // that the next undo does not spend itself on nothing.
  if (ApplyFileInfoRows(*doc, rows, &cut)) doc->FChanged = true;
  else DeleteUndo();
  ShowFileInfo();
  Sf2HasChanged();
  for (const auto& [key, max] : cut)
    UserIO().Information("The text of \"" + key + "\" is longer than a SoundFont file can hold and was cut to " +
                         std::to_string(max) + " characters.");
}

void TCorvatForm::Sf2HasChanged() {
  // While browsing, the title, list and statistics still stand for the tab, and nothing in it has
  // changed.
  if (browsing_) return;
  TSf2Riff* doc = CurTab().Doc.get();
  setWindowTitle(QString::fromStdString(WindowCaption(VersionString(), doc, CurTab().SnapshotName)));
  // A change after the last snapshot: the save question no longer mentions it.
  if (doc && doc->FChanged && CurTab().SnapshotSaved && CurTab().SnapshotMark != ChangeMark(doc))
    CurTab().SnapshotSaved = false;
  SetUndoHint();
  ShowStatistics();
  UpdateDocumentList();
  // Sent last, so listeners find the window's own displays already up to date.
  emit events_.DocumentChanged();
}

void TCorvatForm::DocumentChanged() {
  // For edits reported by the editors: it marks the document as changed before Sf2HasChanged
  // builds the title and list from it. The browse document is not marked.
  if (TSf2Riff* doc = GetCurrSf2(); doc && !browsing_) doc->FChanged = true;
  Sf2HasChanged();
}

// ---------------------------------------------------------------- commands

void TCorvatForm::OnOpen() {
  // Lasts until the method returns, so it covers the question, the dialog and the load.
  const TPlaybackHold hold(*this);
  // The changed document of the tab is dealt with before the dialog.
  if (!AskSaveChanges(activeTab_)) return;
  // The own dialog starts at the tab's file, else the last one opened.
  std::string start = !lastFilePath_.empty() ? lastFilePath_ : manyFilesPath_;
  if (CurTab().Doc && QFileInfo::exists(QString::fromStdString(CurTab().Doc->FileName))) start = CurTab().Doc->FileName;
  else if (!lastSf2File_.empty() && QFileInfo::exists(QString::fromStdString(lastSf2File_))) start = lastSf2File_;
  TDialogPreviewHost preview(*this);
  const QStringList files = prompts_->ChooseSoundFonts(
      "Open SoundFont", QString::fromStdString(start),
      "SoundFonts (*.sf2 *.SF2 *.sf3 *.SF3 *.dls *.DLS *.snap);;All files (*)", false, &preview);
  // Cancelling the dialog leaves the tab as it was, even if the user has just answered No to
  // saving: that answer drops nothing by itself.
  if (files.isEmpty()) return;
  const QString f = files.first();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Answered already: No leaves the changes to be dropped.
  OpenSoundFont(f.toStdString(), -1, false, false);
  QApplication::restoreOverrideCursor();
}

void TCorvatForm::OnAbout() {
  QMessageBox box(this);
  box.setWindowTitle("Zanit");
  box.setText("<b>Zanit</b><br>Zanit SoundFont editor");
  box.setInformativeText(QString("This is version %1 of this software. Visit the home page for updates and news.\n%2")
                             .arg(QString::fromStdString(VersionString()), QSysInfo::prettyProductName()));
  QPushButton* check = box.addButton("Check for a newer version of Zanit", QMessageBox::ActionRole);
  box.addButton("&Close", QMessageBox::RejectRole);
  Exec(box);
  if (box.clickedButton() == check) ProgramUpdateCheck().Start(true, VersionString());
}

void TCorvatForm::OnHelpFile() {
  // ExePath ends with a slash, so the file name is simply appended.
  const QString pdf = QString::fromStdString(ExePath()) + "Zanit_help.pdf";
  if (!QFileInfo::exists(pdf)) {
    UserIO().Error("Zanit_help.pdf could not be located.");
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(pdf));
}

void TCorvatForm::ApplyTheme(const QString& name) {
  ApplyThemeToApplication(name);
  RegistryStore().WriteString("Software\\Zanit\\Window", "Style", name.toStdString());
  // Goes to the registry store and, by the next line, into the running program, from which
  // SaveSettings writes it to the settings file. RestoreSettings prefers the value in that file.
  RegistryStore().WriteBool("Software\\Zanit\\Window", "NotShowAboutThemes", true);
  SetNotShowAboutThemes(true);
  for (auto* a : themesMenu_->actions()) a->setChecked(a->text() == name);
}

// ---------------------------------------------------------------- settings

void TCorvatForm::RestoreSettings() {
  ConfigStore cs;
  // The settings file's value overrides the registry's.
  const bool regNotShow = RegistryStore().ReadBool("Software\\Zanit\\Window", "NotShowAboutThemes", false);
  SetNotShowAboutThemes(cs.ReadBool("Options", "NotShowAboutThemes", regNotShow));
  // The toggled handler runs only if the stored value differs from the check mark. A stored false
  // therefore rebuilds the trees here, which needs the models made by the constructor.
  Action("actAlphaSort")->setChecked(cs.ReadBool("Files", "Alphasort 1", true));
  const bool c3 = cs.ReadBool("Options", "Middle C", true);
  Action(c3 ? "actMiddleC3" : "actMiddleC5")->setChecked(true);
  const QString style = QString::fromStdString(CurrentStyle());
  for (auto* a : themesMenu_->actions()) a->setChecked(a->text() == style);
  const int state = cs.ReadInteger("Options", "Window state", 0);
  namespace fs = std::filesystem;
  std::error_code ec;
  lastSf2File_ = cs.ReadString("Files", "Last Zanit SoundFont", "");
  lastFilePath_ = cs.ReadString("Files", "Last Zanit source path", "");
  if (lastFilePath_.empty() && !lastSf2File_.empty()) lastFilePath_ = fs::path(lastSf2File_).parent_path().string();
  manyFilesPath_ = cs.ReadString("Files", "Last many files path", "");
  // A folder that is gone, such as one on a removed drive, is dropped and the documents folder
  // takes its place below. Passing `ec` makes a path that cannot be read count as missing instead
  // of throwing.
  if (!manyFilesPath_.empty() && !fs::is_directory(manyFilesPath_, ec)) manyFilesPath_.clear();
  const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (manyFilesPath_.empty()) manyFilesPath_ = documents;
  if (lastFilePath_.empty()) lastFilePath_ = manyFilesPath_;
  const std::string coords = cs.ReadString("Options", "Window coords", "");
  Info("WindowState = %d - %s", state, coords.c_str());
  // The numbers are those SaveSettings writes: 0 normal, 1 minimized, 2 maximized. After 1 neither
  // branch applies, so the program does not start minimized and keeps the size set in the
  // constructor.
  if (state == 2) {
    setWindowState(Qt::WindowMaximized);
  } else if (state == 0 && !coords.empty()) {
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    TWindowRect r;
    // Coordinates that cannot be used on this screen are refused, and the window then keeps its
    // default size and place.
    if (ParseWindowCoords(coords, screen.width(), screen.height(), r)) setGeometry(r.Left, r.Top, r.Width, r.Height);
  }
}

void TCorvatForm::SaveSettings() {
  ConfigStore cs;
  cs.WriteBool("Options", "NotShowAboutThemes", NotShowAboutThemes());
  cs.WriteInteger("Options", "Load tab", activeTab_);
  const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  cs.WriteInteger("Options", "Window state", state);
  // A maximized or minimized window has no coordinates worth keeping, so those of the last normal
  // state stay in the file.
  if (state == 0) {
    const QRect g = geometry();
    // The top comes before the left: a window at x 100, y 50 of 1124 by 700 is stored as
    // "50,100,1124,700".
    cs.WriteString("Options", "Window coords",
                   QString("%1,%2,%3,%4").arg(g.top()).arg(g.left()).arg(g.width()).arg(g.height()).toStdString());
  }
  // Deleting all three first means that at most one is present afterwards, which tells the next
  // start what kind of node had the focus.
  cs.DeleteKey("Files", "Last preset");
  cs.DeleteKey("Files", "Last Instrument");
  cs.DeleteKey("Files", "Last Sample");
  cs.WriteString("Files", "Last Zanit SoundFont", lastSf2File_);
  cs.WriteString("Files", "Last Zanit source path", lastFilePath_);
  if (!manyFilesPath_.empty()) cs.WriteString("Files", "Last many files path", manyFilesPath_);
  TSf2Riff* doc = CurTab().Doc.get();
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  if (doc && d) {
    char buf[128];
    switch (d->iType) {
      case TNodeType::nSample:
        cs.WriteString("Files", "Last Sample", std::to_string(d->SLIndex));
        break;
      case TNodeType::nInstrument:
      case TNodeType::nSplit:
        // An instrument "Piano" at index 4 gives "1;Piano;004;000", and its split 2 gives
        // "0;Piano;004;002". The numbers are padded to three digits, and a name too long for the
        // buffer is cut, not written past its end.
        std::snprintf(buf, sizeof buf, "%d;%s;%.3d;%.3d", d->iType == TNodeType::nInstrument ? 1 : 0,
                      d->Inst->IName.c_str(), doc->IndexOfInst(d->Inst),
                      d->iType == TNodeType::nSplit ? d->SLIndex : 0);
        cs.WriteString("Files", "Last Instrument", buf);
        break;
      case TNodeType::nPreset:
      case TNodeType::nLayer:
        // Preset 5 of bank 0 named "Grand" gives "6;Grand;000:005"; with one of its layers in
        // focus the first number is 8.
        std::snprintf(buf, sizeof buf, "%d;%s;%.3d:%.3d", d->iType == TNodeType::nPreset ? 6 : 8,
                      d->Prst->PresetName.c_str(), d->Prst->Bank, d->Prst->Preset);
        cs.WriteString("Files", "Last preset", buf);
        // The next start reopens the file whose preset was in focus.
        if (!doc->FileName.empty()) cs.WriteString("Files", "Last Zanit SoundFont", doc->FileName);
        break;
      default:
        break;
    }
  }
}

void TCorvatForm::HandleArguments(const QStringList& args) {
  std::vector<std::string> list;
  for (const QString& a : args) list.push_back(a.toStdString());
  const TStartArguments start = SortStartArguments(list);
  // The first file goes to the active tab; further ones to tabs without a
  // document while there are any, so that they do not replace each other.
  for (size_t i = 0; i < start.Files.size(); ++i) {
    // Stays -1, meaning the active tab, for the first file and also when no empty tab is left;
    // such a further file then takes the active tab, after the usual question about its changes.
    int tab = -1;
    for (int t = 0; i > 0 && tab < 0 && t < kTabs; ++t)
      if (!tabs_[t].Doc) tab = t;
    // The path is made absolute against the working directory first. A bare name passed on as it
    // is would be looked for beside the program instead.
    OpenSoundFont(QFileInfo(QString::fromStdString(start.Files[i])).absoluteFilePath().toStdString(), tab);
  }
  // Runs after the files are open, so the preset is looked for in the tab that was selected last.
  if (start.GotoPreset) GotoPreset(start.Bank, start.Preset);
  raise();
  activateWindow();
  for (const auto& [path, reason] : start.Refused) UserIO().Error("Cannot open file!\n" + path + "\n" + reason);
}

// True means that the caller may go on and replace or close the document: nothing to save, saved,
// or the user chose No. Cancel and a failed save give false. With No the document keeps its
// changes and its FChanged flag until the caller really closes it.
bool TCorvatForm::AskSaveChanges(int tab) {
  TSf2Riff* doc = tab >= 0 && tab < kTabs ? tabs_[tab].Doc.get() : nullptr;
  // Changes the sample editor has not put into the document yet are offered
  // first (they belong to the active tab's document), so that they are
  // saved with it or knowingly dropped.
  if (doc && tab == activeTab_ && !browsing_) sampleEdit_->CheckSaveState();
  if (!doc || !doc->FChanged) return true;
  std::string text = "The SoundFont\n\"" + doc->FileName + "\"\nhas changed! Do you want to save the changes?";
  if (!tabs_[tab].SnapshotName.empty() && tabs_[tab].SnapshotSaved) text += "\nNOTE: A Snapshot was saved recently!";
  const TAnswer a = UserIO().AskCaptioned("Save SoundFont?", text, btnYes | btnNo | btnCancel);
  if (a == TAnswer::No) return true;
  if (a != TAnswer::Yes) return false;
  const TPlaybackHold hold(*this);
  std::string name = doc->FileName;
  // Filled in by the save. When it comes back true the SoundFont file itself was not brought up to
  // date, so the tab is not marked clean.
  bool snap = false;
  TSaveHooks hooks;
  hooks.ChooseTarget = [this, tab](std::string& n) { return ChooseSaveTargetDialog(tab, n); };
  // A document that has no file yet, is flagged SaveAs or is not of file type 1 must not be
  // written over its source. The name is emptied, and the ChooseTarget hook asks for one.
  const bool asNew = doc->newFile || tabs_[tab].SaveAs || doc->FileType != 1;
  if (asNew) name.clear();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int r = SaveSf2File(*doc, name, asNew, false, true, true, snap, {}, &hooks);
  QApplication::restoreOverrideCursor();
  if (r == 0 && asNew && !snap) tabs_[tab].SaveAs = false;
  if (r == 0 && !snap) MarkClean(tab);
  UpdateDocumentList();
  // A failed or cancelled save keeps the document (and its changes) open.
  return r == 0;
}

bool TCorvatForm::ChooseSaveTargetDialog(int tab, std::string& name) {
  if (!prompts_->ChooseSaveFile(TSaveKind::SoundFont, "Save SoundFont as",
                                "SoundFonts (*.sf2);;Compressed SoundFonts (*.sf3)", "sf2", name))
    return false;
  // The name as the save completes it.
  const std::string target = std::filesystem::path(name).extension().empty() ? name + ".sf2" : name;
  // The tab being saved is left out of the search, so a document may overwrite its own file but
  // not one open in another tab. For the name "bank" it is "bank.sf2" that is compared, though
  // `name` itself stays as typed.
  if (TabOfFile(target, tab) < 0) return true;
  UserIO().Error("\"" + target + "\" is open in another tab.\nClose it there first, or choose another name.");
  return false;
}

// Gives the tab that holds `file`, or -1; `except` is a tab to pass over, and -1 passes over none.
// Documents without a file name do not take part.
int TCorvatForm::TabOfFile(const std::string& file, int except) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are brought to one form, so relative parts, ".." and links do not hide a match. The
  // weak variant also accepts a target that does not exist yet, as in a first save.
  const std::string canon = fs::weakly_canonical(file, ec).string();
  for (int t = 0; t < kTabs; ++t)
    if (t != except && tabs_[t].Doc && !tabs_[t].Doc->FileName.empty() &&
        fs::weakly_canonical(tabs_[t].Doc->FileName, ec).string() == canon)
      return t;
  return -1;
}

// False means that the user cancelled or the save failed, and the tab is still open.
bool TCorvatForm::CloseCommand(int tab) {
  if (!AskSaveChanges(tab)) return false;
  CloseTab(tab);
  return true;
}

// Returns 0 when written, 1 when nothing was written and a larger number for an error, for which a
// snapshot is offered instead.
int TCorvatForm::SaveCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_ || KeyboardHoldsPCKey('S')) return 1;
  if (CurTab().SaveAs || doc->newFile || doc->FileType != 1) return SaveAsCommand();
  // Edits still pending in the sample editor are not part of the document yet. They are offered
  // before the save, as otherwise the written file would lack them.
  sampleEdit_->CheckSaveState();
  const TPlaybackHold hold(*this);
  std::string name = doc->FileName;
  bool snap = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int r = SaveSf2File(*doc, name, false, false, true, true, snap);
  QApplication::restoreOverrideCursor();
  if (r == 0 && !snap) MarkClean(activeTab_);
  // Not for "not written": its reason was shown or chosen by the user.
  if (r > 1 &&
      UserIO().Ask("File could not be saved (Error code=" + std::to_string(r) + "). Create a Snapshot instead?",
                   btnYes | btnNo) == TAnswer::Yes)
    SnapshotCommand();
  Sf2HasChanged();
  ShowFileInfo();
  return r;
}

int TCorvatForm::SaveAsCommand() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc || browsing_) return 1;
  sampleEdit_->CheckSaveState();
  const TPlaybackHold hold(*this);
  TSaveHooks hooks;
  // The tab number is copied at this moment, so the check for files open elsewhere keeps leaving
  // out the tab that is being saved.
  hooks.ChooseTarget = [this, tab = activeTab_](std::string& n) { return ChooseSaveTargetDialog(tab, n); };
  std::string name;
  bool snap = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int r = SaveSf2File(*doc, name, true, false, true, true, snap, {}, &hooks);
  QApplication::restoreOverrideCursor();
  if (r == 0 && !snap) {
    // Show the written file as it now reads.
    const int tab = activeTab_;
    // Frees the document, so `doc` must not be used after this call. The tab is empty when
    // OpenSoundFont runs, so it asks no question about changes; `name` was filled in by the save.
    CloseTab(tab);
    OpenSoundFont(name, tab, true);
    tabs_[tab].SaveAs = false;
  }
  Sf2HasChanged();
  return r;
}

void TCorvatForm::closeEvent(QCloseEvent* e) {
  // The tabs are asked one after another before anything is shut down. A cancel at a later tab
  // keeps the window open and working, though earlier tabs may already have been saved.
  for (int t = 0; t < kTabs; ++t)
    if (!AskSaveChanges(t)) {
      e->ignore();
      return;
    }
  StopPlayback();
  DisconnectMidiInput();
  StoreHistory(-1);
  // Asked only if both flags are set; opening or closing a document sets newConfig_, so a session
  // that did neither does not bring up the question through these methods.
  if (readConfig_ && newConfig_ && UserIO().Ask("Save workspace?", btnYes | btnNo) == TAnswer::Yes) {
    ConfigStore cs;
    cs.WriteBool("Files", "Saved Zanit Config", true);
    WriteWorkspaceKeys(cs);
  }
  // Reads the active tab's document and current node, so it has to run while they still exist,
  // before the window is destroyed.
  SaveSettings();
  e->accept();
}

}  // namespace zanit
