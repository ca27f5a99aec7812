#pragma once
// The sample editor's work on one sample, free of Qt: a working copy of the
// header and of the audio, the loop tools, smoothing, trimming, silence,
// root key and correction, and committing into the document. The window
// and zanit-cli both edit through these functions.
//
// Header changes collect in SampleDataX (and SampleDataLinkX for the stereo
// partner) and audio changes in WaveCopy/WaveCopyLink; the document changes
// only on CommitHeader and CommitWave, each after an undo state. Revert
// throws the pending edits away and never re-reads the file: the record's
// data in memory (committed edits, imported or unsaved samples) is the
// truth.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Sf2Model.h"
#include "Sf2Undo.h"

namespace zanit {

// The edited header copy of a sample record.
struct RSampleDataX {
  uint32_t NumSamples = 0;
  uint32_t Startloop = 0;
  uint32_t Endloop = 0;
  uint32_t SampleRate = 0;
  uint16_t Index = 0;
  int8_t Correction = 0;
  uint8_t OriginalKey = 60;
  bool wChanged = false;
  uint16_t SampleType = stMono;
  RSampleData* SampleLink = nullptr;
};
RSampleDataX HeaderOf(const RSampleData& sd);

// "Mono", "Right", ..., "ROM, Linked"; "" for other values.
std::string SampleTypeText(uint16_t type);
// "60 (C5=261.6Hz)": key, name, octave (key div 12, less 2 with middle C as
// C3) and `hz`.
std::string KeyText(int key, float hz, bool middleCIsC3);
// 8.176 · 2^(key/12 + cents/1200).
double KeyHz(int key, int cents);

struct TSampleWork {
  TSf2Riff* Doc = nullptr;
  RSampleData* SampleData = nullptr;
  RSampleData* SampleDataLink = nullptr;  // partner of a Left/Right sample
  RSampleDataX SampleDataX;
  RSampleDataX SampleDataLinkX;
  std::optional<TWaveData> WaveCopy;  // empty: no audio edit pending
  std::optional<TWaveData> WaveCopyLink;
  int64_t LoopStart = 0, LoopEnd = 0;  // working loop points
  bool HeaderPending = false;  // "Update SoundFont with changes"
  bool WavePending = false;    // "Update Sample wave data with changes"

