// Paste and Delete as document operations on real banks: a pasted preset
// plays as the original did, a refused delete changes nothing.
#include <gtest/gtest.h>

#include "DocCompare.h"
#include "RealBankSupport.h"
#include "ScriptedUserIO.h"
#include "Sf2Delete.h"
#include "Sf2Paste.h"

namespace zanit {
namespace {

using namespace zanit::test;
namespace fs = std::filesystem;

const char kTim[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char kFluid[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Scans in list order and returns the first preset at that slot, or nullptr when there is none.
// The document keeps ownership, so the pointer is usable only while the document lives.
RPresetData* FindPreset(TSf2Riff& doc, int bank, int preset) {
  for (auto& p : doc.AllPresets)
    if (p->Bank == bank && p->Preset == preset) return p.get();
  return nullptr;
}

// The 16-bit samples FluidSynth renders of `midi` with `bank`; empty when it failed.
std::vector<int16_t> Render(const fs::path& bank, const fs::path& midi, const fs::path& wav) {
  // A negative peak means that the render failed. The caller has to rule out the empty result,
  // since two failed renders would compare equal.
  if (FluidSynthPeak(bank, midi, wav) < 0) return {};
  const auto bytes = ReadBytes(wav);
  // The 8 skips the four-byte chunk id and the four-byte size, so reading starts at the first
  // sample. Samples are little-endian: the bytes 0x34 0x12 become 0x1234, and an odd last byte is
  // left out by the i + 1 test.
  const long data = FindChunk(bytes, "data");
  std::vector<int16_t> r;
  for (size_t i = static_cast<size_t>(data) + 8; i + 1 < bytes.size(); i += 2)
    r.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return r;
}

// ASSERT_EQ needs a void function and leaves just this helper, so a test goes on after a failed
// save and meets the failure again when it reads the file.
void Save(TSf2Riff& doc, const fs::path& out) {
  std::string name = out.string();
  bool snap = false;
  ASSERT_EQ(SaveSf2File(doc, name, false, true, false, false, snap), 0) << out;
}

struct TPasteCase {
  const char* source;
  int bank, preset;
  const char* into;  // empty: a new document
};

TEST(PasteRealBank, PastedPresetRendersLikeTheOriginal) {
  const TPasteCase cases[] = {
      {kTim, 0, 0, ""},       // a piano into a new bank
      {kTim, 128, 0, ""},     // the drum kit
      {kFluid, 0, 0, kTim},   // 0:0 is taken there: the next free slot
      {kFluid, 0, 48, kTim},  // strings, several layers
  };
  // Asked once for the run. Without the synthesizer the structure and round-trip checks still take
  // place and each row ends before rendering.
  const bool fluid = FluidSynthAvailable();
  for (const TPasteCase& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.bank) + ":" + std::to_string(c.preset));
    // GTEST_SKIP leaves the whole test, not just this row, which is why the rows that need a
    // single bank stand first.
    if (!fs::exists(c.source) || (*c.into && !fs::exists(c.into))) GTEST_SKIP() << "real banks not installed";
    TTempDir dir;
    TUserIOScope ui;
    ui.io.DefaultAnswer = TAnswer::Yes;
    TSf2Riff src(c.source, false);
    ASSERT_EQ(src.FileType, 1);
    // Both branches yield a document to paste into. The last constructor argument makes it a new
    // one, for which no file has to exist at the given path.
    std::unique_ptr<TSf2Riff> dst = *c.into
                                        ? std::make_unique<TSf2Riff>(c.into, false)
                                        : std::make_unique<TSf2Riff>((dir / "new.sf2").string(), false, false, true);
    RPresetData* sp = FindPreset(src, c.bank, c.preset);
    ASSERT_NE(sp, nullptr);
    const size_t presetsBefore = dst->AllPresets.size();

    // A preset item needs its source document and the preset itself. The index that split and
    // layer items carry is -1 here, and the target is left empty because a preset goes into the
    // document as a whole.
    const TPasteResult r = PasteElements(dst.get(), {{TPasteKind::Preset, &src, nullptr, nullptr, sp, -1}}, {});
    ASSERT_EQ(r.Pasted, 1);
    ASSERT_NE(r.LastPreset, nullptr);
    EXPECT_EQ(r.UndoStates, 1);
    EXPECT_EQ(dst->AllPresets.size(), presetsBefore + 1);
    EXPECT_EQ(r.LastPreset->PresetName, sp->PresetName);
    EXPECT_EQ(r.LastPreset->numLayers(), sp->numLayers());
    // The free-slot question only when the slot was taken.
    EXPECT_EQ(ui.io.Of("ask").size(), *c.into ? 1u : 0u);
    // A free slot may differ in either number, so the check rejects just the case where both are
    // unchanged: 0:0 moved to 0:1 or to 1:0 passes.
    if (*c.into) {
      EXPECT_FALSE(r.LastPreset->Bank == c.bank && r.LastPreset->Preset == c.preset);
    }
    EXPECT_TRUE(ui.io.Of("error").empty());

    const fs::path out = dir / "pasted.sf2";
    Save(*dst, out);
    TSf2Riff back(out.string(), false);
    ASSERT_EQ(back.FileType, 1);
    EXPECT_EQ(DiffDocuments(*dst, back), "");
    if (!fluid) continue;
    // Two MIDI files are needed because the pasted preset may sit at another slot: the first
    // addresses the source's numbers, the second the new ones. The audio must then agree sample
    // for sample.
    WriteNoteMidi(dir / "a.mid", c.bank, c.preset);
    WriteNoteMidi(dir / "b.mid", r.LastPreset->Bank, r.LastPreset->Preset);
    const auto before = Render(c.source, dir / "a.mid", dir / "a.wav");
    const auto after = Render(out, dir / "b.mid", dir / "b.wav");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before, after) << "the pasted preset sounds different";
    // Two silent renders would be equal as well, so the result must also be loud enough. Widening
    // to int keeps the absolute value of -32768 representable.
    int peak = 0;
    for (int16_t v : after) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 500);
  }
}

