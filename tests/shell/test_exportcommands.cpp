// The import and export commands of the main window, offscreen, with their
// dialogs answered by script: presets of other files imported as one undo
// step, a folder of WAV files as an instrument, presets saved as files and
// the preset list.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <filesystem>

#include "ConfigStore.h"
#include "CorvatForm.h"
#include "FileDialogs.h"
#include "ImportDialogs.h"
#include "NewZoneDialogs.h"
#include "PresetExport.h"
#include "ScriptedPrompts.h"
#include "ScriptedUserIO.h"
#include "Sf2Builder.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// With ZANIT_SCREENSHOTS set, the dialog is saved there as NAME.png.
void Screenshot(QWidget& w, const char* name) {
  const QByteArray dir = qgetenv("ZANIT_SCREENSHOTS");
  if (dir.isEmpty()) return;
  // A dialog that was never shown may not have its final size yet, so it is fitted to its contents
  // before the grab.
  w.adjustSize();
  w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// Each test queues handlers in the order the command will ask, triggers the command and then looks
// at the document. The queue serves only real dialogs; file lists, save names and undo comments
// are answered through separate members of `prompts`, and message questions through `ui`.
class ExportCommandsTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  TScriptedPrompts prompts;
  // Used from the front, one handler per dialog. The int a handler returns becomes the dialog's
  // result.
  std::deque<std::function<int(QDialog&)>> dialogs;
  std::string bankA, bankB;

  void SetUp() override {
    // Must come before a test builds its TCorvatForm, so that the window reads and writes settings
    // in the temporary folder and not those of the user.
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    TFixBank a = SimpleBank();
    a.Presets.push_back({"Five", 5, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    // The colon is there for the export test, which expects it as an underscore in the file name.
    a.Presets.push_back({"A:B", 6, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    bankA = (dir / "a.sf2").string();
    WriteBytes(bankA, BuildSf2(a));
    TFixBank b = SimpleBank();
    // Replaces the builder's first preset. It shares position 0:5 with "Five" of the first bank,
    // so the name tells which of the two a document holds.
    b.Presets[0] = {"Source Five", 5, 0, {TFixZone{{Gen(41, 0)}, {}}}};
    // Ten is put in before Two, so that a list showing 2, 5, 10 must have been sorted.
    b.Presets.push_back({"Source Ten", 10, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    b.Presets.push_back({"Source Two", 2, 0, {TFixZone{{Gen(41, 0)}, {}}}});
    bankB = (dir / "b.sf2").string();
    WriteBytes(bankB, BuildSf2(b));
  }

  void Hook(TCorvatForm& w) {
    w.SetPrompts(&prompts);
    prompts.Dialogs = [this](QDialog& d) {
      // A dialog nobody queued an answer for is cancelled, so a test cannot hang on it. This alone
      // fails nothing; the checks after the command have to notice.
      if (dialogs.empty()) return static_cast<int>(QDialog::Rejected);
      // The handler is moved out and popped before it runs, because popping first without the move
      // would destroy the function being called, and a handler that opens another dialog must find
      // its successor at the front.
      auto f = std::move(dialogs.front());
      dialogs.pop_front();
      return f(d);
    };
  }
  // Answers a folder dialog with `folder`.
  void ChooseFolder(const fs::path& folder) {
    // The folder is captured by value, since the handler runs long after this call has returned.
    dialogs.push_back([folder](QDialog& d) {
      // The cast to a reference throws std::bad_cast if another kind of dialog comes up at this
      // place in the queue.
      auto& f = dynamic_cast<QFileDialog&>(d);
      f.setDirectory(QString::fromStdString(folder.string()));
      return static_cast<int>(QDialog::Accepted);
    });
  }
  // The document keeps ownership of the result. Tests look a preset up again after a change
  // instead of holding the pointer across an undo.
  static RPresetData* At(TSf2Riff* doc, int bank, int preset) {
    for (auto& p : doc->AllPresets)
      if (p->Bank == bank && p->Preset == preset) return p.get();
    return nullptr;
  }
};

TEST_F(ExportCommandsTest, ImportSoundFontsPastesTheCheckedPresetsAsOneUndoStep) {
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bankA, 0));
  const std::string broken = (dir / "broken.sf2").string();
  // Four bytes: the RIFF tag with no size and no chunks, so the file exists but holds no bank.
  WriteBytes(broken, {'R', 'I', 'F', 'F'});
  dialogs.push_back([](QDialog& d) {
    auto& box = dynamic_cast<TCustomMsgBox&>(d);
    EXPECT_EQ(box.btnYes->text(), "Files...");
    EXPECT_EQ(box.btnYesToAll->text(), "Folder...");
    EXPECT_FALSE(box.btnNo->isEnabled());
    EXPECT_EQ(box.cbKeep->text(), "Remember this choice for now");
    Screenshot(box, "import-choice");
    // Takes the "Files..." way, so the next question goes to prompts.AudioFiles and no folder
    // dialog has to be queued.
    return static_cast<int>(TCustomMsgBox::mrYes);
  });
  prompts.AudioFiles = [&] { return QStringList{QString::fromStdString(bankB), QString::fromStdString(broken)}; };
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TfImportSoundFonts&>(d);
    EXPECT_EQ(f.windowTitle(), "Import SoundFonts");
    EXPECT_EQ(f.lbFiles->count(), 2);
    EXPECT_EQ(f.lbFiles->item(0)->text(), "b.sf2");
    // Sorted lines, the first one checked.
    EXPECT_EQ(f.clbPresets->count(), 3);
    EXPECT_EQ(f.clbPresets->item(0)->text(), "000:002 = Source Two");
    EXPECT_EQ(f.clbPresets->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(f.clbPresets->item(1)->checkState(), Qt::Unchecked);
    // With 002 checked from the start and 005 left alone, two of the three presets are imported.
    f.clbPresets->item(2)->setCheckState(Qt::Checked);  // 000:010
    Screenshot(f, "import-soundfonts");
    // The unreadable file lists nothing; going back keeps the marks.
    f.lbFiles->setCurrentRow(1);
    EXPECT_EQ(f.clbPresets->count(), 0);
    f.lbFiles->setCurrentRow(0);
    EXPECT_EQ(f.clbPresets->item(2)->checkState(), Qt::Checked);
    // The choice leaves these two in bank 0: the document has presets 0, 5 and 6, so 2 and 10 are
    // free there.
    f.rbNextBank->setChecked(true);
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action("actImportSf")->trigger();
  // An empty queue shows that both handlers ran. Without this, expectations inside a handler that
  // was never called would pass unnoticed.
  EXPECT_TRUE(dialogs.empty());
  TSf2Riff* doc = w.GetCurrSf2();
  ASSERT_NE(At(doc, 0, 2), nullptr);
  EXPECT_EQ(At(doc, 0, 2)->PresetName, "Source Two");
  ASSERT_NE(At(doc, 0, 10), nullptr);
  EXPECT_EQ(At(doc, 0, 5)->PresetName, "Five");  // not touched
  EXPECT_EQ(doc->AllPresets.size(), 5u);
  // The last preset imported becomes the current one.
  EXPECT_EQ(w.Selection().CurrentPreset, At(doc, 0, 10));
  EXPECT_EQ(ConfigStore().ReadString("Files", "Last many files path", ""), dir.Path().string());
  // A single undo takes both imports back, from five presets to three.
  w.UndoCommand();
  EXPECT_EQ(doc->AllPresets.size(), 3u);
}

TEST_F(ExportCommandsTest, SavePresetsAsFilesAndTheList) {
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bankA, 0));
  const fs::path out = dir / "out";
  fs::create_directory(out);
  // Yes: the selected preset only (the one shown after opening).
  const fs::path one = dir / "one";
  fs::create_directory(one);
  ui.io.Answers = {TAnswer::Yes};
  ChooseFolder(one);
  w.Action("actSavePresets")->trigger();
  // A default-constructed directory_iterator is the end, so the distance is the number of files
  // written.
  EXPECT_EQ(std::distance(fs::directory_iterator(one), fs::directory_iterator()), 1);
  // Yes with nothing selected.
  for (QTreeView* tv : w.findChildren<QTreeView*>()) tv->clearSelection();
  // No folder is queued this time, as the command should end with the error.
  ui.io.Answers = {TAnswer::Yes};
  w.Action("actSavePresets")->trigger();
  EXPECT_TRUE(ui.io.Saw("error", "Nothing selected!"));
  // Yes to All: every preset, into the chosen folder.
  ui.io.Answers = {TAnswer::YesToAll};
  ChooseFolder(out);
  w.Action("actSavePresets")->trigger();
  // Bank and preset are padded to three digits each, then comes the name: 0:6 "A:B" gives
  // 000-006-A_B.sf2.
  for (const char* f : {"000-000-Sine Preset.sf2", "000-005-Five.sf2", "000-006-A_B.sf2"})
    EXPECT_TRUE(fs::exists(out / f)) << f;
  ASSERT_NE(w.findChild<QLabel*>("StatusPanel0"), nullptr);
  EXPECT_EQ(w.findChild<QLabel*>("StatusPanel0")->text().toStdString(), PresetsDoneText(3));
  EXPECT_TRUE(w.isEnabled());
  EXPECT_FALSE(w.GetCurrSf2()->FChanged);  // the document itself is as it was

  // The progress window as the export shows it.
  TSavingFileForm progress(&w);
  // Driven by hand with three steps, because the real export is over before a picture could be
  // taken.
  progress.Start("Saving files...", "", 3);
  progress.Step(1, QString::fromStdString("Processing " + (out / "000-005-Five.sf2").string()));
  EXPECT_EQ(progress.btnAbort->text(), "Stop");
  Screenshot(progress, "export-progress");
  progress.btnAbort->click();
  EXPECT_TRUE(progress.AbortRequested());

  const std::string list = (dir / "list.txt").string();
  prompts.SaveTarget = [&](std::string& name) {
    // The name comes in as the suggestion, the bank's own path with its extension changed to txt,
    // and goes out as the target.
    EXPECT_EQ(name, (dir / "a.txt").string());
    name = list;
    return true;
  };
  w.Action("actPresetList")->trigger();
  const auto bytes = ReadBytes(list);
  // Compares with the function that makes the text, so this covers the writing of the file and not
  // the wording of the list.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), PresetListText(*w.GetCurrSf2()));
}

TEST_F(ExportCommandsTest, AddSamplesInFolderListsTheFilesAndIsOneUndoStep) {
  const fs::path wavs = dir / "wavs", more = dir / "more";
  fs::create_directory(wavs);
  fs::create_directory(more);
  // The names are created out of order, and one has an upper-case extension that must still count
  // among the three samples.
  for (const char* n : {"b.wav", "a.wav", "c.WAV"}) {
    TFixWav wav;
    wav.Data = Pcm16(SineWave(300, 30));
    WriteBytes(wavs / n, BuildWav(wav));
  }
  {
    TFixWav wav;
    wav.Data = Pcm16(SineWave(300, 30));
    // A digit sorts before letters, so this file from the second folder must come first if the
    // whole list is sorted, and last if it were merely appended.
    WriteBytes(more / "0first.wav", BuildWav(wav));
  }
  TCorvatForm w;
  Hook(w);
  ASSERT_TRUE(w.OpenSoundFont(bankA, 0));
  // The queue alternates: folder, form, folder, form. The first form's result sends the command
  // back to a folder dialog.
  ChooseFolder(wavs);
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    EXPECT_EQ(f.windowTitle(), "New Instrument");
    EXPECT_EQ(f.edName->text(), "NewInstr");
    // isVisibleTo asks whether the button would show if the form did, which also holds while the
    // form itself is not on screen.
    EXPECT_TRUE(f.btnAddMore->isVisibleTo(&f));
    EXPECT_FALSE(f.cbFiles->isEnabled());
    EXPECT_EQ(f.lblList->text(), "3 samples in list. Press button to add more");
    return static_cast<int>(TNewSplitsForm::ResultAddMore);
  });
  ChooseFolder(more);
  dialogs.push_back([](QDialog& d) {
    auto& f = dynamic_cast<TNewSplitsForm&>(d);
    EXPECT_EQ(f.lblList->text(), "4 samples in list. Press button to add more");
    // Sorted by name across folders; "b.wav" left out.
    EXPECT_EQ(f.clbSamples->item(0)->text(), "0first.wav");
    // The row is found by its text, as rows move when files of another folder are sorted in.
    for (int i = 0; i < f.clbSamples->count(); ++i)
      if (f.clbSamples->item(i)->text() == "b.wav") f.clbSamples->item(i)->setCheckState(Qt::Unchecked);
    f.edName->setText("Keys");
    Screenshot(f, "add-samples-in-folder");
    return static_cast<int>(QDialog::Accepted);
  });
  // The text arrives with the default comment for the undo step and is replaced here.
  prompts.SnapshotComment = [](std::string& text) {
    EXPECT_EQ(text, "New Preset");
    text = "Keys";
    return true;
  };
  w.Action("actAddFolder")->trigger();
  EXPECT_TRUE(dialogs.empty());
  TSf2Riff* doc = w.GetCurrSf2();
  ASSERT_EQ(doc->AllInsts.size(), 2u);
  RInstData* inst = doc->AllInsts.back().get();
  // The name typed as "Keys" gets a number, for the instrument and for its preset alike.
  EXPECT_EQ(inst->IName, "Keys1");
  ASSERT_EQ(inst->numSplits(), 4);  // global + three files
  // Zone 0 is the global one, so the files start at 1: 0first, a, c. Only the start of each sample
  // name is compared.
  EXPECT_EQ(inst->SplitIGENs[1].Sample->SName.substr(0, 6), "0first");
  EXPECT_EQ(inst->SplitIGENs[2].Sample->SName.substr(0, 1), "a");
  EXPECT_EQ(w.Selection().CurrentPreset->PresetName, "Keys1");
  EXPECT_TRUE(doc->FChanged);
  // The dialog is itself again for the other commands.
  EXPECT_FALSE(w.findChild<TNewSplitsForm*>()->btnAddMore->isVisibleTo(w.findChild<TNewSplitsForm*>()));
  // One undo removes the instrument, its preset and the three samples together, back to the counts
  // of the opened bank.
  w.UndoCommand();
  EXPECT_EQ(doc->AllInsts.size(), 1u);
  EXPECT_EQ(doc->AllPresets.size(), 3u);
  EXPECT_EQ(doc->AllSamples.size(), 1u);
}

}  // namespace
}  // namespace zanit
