// The own file dialogs, offscreen: completion, the default extension,
// entering folders, the overwrite question, the favourites menu, and the
// preview with its keyboard on the null output.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "BankScanner.h"
#include "ConfigStore.h"
#include "DlsBuilder.h"
#include "FileLists.h"
#include "KeyboardForm.h"
#include "OpenSaveDialogs.h"
#include "PreviewHost.h"
#include "Render.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "Synth.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
using namespace zanit::test;

const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TFixBank TwoPresets() {
  TFixBank b = SimpleBank();
  TFixPreset second = b.Presets[0];
  second.Name = "Second";
  second.Preset = 1;
  b.Presets.push_back(second);
  return b;
}

class FileDialogsTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  fs::path banks;
  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    banks = dir / "banks";
    fs::create_directories(banks / "Sounds");
    for (const char* n : {"Piano.sf2", "piano2.sf2", "Organ.sf2"}) WriteBytes(banks / n, BuildSf2(SimpleBank()));
    WriteBytes(banks / "Two.sf2", BuildSf2(TwoPresets()));
    WriteBytes(banks / "notes.txt", {'x'});
    // The program's lists are loaded once per run: start each test afresh.
    TFavouriteFolders::Shared("FolderHistory SF2").Load(ConfigStore());
  }
  static void Type(TfOpenSaveDialog& d, const QString& text) {
    d.cbFileName->lineEdit()->clear();
    QTest::keyClicks(d.cbFileName->lineEdit(), text);
  }
  static void Enter(TfOpenSaveDialog& d) { QTest::keyClick(d.cbFileName->lineEdit(), Qt::Key_Return); }
  static QStringList CompletionLines(TfOpenSaveDialog& d) {
    QStringList r;
    for (int i = 0; i < d.lbCompletion->count(); ++i) r << d.lbCompletion->item(i)->text();
    return r;
  }
  std::string Banks() const { return banks.string(); }
  // The list is read in the background; the view may make its first item
  // current as it gets the focus. Tests act once that is over.
  static void WaitListed(TfOpenSaveDialog& d) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.FileModel()->rowCount(d.lvFiles->rootIndex()) > 0; }, 10000));
    QTest::qWait(20);
    ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  }
  // The open dialog on the test banks, shown and listed, previewing
  // through `host`.
  void ShowForPreview(TfOpenSf2Dlg& d, IPreviewHost& host) {
    d.SetPreviewHost(&host);
    ASSERT_TRUE(d.ShowFolder(Banks()));
    d.resize(900, 600);
    d.show();
    WaitListed(d);
  }
};

TEST_F(FileDialogsTest, CompletionListsTheMatchingNamesBelowTheBox) {
  TfOpenSf2Dlg d;
  ASSERT_TRUE(d.ShowFolder(Banks()));
  d.show();
  Type(d, "pia");
  EXPECT_TRUE(d.lbCompletion->isVisible());
  EXPECT_EQ(CompletionLines(d), (QStringList{"Piano.sf2", "piano2.sf2"}));
  EXPECT_EQ(d.lbCompletion->currentRow(), 0);
  const QPoint below = d.cbFileName->mapToGlobal(QPoint(0, d.cbFileName->height()));
  EXPECT_EQ(d.lbCompletion->pos(), below);
  // A file that is not of the dialog's types is never offered.
  Type(d, "no");
  EXPECT_FALSE(d.lbCompletion->isVisible());

  // Clicking a line puts it into the box and closes the list.
  Type(d, "PIA");
  QTest::mouseClick(d.lbCompletion->viewport(), Qt::LeftButton, {},
                    d.lbCompletion->visualItemRect(d.lbCompletion->item(1)).center());
  EXPECT_EQ(d.cbFileName->currentText(), "piano2.sf2");
  EXPECT_FALSE(d.lbCompletion->isVisible());
}

TEST_F(FileDialogsTest, EnterOpensANameWithoutExtensionAndEntersFolders) {
  TfOpenSf2Dlg d;
  ASSERT_TRUE(d.ShowFolder(Banks()));
  d.show();
  // A folder typed into the box is shown; the box empties.
  Type(d, "Sounds");
  Enter(d);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.ShownFolder(), (banks / "Sounds").string());
  EXPECT_EQ(d.cbFileName->currentText(), "");
  EXPECT_TRUE(d.btnBack->isEnabled());
  d.GoBack();
  EXPECT_EQ(d.ShownFolder(), Banks());
  EXPECT_TRUE(d.btnForward->isEnabled());

  // A missing file: an error, the dialog stays.
  Type(d, "Harp");
  Enter(d);
  EXPECT_TRUE(ui.io.Saw("error", "File does not exist"));
  EXPECT_TRUE(d.isVisible());

  // "piano2" + Enter opens piano2.sf2.
  Type(d, "piano2");
  Enter(d);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Filename, (banks / "piano2.sf2").string());
}