TEST(PasteRealBank, RefusedSlotPastesNothingAndKeepsNoState) {
  if (!fs::exists(kTim)) GTEST_SKIP() << "TimGM6mb.sf2 not installed";
  TUserIOScope ui;
  ui.io.DefaultAnswer = TAnswer::Cancel;
  // The same bank is loaded twice, so slot 0:0 is certainly taken in the target, the question
  // comes up and Cancel answers it.
  TSf2Riff src(kTim, false), dst(kTim, false);
  const size_t presets = dst.AllPresets.size(), insts = dst.AllInsts.size();
  const TPasteResult r =
      PasteElements(&dst, {{TPasteKind::Preset, &src, nullptr, nullptr, FindPreset(src, 0, 0), -1}}, {});
  EXPECT_EQ(r.Pasted, 0);
  EXPECT_EQ(r.UndoStates, 0);
  EXPECT_TRUE(dst.UndoStates.empty());
  EXPECT_FALSE(dst.FChanged);
  EXPECT_EQ(dst.AllPresets.size(), presets);
  EXPECT_EQ(dst.AllInsts.size(), insts);
}

TEST(DeleteRealBank, RefusedDeleteLeavesTheFileByteIdentical) {
  if (!fs::exists(kTim)) GTEST_SKIP() << "TimGM6mb.sf2 not installed";
  TTempDir dir;
  TUserIOScope ui;
  TSf2Riff doc(kTim, false);
  ASSERT_EQ(doc.FileType, 1);
  Save(doc, dir / "before.sf2");

  RPresetData* piano = FindPreset(doc, 0, 0);
  // Layer 0 and split 0 are the global ones and have no instrument or sample to delete, so more
  // than one of each is required before index 1 is used.
  ASSERT_NE(piano, nullptr);
  ASSERT_GT(piano->numLayers(), 1);
  RInstData* used = piano->Layers[1].Instrument;
  ASSERT_NE(used, nullptr);
  ASSERT_GT(used->numSplits(), 1);
  TDeleteRequest req;
  req.Instruments = {used};
  req.Samples = {used->SplitIGENs[1].Sample};
  // The selection points at the very elements involved. A refused delete must leave it where it
  // was.
  TUndoSelection sel{piano, used, nullptr};
  bool noteOff = false;
  const TDeleteResult r = DeleteElements(&doc, req, sel, noteOff);
  EXPECT_FALSE(r.Changed());
  EXPECT_EQ(r.RefusedInstruments, std::vector<RInstData*>{used});
  EXPECT_EQ(r.RefusedSamples.size(), 1u);
  EXPECT_EQ(ui.io.Of("information"),
            (std::vector<std::string>{"Some instruments are used by presets and cannot be deleted now",
                                      "Some samples are used by instruments and cannot be deleted now"}));
  EXPECT_TRUE(doc.UndoStates.empty());
  EXPECT_FALSE(doc.FChanged);
  EXPECT_EQ(sel.CurrentPreset, piano);
  EXPECT_EQ(sel.CurrentInstrument, used);

  // Neither the global split nor the global layer goes.
  for (TDeleteRequest g : {TDeleteRequest{{}, {}, {}, used, nullptr, 0}, TDeleteRequest{{}, {}, {}, nullptr, piano, 0}})
    EXPECT_FALSE(DeleteElements(&doc, g, sel, noteOff).Changed());
  // Both requests end in index 0, the global split and then the global layer, and the messages
  // follow that order. They arrive as errors, while refusing used elements was merely information.
  EXPECT_EQ(ui.io.Of("error"),
            (std::vector<std::string>{"The Global split cannot be deleted!", "The Global layer cannot be deleted!"}));
  EXPECT_TRUE(doc.UndoStates.empty());

  // Both files come from the same writer, so any differing byte would be a change in the document
  // and not a difference between this writer and the one that made the bank.
  Save(doc, dir / "after.sf2");
  EXPECT_EQ(ReadBytes(dir / "before.sf2"), ReadBytes(dir / "after.sf2"));
}

