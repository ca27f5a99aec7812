#pragma once
// Elements taken out of a document's lists, and the reference bookkeeping
// that keeps the rest of the document, the program's selection and playing
// voices safe from them.
//
// Nothing that leaves a list is freed while its document lives: deleting,
// purging and undoing move the element here. So a pointer that a window, a
// copy item or a voice still holds stays dereferenceable, and undo can put
// the very same object back (every pointer recorded with it is right again).
// Whether an element is still part of its document is answered by the
// IsLive... functions; TSf2Riff::Generation says when to ask again.
// The document never refers to a retired element: every operation that
// retires one clears the references to it (DropStaleReferences).
#include <memory>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TRetiredSample {
  std::unique_ptr<RSampleData> Obj;
  // The document's file when the sample left. Its FileOfs points into that
  // file; should the document be saved meanwhile, the data is read back from
  // this (still open) stream when the sample returns.
  std::shared_ptr<TFileStream> FS;
  uint64_t SampleFPos = 0, SampleChunkSize = 0, SampleFPos24 = 0, SampleChunkSize24 = 0;
};

struct TSf2Retired {
  std::vector<std::unique_ptr<RPresetData>> Presets;
  std::vector<std::unique_ptr<RInstData>> Insts;
  std::vector<TRetiredSample> Samples;
};

TSf2Retired& RetiredOf(TSf2Riff& doc);

// Marks a structural change: Generation += 1, FChanged.
void Touch(TSf2Riff* doc);

bool IsLivePreset(const TSf2Riff& doc, const RPresetData* PD);
bool IsLiveInst(const TSf2Riff& doc, const RInstData* ID);
bool IsLiveSample(const TSf2Riff& doc, const RSampleData* SD);

// Take an element out of its list (no empty slot is left) and keep it.
// False when it is not in the list.
bool RetirePreset(TSf2Riff& doc, RPresetData* PD);
bool RetireInst(TSf2Riff& doc, RInstData* ID);
bool RetireSample(TSf2Riff& doc, RSampleData* SD);

// Give a retired element back (the caller puts it into its list); null when
// it is not retired here. A returning sample whose data lived in a file the
// document has since replaced gets that data into memory.
std::unique_ptr<RPresetData> TakeRetiredPreset(TSf2Riff& doc, RPresetData* PD);
std::unique_ptr<RInstData> TakeRetiredInst(TSf2Riff& doc, RInstData* ID);
std::unique_ptr<RSampleData> TakeRetiredSample(TSf2Riff& doc, RSampleData* SD);

// Clears every reference to an element that is not in the lists: a layer's
// instrument (and slot 41), a split's sample (and slot 53) and stereo
// partner, a sample's link (the sample becomes mono). The amounts of slots
// 41 and 53 follow the positions of the elements referred to.
void DropStaleReferences(TSf2Riff& doc);

// Indx := position, IIndx := position.
void RenumberSamples(TSf2Riff& doc);
void RenumberInsts(TSf2Riff& doc);

// Frees the retired elements. Only when the document has no undo states
// (they may refer to them) and the caller knows that nobody holds pointers
// to them any more; answers whether it freed.
bool FreeRetired(TSf2Riff& doc);

}  // namespace zanit