  bool HasLink() const { return SampleDataLink != nullptr; }
  // The audio the editor shows: the pending copy, else the record's data.
  const TWaveData* Points() const;
  const TWaveData* LinkPoints() const;
};

enum class TLoadResult { Ok, NoData, Rom };
// Starts work on `sd`: loads its (and its partner's) data, fills the header
// copies and the working loop. A root key of 128 or more becomes 60 in the
// record itself. NoData: the record has no readable data ("Invalid audio
// data for sample! " + name); Rom: ROM samples are never edited.
TLoadResult LoadSampleWork(TSf2Riff& doc, RSampleData* sd, TSampleWork& w);
// Re-reads the partner from the record's link (after a link change).
void RefreshLink(TSampleWork& w);

// --- loop points ---
void LoopStartDown(TSampleWork& w);
void LoopStartUp(TSampleWork& w);
void LoopEndDown(TSampleWork& w);
void LoopEndUp(TSampleWork& w);
void RemoveLoop(TSampleWork& w);
// True for a loop the sample can hold: both 0 (no loop), or
// 0 <= start < end < NumSamples.
bool LoopFits(int64_t start, int64_t end, uint32_t numSamples);
// Sets the working loop when it fits; false leaves it unchanged.
bool SetLoop(TSampleWork& w, int64_t start, int64_t end);
// "START - END" as typed into the grid; false (nothing changed) when it is
// not two whole numbers or the loop does not fit the sample.
bool SetTypedLoop(TSampleWork& w, const std::string& text);
// Typed root key (1..127) and correction (-119..119); false keeps the old value.
bool SetTypedRootKey(TSampleWork& w, const std::string& text);
bool SetTypedCorrection(TSampleWork& w, const std::string& text);

// A drag of a loop point to frame f with the mouse: the end only where it
// leaves 10 frames after the start and before the sample's end; the start
// only inside the sample, pulling the end along, never past the last frame.
// False when the point did not move.
bool DragLoopEnd(TSampleWork& w, int64_t f);
bool DragLoopStart(TSampleWork& w, int64_t f);

// --- audio tools ---
// Crossfades the frames around the loop end towards those around the loop
// start over k (5..1000) frames, from the record's own data. False when the
// sample has no data.
bool SmoothLoop(TSampleWork& w, int k);
// The same crossfade on plain data (exposed for tests and the command line).
void SmoothLoopPoints(TWaveData& wave, int64_t loopStart, int64_t loopEnd, int k);

bool TrimToLoopEnabled(const TSampleWork& w);
// The warnings that refuse a trim: instruments that play the sample without
// a loop (mode 0) or loop through the release (mode 3). Empty: trim may go on.
std::string TrimWarning(const TSampleWork& w);
// Shortens the header copy to the loop end + 10 (not beyond its length);
// with `withLink` the partner to its own loop end + 10, also within its
// length.
void TrimToLoop(TSampleWork& w, bool withLink);

enum class TSilenceWhere { Beginning = 0, End = 1, LoopRegion = 2 };
enum class TSilenceLoop { DoNotMove = 0, ToSilence = 1, TowardsEnd = 2 };
// Adds n silent frames, or clears the loop region. Returns "" or the error
// text ("Invalid loop range!") for the sample that was refused.
std::string AddSilence(TSampleWork& w, TSilenceWhere where, int64_t n, TSilenceLoop loop, bool withLink);
// Leading frames whose absolute value is at most `threshold` (0 when no
// frame exceeds it).
int64_t CountLeadingSilence(const TWaveData& points, int threshold);
// The count the delete-silence dialog proposes for threshold t.
int64_t SilenceToDelete(const TSampleWork& w, int threshold);
// Deletes the first n frames of the sample (and partner). "" or the error
// ("Cannot delete the whole sample!").
std::string DeleteSilence(TSampleWork& w, int64_t n);

// --- committing ---
// `recordUndo` is asked for an undo state of the given kind before the
// document changes; false cancels. A null recorder records nothing.
using TUndoRecorder = std::function<bool(TUndoActions)>;
// Header into the record (and partner). False when refused or nothing to do.
bool CommitHeader(TSampleWork& w, bool updateLinkLoop, const TUndoRecorder& recordUndo);
// Wave copies into the records. False when refused or nothing pending.
bool CommitWave(TSampleWork& w, const TUndoRecorder& recordUndo);
// Drops every pending edit: header copies and working loop from the records,
// no wave copies. The records' data stays as it is in memory.
void RevertWork(TSampleWork& w);

// Root key and correction written straight into the records (the spin
// buttons). False when refused (outside 0..127 / -128..127).
bool SetRootKeyNow(TSampleWork& w, int key, const TUndoRecorder& recordUndo);
bool SetCorrectionNow(TSampleWork& w, int cents, const TUndoRecorder& recordUndo);
// The detected key and correction into the header copy (correction limited
// to -128..127).
void SetDetected(TSampleWork& w, int key, int cents);

// What the "Split parameters" page shows for a split that plays the sample:
// its own generators (the global split is not consulted).
struct TSplitInfo {
  int64_t StartOffset = 0, StopOffset = 0;  // frames, fine + 32768 x coarse
  int64_t LoopStart = 0, LoopEnd = 0;       // the sample's loop plus the split's offsets
  bool HasLoopOffsets = false;
  std::optional<int> CoarseTune, FineTune, RootKey;
  std::optional<bool> Looped;  // sample mode defined: not 0
};
TSplitInfo SplitInfoOf(const RSampleDataX& x, const RInstGenList& split);
// The grid rows "Start Offset" .. "Stop Offset" as texts.
std::vector<std::string> SplitRows(const TSplitInfo& s, bool middleCIsC3);

// The stereo pair check of the shown sample: 1 a new partner was linked,
// 0 the link was right, -1 a bad link was removed, -2 none found.
int CheckLink(TSampleWork& w);
// Links the sample with `partner` (null: removes the link, both become mono),
// setting the sides as the link dialog does.
void ChangeLink(TSampleWork& w, RSampleData* partner);

}  // namespace zanit
