// An edit sequence on a real bank: presets copied into a new document with
// their instruments and samples, some deleted, every step saved, reopened
// and played by FluidSynth, then every step undone.
#include <gtest/gtest.h>

#include <functional>

#include "DocCompare.h"
#include "RealBankSupport.h"
#include "ScriptedUserIO.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

// Runs a list of edits on a document that starts empty, each edit preceded by one undo state, and
// keeps a saved file of every stage. Those files serve twice: each is compared with the live
// document right after the edit, and later with the document after an undo has led back to that
// stage. DiffDocuments and DiffData both return an empty text when they find no difference. The
// order of the steps matters, since later ones rely on what earlier ones left behind.
const char kTim[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Compares just the first NumSamples points of each sample, so a buffer may be longer in one
// document than in the other. Samples are paired by index, up to the end of the shorter list.
std::string DiffData(TSf2Riff& a, TSf2Riff& b) {
  for (size_t i = 0; i < a.AllSamples.size() && i < b.AllSamples.size(); ++i) {
    TWaveArr x = a.GetWaveShared(a.AllSamples[i].get());
    TWaveArr y = b.GetWaveShared(b.AllSamples[i].get());
    if (!x || !y) return "sample " + std::to_string(i) + " without data";
    const size_t n = a.AllSamples[i]->NumSamples;
    if (x->size() < n || y->size() < n || !std::equal(x->begin(), x->begin() + static_cast<long>(n), y->begin()))
      return "sample " + std::to_string(i) + " data";
  }
  return {};
}

TEST(EditRealBank, CopyDeleteUndoTimGM6mb) {
  if (!fs::exists(kTim)) GTEST_SKIP() << "TimGM6mb.sf2 not installed";
  TTempDir dir;
  TUserIOScope ui;
  ui.io.DefaultAnswer = TAnswer::No;  // no pending-volume or backup questions expected
  TSf2Riff src(kTim, false);
  ASSERT_EQ(src.FileType, 1);
  TSf2Riff dst((dir / "work.sf2").string(), false, false, true);
  const bool fluid = FluidSynthAvailable();
  const fs::path midi = dir / "tiny.mid";
  WriteTinyMidi(midi);

  // Returns a pointer to a preset owned by src, or null when the bank has none at that bank and
  // number; src must outlive the steps.
  auto preset = [&](int bank, int num) {
    RPresetData* pd = nullptr;
    for (auto& p : src.AllPresets)
      if (p->Bank == bank && p->Preset == num) pd = p.get();
    return pd;
  };
  // Every step takes its undo state before it edits, and takes exactly one: the way back counts on
  // one state per step. Indexes refer to the document at that moment: four copies less one
  // deletion leave three presets, so the last step can still delete index 2.
  std::vector<std::function<void()>> steps = {
      [&] { AddUndoState(&dst, UndoPastePreset); CopyPreset(&dst, preset(0, 0)); },
      [&] { AddUndoState(&dst, UndoPastePreset); CopyPreset(&dst, preset(0, 48)); },
      [&] { AddUndoState(&dst, UndoPastePreset); CopyPreset(&dst, preset(0, 1)); },  // shares piano samples
      [&] { AddUndoState(&dst, UndoPastePreset); CopyPreset(&dst, preset(128, 0)); },
      [&] {
        // An edit state is told which preset is about to change. A failed ASSERT here leaves only
        // the lambda, not the test.
        TUndoSelection sel{dst.AllPresets[0].get(), nullptr, nullptr};
        ASSERT_TRUE(AddUndoState(&dst, UndoEditLayer, sel));
        SetPGENValue(sel.CurrentPreset, 1, gInitialAttenuation, 30);
      },
      [&] { AddUndoState(&dst, UndoDelPreset); DeletePreset(dst.AllPresets[1].get()); },
      [&] {
        // Deleting a preset in the step before left its instruments and samples in the document,
        // so both counts must come back above zero.
        int i = 0, s = 0;
        AddUndoState(&dst, UndoPurgeUnused);
        PurgeUnused(&dst, i, s);
        EXPECT_GT(i, 0);
        EXPECT_GT(s, 0);
      },
      [&] {
        TUndoSelection sel{nullptr, dst.AllInsts[0].get(), nullptr};
        ASSERT_TRUE(AddUndoState(&dst, UndoEditInstr, sel));
        DeleteSplit(sel.CurrentInstrument, 1);
        dst.FChanged = true;
      },
      [&] { AddUndoState(&dst, UndoDelPreset); DeletePreset(dst.AllPresets[2].get()); },
  };

  // Forward: every state saved, reopened, compared and played.
  std::vector<fs::path> saved;
  for (size_t k = 0; k < steps.size(); ++k) {
    steps[k]();
    const fs::path out = dir / ("step" + std::to_string(k + 1) + ".sf2");
    std::string name = out.string();
    bool snap = false;
    ASSERT_EQ(SaveSf2File(dst, name, false, true, false, false, snap), 0) << "step " << k + 1;
    TSf2Riff back(out.string(), false);
    ASSERT_EQ(back.FileType, 1);
    EXPECT_EQ(DiffDocuments(dst, back), "") << "step " << k + 1;
    EXPECT_EQ(DiffData(dst, back), "") << "step " << k + 1;
    if (fluid) {
      // A peak above 500 shows that the saved bank makes sound, not just that it loads.
      EXPECT_GT(FluidSynthPeak(out, midi, dir / "out.wav"), 500) << "step " << k + 1;
    }
    saved.push_back(out);
  }
  EXPECT_TRUE(ui.io.Of("error").empty());

  // Back: every undo gives the state saved one step earlier.
  ASSERT_EQ(dst.UndoStates.size(), steps.size());
  // With nine steps k runs from 8 down to 1. The first undo takes back step 9 and must match
  // saved[7], the file of step 8; the last one in the loop must match step 1.
  for (size_t k = steps.size(); k-- > 1;) {
    RestoreUndoState(&dst);
    TSf2Riff earlier(saved[k - 1].string(), false);
    EXPECT_EQ(DiffDocuments(dst, earlier), "") << "undo to step " << k;
    EXPECT_EQ(DiffData(dst, earlier), "") << "undo to step " << k;
  }
  // The undo of the first step has no saved file to match, so the document is checked for being
  // empty again.
  RestoreUndoState(&dst);
  EXPECT_TRUE(dst.AllPresets.empty());
  EXPECT_TRUE(dst.AllInsts.empty());
  EXPECT_TRUE(dst.AllSamples.empty());
  EXPECT_TRUE(dst.UndoStates.empty());
}

}  // namespace
}  // namespace zanit
