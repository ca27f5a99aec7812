// The main window asking through the own dialogs ("Use standard dialogs"
// off): Open previews the tab's bank and plays it on the window's engine,
// Add samples makes the instrument and preset the dialog asks for, Save as
// asks before writing over a file.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "BankScanner.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "FileLists.h"
#include "OpenSaveDialogs.h"
#include "ScriptedUserIO.h"
#include "SetupSettings.h"
#include "Sf2Builder.h"
#include "Synth.h"
#include "WavBuilder.h"

namespace zanit {
namespace {

namespace fs = std::filesystem;
using namespace zanit::test;

// The tests drive the main window through its own file commands and answer the dialogs in code. A
// command reaches ExecDialog, which hands the dialog to the test's Dialogs function; that function
// checks it, types a name and returns the dialog's result code to the command. This happens inside
// the command call, so the function can use the test's locals by reference. SetPrompts and Dialogs
// must be set before the command runs, otherwise a real modal dialog would wait for a user.
// Engines get a null output, so playing needs no sound device.
class TOwnPrompts : public TFileDialogPrompts {
 public:
  using TFileDialogPrompts::TFileDialogPrompts;
  std::function<int(QDialog&)> Dialogs;
  int ExecDialog(QDialog& d) override { return Dialogs ? Dialogs(d) : TFileDialogPrompts::ExecDialog(d); }
  void AdjustEngineConfig(TEngineConfig& c) override {
    c.Output = TOutputKind::Null;
    c.NullBlockLength = 256;
  }
};

class FileDialogWiringTest : public ::testing::Test {
 protected:
  TTempDir dir;
  TUserIOScope ui;
  fs::path banks;
  // The config location moves to the temporary directory before the first setting is changed, so
  // that the test's settings stay apart from the user's.
  void SetUp() override {
    SetConfigLocation({true, (dir / "Zanit.ini").string(), (dir / "ZanitRegistry.ini").string()});
    SetUseStandardDialogs(false);
    banks = dir / "banks";
    fs::create_directories(banks);
    // Both banks have the same contents, so only the file name can tell which one is open.
    for (const char* n : {"Piano.sf2", "Two.sf2"}) WriteBytes(banks / n, BuildSf2(SimpleBank()));
    TFixWav w;
    w.Data = Pcm16(SineWave(2000, 100));
    WriteBytes(banks / "a.wav", BuildWav(w));
  }
  // Clears the line first because keyClicks adds to the text already there. Return is sent to the
  // edit field, as a user would confirm a typed name.
  static void TypeAndEnter(TfOpenSaveDialog& d, const QString& text) {
    d.cbFileName->lineEdit()->clear();
    QTest::keyClicks(d.cbFileName->lineEdit(), text);
    QTest::keyClick(d.cbFileName->lineEdit(), Qt::Key_Return);
  }
};

TEST_F(FileDialogWiringTest, OpenPreviewsTheTabsBankAndPlaysItOnTheWindowsEngine) {
  TCorvatForm w;
  TOwnPrompts p(&w);
  w.SetPrompts(&p);
  const std::string piano = (banks / "Piano.sf2").string();
  ASSERT_TRUE(w.OpenSoundFont(piano, 0));
  TSf2Riff* tabDoc = w.GetCurrSf2();
  bool played = false;
  p.Dialogs = [&](QDialog& dlg) {
    auto* d = qobject_cast<TfOpenSf2Dlg*>(&dlg);
    // EXPECT with an explicit return, since ASSERT returns void and cannot be used in a lambda
    // that returns an int.
    EXPECT_NE(d, nullptr);
    if (!d) return static_cast<int>(QDialog::Rejected);
    d->show();
    EXPECT_EQ(d->windowTitle(), "Open SoundFont");
    // Starts at the tab's file and previews it from the tab.
    EXPECT_EQ(d->ShownFolder(), banks.string());
    EXPECT_EQ(d->selSf2File, tabDoc);
    EXPECT_FALSE(d->free_it);
    // Without a keyboard or a preset to preview, `played` stays false and the check after the
    // command fails.
    if (d->Keyboard && d->PreviewPreset()) {
      // The fixed width makes the click position known: 35.5 * 964 / 75 gives x 456, the middle of
      // white key 35. Five octaves of seven white keys lie below note 60.
      d->Keyboard->resize(964, 100);
      // White key 35 (note 60) at this width.
      const QPoint key(static_cast<int>((35 + 0.5) * 964 / 75), 80);
      QTest::mousePress(d->Keyboard, Qt::LeftButton, {}, key);
      if (w.Engine()) {
        int voices = 0;
        // Voices are counted between press and release, while the note is still held.
        w.Engine()->InspectSynth([&](const TSynth& s) { voices = s.NumVoices(); });
        played = voices > 0;
      }
      QTest::mouseRelease(d->Keyboard, Qt::LeftButton, {}, key);
    }
    // Typed without folder or extension: the dialog has to complete it to Two.sf2 in the folder
    // shown.
    TypeAndEnter(*d, "Two");
    return d->result();
  };
  w.Action("actOpen")->trigger();
  EXPECT_TRUE(played);
  ASSERT_NE(w.GetCurrSf2(), nullptr);
  EXPECT_EQ(w.GetCurrSf2()->FileName, (banks / "Two.sf2").string());
  // The preview's engine is gone with the dialog.
  EXPECT_EQ(w.Engine(), nullptr);
}

TEST_F(FileDialogWiringTest, AddSamplesMakesTheInstrumentAndPresetAskedFor) {
  TCorvatForm w;
  TOwnPrompts p(&w);
  w.SetPrompts(&p);
  ASSERT_TRUE(w.OpenSoundFont((banks / "Piano.sf2").string(), 0));
  TSf2Riff* doc = w.GetCurrSf2();
  // Stays installed for both commands below, so the second one asks for the same file and the same
  // names.
  p.Dialogs = [&](QDialog& dlg) {
    auto* d = qobject_cast<TfOpenWavDlg*>(&dlg);
    EXPECT_NE(d, nullptr);
    if (!d) return static_cast<int>(QDialog::Rejected);
    d->show();
    d->ShowFolder(banks.string());
    d->cbNewPreset->setChecked(true);
    d->edInstrument->setText("Strings");
    d->edPreset->setText("Strings");
    TypeAndEnter(*d, "a");  // ".wav" added
    return d->result();
  };
  const size_t samples = doc->AllSamples.size();
  w.AddSamplesCommand();
  // Fatal on failure, because back() below has to be the sample just added.
  ASSERT_EQ(doc->AllSamples.size(), samples + 1);
  auto instNamed = [&](const std::string& n) {
    int count = 0;
    for (auto& id : doc->AllInsts) count += id && id->IName == n;
    return count;
  };
  auto presetsNamed = [&](const std::string& n) {
    std::vector<RPresetData*> r;
    for (auto& pd : doc->AllPresets)
      if (pd && pd->PresetName == n) r.push_back(pd.get());
    return r;
  };
  // Exactly one match also guarantees that the loop below finds the instrument and `strings` is
  // not null.
  ASSERT_EQ(instNamed("Strings"), 1);
  RInstData* strings = nullptr;
  for (auto& id : doc->AllInsts)
    if (id->IName == "Strings") strings = id.get();
  bool hasSplit = false;
  // Compares addresses: the split must use the new sample itself, not one that merely looks like
  // it.
  for (auto& z : strings->SplitIGENs) hasSplit = hasSplit || z.Sample == doc->AllSamples.back().get();
  EXPECT_TRUE(hasSplit);
  const auto made = presetsNamed("Strings");
  ASSERT_EQ(made.size(), 1u);
  bool layered = false;
  for (auto& l : made[0]->Layers) layered = layered || l.Instrument == strings;
  EXPECT_TRUE(layered);

  // Again with the same names: the existing instrument gets the split when
  // the user agrees, and its preset is not made twice.
  ui.io.Answers = {TAnswer::Yes};
  w.AddSamplesCommand();
  EXPECT_TRUE(ui.io.Saw("ask", "The instrument Strings exists. Create a new split?"));
  EXPECT_EQ(instNamed("Strings"), 1);
  EXPECT_EQ(presetsNamed("Strings").size(), 1u);
  EXPECT_EQ(strings->numSplits(), 3);  // the global split and one per file
}

TEST_F(FileDialogWiringTest, SaveAsAsksBeforeWritingOverAnUpperCaseName) {
  // The upper-case extension must count as .sf2. If it did not, the dialog would append another
  // one, and the name checked would be Old.SF2.sf2, which does not exist, so no question would
  // come.
  const fs::path upper = banks / "Old.SF2";
  WriteBytes(upper, BuildSf2(SimpleBank()));
  const auto before = ReadBytes(upper);
  TCorvatForm w;
  TOwnPrompts p(&w);
  w.SetPrompts(&p);
  ASSERT_TRUE(w.OpenSoundFont((banks / "Piano.sf2").string(), 0));
  p.Dialogs = [&](QDialog& dlg) {
    auto* d = qobject_cast<TSaveDialog*>(&dlg);
    EXPECT_NE(d, nullptr);
    if (!d) return static_cast<int>(QDialog::Rejected);
    d->show();
    EXPECT_EQ(d->cbFileType->itemText(2), "Compressed SoundFonts (*.sf3)");
    TypeAndEnter(*d, "Old.SF2");
    // Answering No can leave the dialog open. Nobody else would close it here, so it is rejected
    // and the command ends without saving.
    if (d->isVisible()) d->reject();
    return d->result();
  };
  ui.io.Answers = {TAnswer::No};
  w.SaveAsCommand();
  EXPECT_TRUE(ui.io.Saw("ask", "Overwrite existing file?"));
  EXPECT_FALSE(fs::exists(banks / "Old.SF2.sf2"));
  // A byte comparison shows that the refused file was not even partly rewritten.
  EXPECT_EQ(ReadBytes(upper), before);
}

}  // namespace
}  // namespace zanit
