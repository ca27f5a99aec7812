#pragma once
// Operations that change the structure of a document: presets and layers,
// instruments and splits, samples copied between documents, deletion, purge
// and the stereo-pair check. Each sets FChanged and the changed element's
// flag, and bumps TSf2Riff::Generation when elements or the references
// between them change.
//
// Deleted elements are never freed while their document lives (see
// Sf2Retired.h); no list ever holds an empty slot, and positions (Indx,
// IIndx) are renumbered after every removal.
//
// Bank or preset numbers of 256 and above throw std::out_of_range.
#include <string>
#include <utility>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

// The empty new document (run by the constructor with new_file set).
void CreateNewFile(TSf2Riff& doc, const std::string& aFileName);

// --- presets and layers ---
RPresetData* CreateNewPreset(TSf2Riff* doc, const TString30& name, int bank, int preset);
void DeletePreset(RPresetData* PD);
// The first preset with the old pair moves to the new one; its position or -1.
int ChangePresetNumber(TSf2Riff* doc, int oldBank, int oldPreset, int newBank, int newPreset);
// Appends a layer playing `ID`; its index, 0 when an argument is missing or
// `ID` is not in the preset's document.
int AddLayer(RPresetData* PD, RInstData* ID);
void DeleteLayer(RPresetData* PD, int index);
// Copies ranges, the defined generators except 41 and the modulators of a
// layer onto another layer (the instrument stays).
void PasteLayerData(RPresetData* src, RPresetData* dst, int srcLayer, int dstLayer);

// --- instruments ---
// With MakeUnique (and instruments present) a number is appended to the
// name, shortened so that name and number fit the 19 characters a file keeps.
RInstData* CreateNewInstrument(TSf2Riff* doc, const std::string& name, bool MakeUnique);
void ChangeInstruName(const std::string& name, RInstData* ID);
// Layers that still use it lose their instrument. `Pack` is accepted for
// callers' sake: the list is always packed and renumbered.
bool DeleteInstrument(RInstData* ID, bool Pack = true);
bool InstrumentInUse(const RInstData* ID);
// One "bbb:ppp = name" line per preset using the instrument; sorted.
int InstrumentUsage(const RInstData* ID, TPresetNameList& List);
RPresetData* GetFirstPresetForInstrument(const RInstData* ID);
RInstData* GetFirstInstrument(const RPresetData* PD);
RInstData* FindEqualInstrument(TSf2Riff* doc, RInstData* ID);
RInstData* PasteInstrument(TSf2Riff* doc, RInstData* src, bool LookForEqual, bool& Found);
RInstData* CopyInstrument(TSf2Riff* doc, RInstData* src, bool ForceNew, bool& Found);

// --- splits ---
// Appends a split playing `SD` (none: an empty split); its index, -1 when
// `ID` is missing or `SD` is not in the instrument's document.
int CreateNewSplit(RInstData* ID, RSampleData* SD);
void DeleteSplit(RInstData* ID, int index);
// Split `srcIndex` of `src` appended to `dst` (split 0 goes onto dst's global
// split); its sample is brought into dst's document. Answers that sample.
RSampleData* PasteSplit(RInstData* src, RInstData* dst, int srcIndex);

// --- samples ---
// A copy carries its own data (the source's buffers are shared, not read
// again), so it stays right whatever later happens to the source document.
// False when nothing new was made (NewSD is then an equal sample, or null).
bool CopySampleToDocument(TSf2Riff* target, TSf2Riff* source, RSampleData* SD, bool WithLink, RSampleData*& NewSD);
bool FindEqualSample(TSf2Riff* target, TSf2Riff* source, RSampleData* SD, RSampleData*& Found);
// `a` must have its data loaded; `b` belongs to `doc` and is loaded for the test.
bool SamplesEqual(TSf2Riff* doc, RSampleData* a, RSampleData* b);
void CopySampleData(RSampleData& target, const RSampleData& source);
// Number of samples removed: 1, or 2 when an unused partner goes along.
int DeleteSample(TSf2Riff* doc, RSampleData* SD, bool Pack = true);
void RenameSample(TSf2Riff* doc, RSampleData* SD, const std::string& name);
bool SampleInUse(const TSf2Riff* doc, const RSampleData* SD);
int InstrumentsUsingSample(const TSf2Riff* doc, const RSampleData* SD, std::vector<RInstData*>& List);
void SampleDataChanged(TSf2Riff* doc, RSampleData* SD);
void PurgeUnused(TSf2Riff* doc, int& InstsRemoved, int& SamplesRemoved);

// A line of the not-found list: the lower-cased name with its sample.
using TSampleNameList = std::vector<std::pair<std::string, RSampleData*>>;
// The sample that the stereo-pair check would link `SD` with, by the same
// name rules; changes nothing. Null when there is none.
RSampleData* FindStereoPartner(TSf2Riff* doc, RSampleData* SD);
// Checks (and repairs) stereo links, of one sample or of the whole document.
// Samples of `doc` other than `a` and `b` that are linked to either let go
// of that link and become mono: a left or right sample without a partner
// would be saved linked to sample 0. True when any was changed.
bool LetGoOfOldPartners(TSf2Riff* doc, const RSampleData* a, const RSampleData* b);
bool CheckStereoLinks(TSf2Riff* doc, RSampleData* SD, int& Count, std::vector<std::string>* FoundList,
                      TSampleNameList* NotFoundList);

}  // namespace zanit