// A full path typed into the box names that file, even when the shown
// folder has a file of the same name (and the path spaces and accents).
TEST_F(FileDialogsTest, TypedFullPathIsTheFileOpened) {
  const fs::path other = dir / "Mes sons \xc3\xa9t\xc3\xa9";
  fs::create_directories(other);
  WriteBytes(other / "Piano.sf2", BuildSf2(TwoPresets()));
  TfOpenSf2Dlg d;
  ASSERT_TRUE(d.ShowFolder(Banks()));
  d.show();
  WaitListed(d);
  const std::string typed = (other / "Piano.sf2").string();
  d.SelectFile((banks / "Organ.sf2").string());
  // Typed as a whole (the test keyboard has no accents).
  d.cbFileName->lineEdit()->setText(QString::fromStdString(typed));
  d.FileNameEdited(QString::fromStdString(typed));
  EXPECT_EQ(d.cbFileName->currentText().toStdString(), typed);
  EXPECT_EQ(d.PreviewPath(), typed);
  Enter(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Filename, typed);
}

TEST_F(FileDialogsTest, SeveralSelectedFilesAreChosenTogether) {
  TfOpenSf2Dlg d;
  d.SetMultiSelect(true);
  ASSERT_TRUE(d.ShowFolder(Banks()));
  d.show();
  WaitListed(d);
  QTreeView* v = d.tvReport;
  QModelIndex organ, two;
  for (int r = 0; r < d.FileModel()->rowCount(v->rootIndex()); ++r) {
    const QModelIndex ix = d.FileModel()->index(r, 0, v->rootIndex());
    if (d.FileModel()->fileName(ix) == "Organ.sf2") organ = ix;
    if (d.FileModel()->fileName(ix) == "Two.sf2") two = ix;
  }
  ASSERT_TRUE(organ.isValid() && two.isValid());
  v->selectionModel()->select(organ, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  v->selectionModel()->setCurrentIndex(two, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(d.cbFileName->currentText(), "Two.sf2");
  Enter(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.ChosenFiles(), (QStringList{QString::fromStdString((banks / "Organ.sf2").string()),
                                          QString::fromStdString((banks / "Two.sf2").string())}));
}

TEST_F(FileDialogsTest, SaveAsksBeforeWritingOverAnExistingFile) {
  WriteBytes(banks / "X.SF2", BuildSf2(SimpleBank()));
  TSaveDialog d;
  d.Folder = Banks();
  d.show();
  EXPECT_EQ(d.ShownFolder(), Banks());
  // "X.SF2" exists: asked about (no second ".sf2"); No keeps the dialog.
  ui.io.Answers = {TAnswer::No};
  Type(d, "X.SF2");
  Enter(d);
  EXPECT_EQ(ui.io.Of("ask"), (std::vector<std::string>{"Overwrite existing file?"}));
  EXPECT_TRUE(d.isVisible());
  ui.io.Answers = {TAnswer::Yes};
  Enter(d);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.Filename, (banks / "X.SF2").string());
  EXPECT_EQ(d.Folder, Banks());

  // "Piano" stands for the existing Piano.sf2: asked as well.
  ui.io.Shown.clear();
  ui.io.Answers = {TAnswer::Yes};
  d.show();
  Type(d, "Piano");
  Enter(d);
  EXPECT_EQ(ui.io.Of("ask").size(), 1u);
  EXPECT_EQ(d.Filename, (banks / "Piano.sf2").string());

  // A new name: no question, ".sf2" added.
  ui.io.Shown.clear();
  d.show();
  Type(d, "Fresh");
  Enter(d);
  EXPECT_TRUE(ui.io.Of("ask").empty());
  EXPECT_EQ(d.Filename, (banks / "Fresh.sf2").string());

  // The snapshot command's type.
  d.SetSnapshotMode(true);
  EXPECT_EQ(d.cbFileType->itemText(0), "Zanit Snapshot files (*.snap)");
  d.show();
  Type(d, "State");
  Enter(d);
  EXPECT_EQ(d.Filename, (banks / "State.snap").string());
  d.SetSnapshotMode(false);
  EXPECT_EQ(d.cbFileType->count(), 3);
}

TEST_F(FileDialogsTest, FavouritesMenuFollowsTheSharedList) {
  const std::string gone = (dir / "unplugged").string();
  {
    ConfigStore cs;
    cs.WriteList("FolderHistory SF2", {gone, Banks()});
  }
  TFavouriteFolders& fav = TFavouriteFolders::Shared("FolderHistory SF2");
  fav.Load(ConfigStore());
  TfOpenSf2Dlg d;
  ASSERT_TRUE(d.ShowFolder(Banks()));
  emit d.mnuFavourites->aboutToShow();
  auto texts = [&] {
    QStringList r;
    for (QAction* a : d.mnuFavourites->actions())
      if (!a->isSeparator()) r << a->text();
    return r;
  };
  auto action = [&](const char* name) { return d.mnuFavourites->findChild<QAction*>(name); };
  // The missing folder is hidden but stays stored; the shown one is checked
  // and cannot be added again.
  EXPECT_EQ(texts(), (QStringList{"Add current folder to favorites list", QString::fromStdString(Banks()),
                                  "Remove folders from the favorites list"}));
  EXPECT_TRUE(d.mnuFavourites->actions()[2]->isChecked());
  EXPECT_FALSE(action("actAddFavourite")->isEnabled());
  EXPECT_EQ(fav.Folders().size(), 2u);

  // Another folder can be added: stored at once, seen by every view.
  ASSERT_TRUE(d.ShowFolder((banks / "Sounds").string()));
  emit d.mnuFavourites->aboutToShow();
  ASSERT_TRUE(action("actAddFavourite")->isEnabled());
  int heard = 0;
  const int id = fav.Subscribe([&] { ++heard; });
  action("actAddFavourite")->trigger();
  fav.Unsubscribe(id);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(ConfigStore().ReadList("FolderHistory SF2"),
            (std::vector<std::string>{gone, Banks(), (banks / "Sounds").string()}));
  // The favourites button moves on to the next one.
  d.NextFavouriteClicked();
  EXPECT_EQ(d.ShownFolder(), Banks());

  // Removing every line in the manager leaves the add item and a separator.
  d.RunDialog = [](QDialog& dlg) {
    auto& f = static_cast<TfFavFolders&>(dlg);
    EXPECT_EQ(f.windowTitle(), "Manage favorite folders");
    while (f.lbFolders->count() > 0) {
      f.lbFolders->setCurrentRow(f.lbFolders->count() - 1);
      f.RemoveSelected();
    }
    return static_cast<int>(QDialog::Accepted);
  };
  emit d.mnuFavourites->aboutToShow();
  action("actRemoveFavourites")->trigger();
  emit d.mnuFavourites->aboutToShow();
  EXPECT_TRUE(fav.Folders().empty());
  EXPECT_TRUE(ConfigStore().ReadList("FolderHistory SF2").empty());
  ASSERT_EQ(d.mnuFavourites->actions().size(), 2);
  EXPECT_TRUE(d.mnuFavourites->actions()[1]->isSeparator());
  EXPECT_EQ(action("actRemoveFavourites"), nullptr);
}

TEST_F(FileDialogsTest, PresetListAndSortByName) {
  TfOpenSf2Dlg d;
  ASSERT_TRUE(d.ShowFolder(Banks()));
  d.show();
  WaitListed(d);
  d.Preview((banks / "Two.sf2").string());
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_EQ(d.lbPresets->count(), 2);
  EXPECT_FALSE(d.cbSortByName->isEnabled());
  EXPECT_FALSE(d.cbSortByName->isChecked());
  EXPECT_EQ(d.lbPresets->currentRow(), 0);
  d.ChoosePresetLine(1);
  EXPECT_EQ(d.Bank, 0);
  EXPECT_EQ(d.Preset, 1);

  if (!fs::exists(kTim)) return;
  d.Preview(kTim);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_GT(d.lbPresets->count(), 2);
  EXPECT_TRUE(d.cbSortByName->isEnabled());
  EXPECT_TRUE(d.lbPresets->item(0)->text().startsWith("000:000"));
  d.cbSortByName->setChecked(true);
  // By name: each line's name part is not below the one before.
  for (int i = 1; i < d.lbPresets->count(); ++i)
    EXPECT_LE(d.lbPresets->item(i - 1)->text().mid(10).compare(d.lbPresets->item(i)->text().mid(10), Qt::CaseInsensitive), 0);
}

// The program's side of the preview, as a test sees it: a document "open in a
// tab", an engine on the null output, and what was asked of it.
class TTestPreviewHost : public IPreviewHost {
 public:
  TSf2Riff* TabDoc = nullptr;
  std::unique_ptr<TRender> Engine;
  std::vector<TSf2Riff*> Forgotten;
  int Kept = 0, Restored = 0;
  TSf2Riff* OpenDocumentOf(const std::string& path) override {
    return TabDoc && TabDoc->FileName == path ? TabDoc : nullptr;
  }
  void KeepSelection() override { ++Kept; }
  void RestoreSelection() override {
    ++Restored;
    Engine.reset();
  }
  TRender* EngineFor(TSf2Riff* doc, RPresetData* preset) override {
    TPlaySource src;
    src.Preset = preset;
    src.ActiveDoc = doc;
    if (!Engine) {
      TEngineConfig c;
      c.Output = TOutputKind::Null;
      c.NullBlockLength = 256;
      c.Source = src;
      Engine = TRender::Create(c);
    }
    if (Engine) Engine->SetSource(src);
    return Engine.get();
  }
  void AllNotesOff() override {
    if (Engine) Engine->AllLiveKeysOff(true);
  }
  void ForgetDocument(TSf2Riff* doc) override {
    Engine.reset();
    Forgotten.push_back(doc);
  }
};

QPoint KeyPoint(TKeyboardForm& kb, int note) {
  for (int x = 0; x < kb.width(); ++x)
    for (int y : {kb.height() * 3 / 4, kb.height() / 3})
      if (kb.HitTest(QPoint(x, y)).Key == note) return QPoint(x, y);
  return {};
}

// Presses key 60 on the dialog's keyboard (at `p`): the voices the engine
// then plays, -1 without a keyboard or an engine.
int PressKey60(TfOpenSf2Dlg& d, TTestPreviewHost& host, QPoint& p) {
  if (!d.Keyboard) return -1;
  d.Keyboard->resize(964, 100);
  p = KeyPoint(*d.Keyboard, 60);
  if (p.isNull()) return -1;
  QTest::mousePress(d.Keyboard, Qt::LeftButton, {}, p);
  if (!host.Engine) return -1;
  int voices = 0;
  host.Engine->InspectSynth([&](const TSynth& s) { voices = s.NumVoices(); });
  return voices;
}

TEST_F(FileDialogsTest, TabDocumentIsPreviewedWithoutASecondOpenAndKept) {
  const std::string piano = (banks / "Piano.sf2").string();
  auto tab = std::make_unique<TSf2Riff>(piano, false);
  ASSERT_NE(tab->FileType, 255);
  TTestPreviewHost host;
  host.TabDoc = tab.get();
  TfOpenSf2Dlg d;
  d.SetPreviewHost(&host);
  d.SetCaption("Select SoundFont(s) to import:");
  d.SelectFile(piano);
  d.show();
  EXPECT_EQ(host.Kept, 1);
  // Previewed from the tab at once, nothing opened in the background.
  EXPECT_EQ(d.selSf2File, tab.get());
  EXPECT_FALSE(d.free_it);
  EXPECT_EQ(d.lbPresets->count(), 1);
  ASSERT_NE(d.PreviewPreset(), nullptr);
  EXPECT_EQ(d.PreviewPreset()->Sf2, tab.get());
  ASSERT_NE(d.Keyboard, nullptr);
  d.reject();
  EXPECT_EQ(host.Restored, 1);
  EXPECT_TRUE(std::find(host.Forgotten.begin(), host.Forgotten.end(), tab.get()) == host.Forgotten.end());
  EXPECT_EQ(d.selSf2File, nullptr);
  EXPECT_EQ(d.Keyboard, nullptr);
  EXPECT_EQ(d.windowTitle(), "Open file");
  // The tab's document is whole.
  EXPECT_EQ(tab->AllPresets.size(), 1u);
}

// A name taken from the completion list is the file the box now names: it
// is selected in the list and previewed, not the file shown before.
TEST_F(FileDialogsTest, CompletionLineClickedIsSelectedAndPreviewed) {
  TTestPreviewHost host;
  TfOpenSf2Dlg d;
  ASSERT_NO_FATAL_FAILURE(ShowForPreview(d, host));
  const std::string piano = (banks / "Piano.sf2").string(), two = (banks / "Two.sf2").string();
  d.Preview(piano);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_EQ(d.PreviewPath(), piano);
  Type(d, "tw");
  ASSERT_TRUE(d.lbCompletion->isVisible());
  ASSERT_EQ(CompletionLines(d), QStringList{"Two.sf2"});
  QTest::mouseClick(d.lbCompletion->viewport(), Qt::LeftButton, {},
                    d.lbCompletion->visualItemRect(d.lbCompletion->item(0)).center());
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  EXPECT_EQ(d.cbFileName->currentText(), "Two.sf2");
  EXPECT_EQ(d.PreviewPath(), two);
  EXPECT_EQ(d.lbPresets->count(), 2);
  ASSERT_NE(d.PreviewPreset(), nullptr);
  EXPECT_EQ(d.PreviewPreset()->Sf2->FileName, two);
  EXPECT_EQ(d.FileModel()->fileName(d.tvReport->currentIndex()), "Two.sf2");
  d.reject();
}

// "Show presets" unchecked: the presets of the file previewed before are
// not left standing (nor playable) while other files are selected.
TEST_F(FileDialogsTest, ShowPresetsOffDropsThePreview) {
  TTestPreviewHost host;
  TfOpenSf2Dlg d;
  ASSERT_NO_FATAL_FAILURE(ShowForPreview(d, host));
  const std::string two = (banks / "Two.sf2").string(), piano = (banks / "Piano.sf2").string();
  d.tvReport->setCurrentIndex(d.FileModel()->index(QString::fromStdString(two)));
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_EQ(d.lbPresets->count(), 2);
  ASSERT_NE(d.PreviewPreset(), nullptr);
  d.cbShowPresets->setChecked(false);
  d.tvReport->setCurrentIndex(d.FileModel()->index(QString::fromStdString(piano)));
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  EXPECT_EQ(d.cbFileName->currentText(), "Piano.sf2");
  EXPECT_EQ(d.lbPresets->count(), 0);
  EXPECT_EQ(d.selSf2File, nullptr);
  EXPECT_EQ(d.PreviewPreset(), nullptr);
  // Checked again: the file in the box is previewed.
  d.cbShowPresets->setChecked(true);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  EXPECT_EQ(d.PreviewPath(), piano);
  EXPECT_EQ(d.lbPresets->count(), 1);
  d.reject();
}

// Another folder shown with a name in the box: Open takes that name in the
// new folder, so the preview is of that file, or of none when it is not
// there; never of the file of the folder left.
TEST_F(FileDialogsTest, PreviewFollowsTheFolderShown) {
  WriteBytes(banks / "Sounds" / "Piano.sf2", BuildSf2(TwoPresets()));
  TTestPreviewHost host;
  TfOpenSf2Dlg d;
  ASSERT_NO_FATAL_FAILURE(ShowForPreview(d, host));
  const std::string piano = (banks / "Piano.sf2").string();
  d.tvReport->setCurrentIndex(d.FileModel()->index(QString::fromStdString(piano)));
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_EQ(d.PreviewPath(), piano);
  ASSERT_EQ(d.lbPresets->count(), 1);
  ASSERT_TRUE(d.ShowFolder((banks / "Sounds").string()));
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_EQ(d.cbFileName->currentText(), "Piano.sf2");
  EXPECT_EQ(d.PreviewPath(), (banks / "Sounds" / "Piano.sf2").string());
  EXPECT_EQ(d.lbPresets->count(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.PreviewPreset() != nullptr; }, 10000));
  EXPECT_EQ(d.PreviewPreset()->Sf2->FileName, (banks / "Sounds" / "Piano.sf2").string());
  // A folder without that name: nothing is previewed.
  fs::create_directory(banks / "Empty");
  ASSERT_TRUE(d.ShowFolder((banks / "Empty").string()));
  EXPECT_EQ(d.lbPresets->count(), 0);
  EXPECT_EQ(d.selSf2File, nullptr);
  EXPECT_EQ(d.PreviewPreset(), nullptr);
  d.reject();
}