TEST(DeleteRealBank, PresetsGoUsedInstrumentsStayAndUndoBringsThemBack) {
  if (!fs::exists(kTim)) GTEST_SKIP() << "TimGM6mb.sf2 not installed";
  TTempDir dir;
  TUserIOScope ui;
  ui.io.DefaultAnswer = TAnswer::YesToAll;
  TSf2Riff doc(kTim, false);
  Save(doc, dir / "before.sf2");
  RPresetData* first = doc.AllPresets[0].get();
  RPresetData* second = doc.AllPresets[1].get();
  // This instrument belongs to the first preset, which stays. Asking for its deletion together
  // with the second preset must therefore leave it in place.
  RInstData* used = first->Layers[1].Instrument;
  TDeleteRequest req;
  req.Presets = {second};
  req.Instruments = {used};
  TUndoSelection sel{second, nullptr, nullptr};
  bool noteOff = false;
  const TDeleteResult r = DeleteElements(&doc, req, sel, noteOff);
  EXPECT_TRUE(r.PresetsDeleted);
  EXPECT_FALSE(r.InstrumentsChanged);
  EXPECT_EQ(r.UndoStates, 1);
  EXPECT_EQ(sel.CurrentPreset, first);  // the one before the deleted current preset
  EXPECT_TRUE(noteOff);                 // "Yes to All" to the purge note
  EXPECT_FALSE(doc.PresetDataExists(second));
  EXPECT_GE(doc.IndexOfInst(used), 0);

  // The note is not shown again.
  ui.io.Shown.clear();
  // The flag set by the first call is passed in again and suppresses the note. The record of
  // messages was cleared before, so the check below sees this delete alone.
  EXPECT_TRUE(
      DeleteElements(&doc, TDeleteRequest{{doc.AllPresets[1].get()}, {}, {}, nullptr, nullptr, -1}, sel, noteOff)
          .PresetsDeleted);
  EXPECT_TRUE(ui.io.Of("ask").empty());

  // Each of the two deletes left one undo state, so two restores are needed, the later delete
  // being taken back first.
  RestoreUndoState(&doc);
  RestoreUndoState(&doc);
  Save(doc, dir / "after.sf2");
  TSf2Riff before((dir / "before.sf2").string(), false), after((dir / "after.sf2").string(), false);
  EXPECT_EQ(DiffDocuments(before, after), "");
}

}  // namespace
}  // namespace zanit