TEST_F(FileDialogsTest, PreviewPlaysTheChosenPresetOnTheNullOutput) {
  TTestPreviewHost host;
  TfOpenSf2Dlg d;
  ASSERT_NO_FATAL_FAILURE(ShowForPreview(d, host));
  const std::string two = (banks / "Two.sf2").string();
  d.Preview(two);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_NE(d.selSf2File, nullptr);
  EXPECT_TRUE(d.free_it);
  d.ChoosePresetLine(1);
  ASSERT_NE(d.PreviewPreset(), nullptr);
  EXPECT_EQ(d.PreviewPreset()->PresetName, "Second");

  ASSERT_NE(d.Keyboard, nullptr);
  QPoint p;
  EXPECT_GT(PressKey60(d, host, p), 0);
  ASSERT_NE(host.Engine, nullptr);
  const uint64_t before = host.Engine->FramesRendered();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.Engine->FramesRendered() > before + 1024; }, 10000));
  QTest::mouseRelease(d.Keyboard, Qt::LeftButton, {}, p);
  EXPECT_FALSE(d.lblNoKeyboard->isVisible());

  // Another file: the notes stop and the dialog's own document goes.
  TSf2Riff* first = d.selSf2File;
  d.Preview((banks / "Piano.sf2").string());
  ASSERT_FALSE(host.Forgotten.empty());
  EXPECT_EQ(host.Forgotten.back(), first);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  d.reject();
  EXPECT_EQ(d.selSf2File, nullptr);
}

// A DLS bank is listed and played like a SoundFont: its instruments are the
// presets, and a key sounds the chosen one.
TEST_F(FileDialogsTest, DlsBankIsPreviewedAndPlayed) {
  TDlsBank b;
  TDlsWave w;
  for (int16_t v : SineWave(2000, 50, 12000)) {
    w.Data.push_back(static_cast<uint8_t>(v & 0xFF));
    w.Data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  w.Wsmp = TDlsWsmp{};
  w.Wsmp->Loop = true;
  w.Wsmp->LoopStart = 100;
  w.Wsmp->LoopLength = 1800;
  b.Waves = {w};
  for (const char* name : {"Flute", "Reed"}) {
    TDlsInstrument ins;
    ins.Name = name;
    ins.Program = b.Instruments.size();
    ins.Regions = {TDlsRegion{}};
    b.Instruments.push_back(ins);
  }
  const std::string dls = (banks / "Winds.dls").string();
  WriteBytes(dls, BuildDls(b));

  TTestPreviewHost host;
  TfOpenSf2Dlg d;
  ASSERT_NO_FATAL_FAILURE(ShowForPreview(d, host));
  d.Preview(dls);
  ASSERT_TRUE(TBankScanner::Instance().WaitIdle(10000));
  ASSERT_EQ(d.lbPresets->count(), 2);
  EXPECT_TRUE(d.lbPresets->item(1)->text().endsWith("Reed")) << d.lbPresets->item(1)->text().toStdString();
  ASSERT_NE(d.selSf2File, nullptr);
  EXPECT_EQ(d.selSf2File->FileType, 3);
  d.ChoosePresetLine(1);
  ASSERT_NE(d.PreviewPreset(), nullptr);
  EXPECT_EQ(d.PreviewPreset()->PresetName, "Reed");
  ASSERT_NE(d.Keyboard, nullptr);
  QPoint p;
  EXPECT_GT(PressKey60(d, host, p), 0);
  QTest::mouseRelease(d.Keyboard, Qt::LeftButton, {}, p);
  d.reject();
  EXPECT_EQ(d.selSf2File, nullptr);
}

TEST_F(FileDialogsTest, WithoutEngineTheKeyboardPanelSaysSo) {
  TfOpenSf2Dlg d;
  d.show();
  EXPECT_TRUE(d.lblNoKeyboard->isVisible());
  EXPECT_EQ(d.lblNoKeyboard->text(), "Keyboard cannot be played right now!");
  EXPECT_EQ(d.Keyboard, nullptr);
}

TEST_F(FileDialogsTest, AudioDialogNewPresetNeedsAnInstrument) {
  TfOpenWavDlg d;
  EXPECT_EQ(d.windowTitle(), "Open audio file");
  d.cbNewPreset->setChecked(true);
  EXPECT_TRUE(d.cbNewInstrument->isChecked());
  EXPECT_FALSE(d.cbNewInstrument->isEnabled());
  d.cbNewPreset->setChecked(false);
  EXPECT_TRUE(d.cbNewInstrument->isEnabled());
  EXPECT_EQ(d.edInstrument->text(), "Instrument");
  EXPECT_EQ(d.edPreset->text(), "Preset");
}

}  // namespace
}  // namespace zanit
