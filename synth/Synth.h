#pragma once
// The synthesizer core: live notes and their voices, controllers, and the
// block renderer with reverb and 16-bit output. It takes no locks. Offline,
// one thread makes every call. The live engine splits it: the callers'
// side prepares notes (PrepareNote) and owns the pools, the audio thread
// starts them (StartNote), applies messages and renders, and hands ended
// voices back (DeferReleases, CollectReleased). Render never allocates,
// frees, reads files or settings: voices and notes come from pools made at
// construction, and sample data is fetched when a note starts.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "CreateWave.h"
#include "RenderWorkers.h"
#include "Reverb.h"
#include "SpscQueue.h"
#include "SynthTables.h"
#include "SynthTypes.h"
#include "VoiceRender.h"

namespace zanit {

struct TSynthConfig {
  uint32_t SampleRate = 44100;
  uint32_t BlockLength = 1024;  // frames per block (LiveBufLen)
  uint32_t MaxVoices = 1024;
  uint32_t MaxNotes = 1024;
};

// Points a voice's envelope at its release: the decay table position of its
// current level, the release step count, and the end of a mode-3 loop.
void PrepareRelease(const TSynthTables& T, WNoteWaveRec& v);

class TSynth : private IVoicePool {
 public:
  explicit TSynth(const TSynthConfig& config = {});
  ~TSynth() override;
  TSynth(const TSynth&) = delete;
  TSynth& operator=(const TSynth&) = delete;

  const TSynthTables& Tables() const { return tables_; }
  uint32_t SampleRate() const { return tables_.SampleRate; }
  uint32_t BlockLength() const { return blockLength_; }

  // Read by every Render call.
  TInterpolation Interpolation = TInterpolation::Normal;
  bool ReverbOn = false;
  TfReeverb Reverb;
  // Cut notes end with a short release of noteShutOff frames (15 ms).
  bool NoteCutShort = true;
  uint32_t noteShutOff = 0;
  // Set by the engine when it stops; note-ons are refused meanwhile.
  bool StopFlag = false;

  // --- note entry ---
  // Starts a note; returns its number of voices (0: nothing answered and
  // no note was added). The same as PrepareNote followed by StartNote.
  int NoteOn(int chnl, int key, int vel, const TPlaySource& src, TCreateWaveReport* report = nullptr);
  // The first half of a note-on: builds the note and its voices from the
  // pools and the document (null when it has none), touching nothing that
  // Render reads. `voices` receives the number of voices.
  EventRec* PrepareNote(int chnl, int key, int vel, const TPlaySource& src, int& voices,
                        TCreateWaveReport* report = nullptr);
  // The second half: the prepared note sounds from the next block on
  // (exclusive classes cut, controller history applied).
  void StartNote(EventRec* note);
  // Releases every note of that key and channel (hold pedal honoured).
  void NoteOff(int chnl, int key);
  // Controller message; always true. Reserved controllers only act as hold
  // pedal (64), all sound off (120) or all notes off (123).
  bool ApplyController(int chnl, int cc, int value);
  // Pitch wheel, 0..16383 with 8192 the centre.
  void PitchBend(int chnl, int value);
  // Cuts (forced) or releases every note.
  void AllLiveKeysOff(bool forced);
  // Hold pedals up and the controller history emptied; -1 for all channels.
  void ResetControllers(int chnl);
  // note < 0: any note is in the list; else a note with that key is down.
  bool IsNotePlaying(int note) const;
  // Silences everything at once: all notes and voices gone, reverb muted.
  void Clear();

  // --- rendering ---
  // Renders `frames` frames (any number; done in blocks) into `out`.
  void Render(TShortStereoSample* out, uint32_t frames);
  // Offline rendering on `threads` threads (counting the caller): the
  // block's mixing groups (see RenderVoices) are shared out, so the output
  // is the same for any number. 0 or 1: everything on the calling thread.
  // Never for the live engine, whose audio thread must not wait for other
  // threads.
  void SetRenderThreads(unsigned threads);
  unsigned RenderThreads() const;

  // --- state ---
  const std::vector<EventRec*>& Events() const { return events_; }
  int NumVoices() const;
  // Drops the sample buffers still referenced by ended voices. Never
  // called from Render, which must not free memory. With deferred
  // releases, the notes given back since the last call are added to
  // `ended` when given.
  void CollectReleased(std::vector<EventRec*>* ended = nullptr);
  // From now on, voices and notes that end (in Render, Clear, a cut) go
  // back to the pools only through CollectReleased: the thread that
  // prepares notes owns the pools, the one that renders only hands ended
  // ones back through a queue.
  void DeferReleases();
  // Channel state the MIDI side may need.
  bool HoldPedal(int chnl) const { return chnl >= 0 && chnl < 16 && CHoldPedal[chnl]; }

  // Note handling as the engine defines it; public for the engine and tests.
  void ReleaseNote(EventRec* note, bool honourHold);
  void CutNote(EventRec* note, bool honourHold);
  bool ApplyCCToModulators(int chnl, int cc, int value);
  void AddCCModulators(EventRec& note);
  void CloseHeldNotes(int chnl);

  // Controller history per channel and controller: value, or -1 when none
  // was received since the engine started.
  std::array<std::array<int16_t, 128>, 16> CCHistory{};
  std::array<bool, 16> CHoldPedal{};
  std::array<int16_t, 16> PitchWheel{};  // -1: never moved

 private:
  WNoteWaveRec* NewVoice() override;
  void FreeVoice(WNoteWaveRec* v) override;
  EventRec* NewNote();
  // Back to the pools: at once (the preparing side), or handed back when
  // releases are deferred (the rendering side).
  void FreeNote(EventRec* n);
  void RetireVoice(WNoteWaveRec* v);
  void RetireNote(EventRec* n);
  void RenderBlock(TShortStereoSample* out, uint32_t frames);
  // Voices per mixing group.
  static constexpr size_t kMixGroup = 8;
  // Renders every voice of the block into the mix and retires the ones
  // that ended.
  // With `out` (no reverb to come), the block's output is written as well;
  // true when it was.
  bool RenderVoices(const TBlockContext& ctx, TShortStereoSample* out);
  // Renders a group into the mix (the first) or into `buffer` (the others).
  void RenderGroup(const TBlockContext& ctx, size_t group, unsigned worker, float* buffer);
  // Group g's buffer (g >= 1): left, then right.
  float* GroupBuffer(size_t g) { return groupMix_.data() + (g - 1) * 2 * size_t(blockLength_); }

  TSynthTables tables_;
  uint32_t blockLength_;
  std::vector<WNoteWaveRec> voicePool_;
  std::vector<WNoteWaveRec*> freeVoices_;
  std::vector<EventRec> notePool_;
  std::vector<EventRec*> freeNotes_;
  std::vector<EventRec*> events_;
  std::vector<float> MixL, MixR;
  // The block's voices in mixing order (where each sits in its note's
  // list), their keys, whether each still sounds, and the buffers of the
  // mixing groups after the first (left, then right, per group); all sized
  // at construction. The workers render groups on other threads.
  std::unique_ptr<TRenderWorkers> workers_;
  std::unique_ptr<TWorkShares> groupShares_;
  std::vector<WNoteWaveRec**> jobs_;
  std::vector<WNoteWaveRec*> jobVoices_;
  std::vector<TKeyStates> jobKeys_;
  std::vector<uint8_t> jobAlive_;
  std::vector<float> groupMix_;
  // Per group, while several threads render: rendered, not yet summed.
  std::unique_ptr<std::atomic<bool>[]> groupReady_;
  // The renderer's working rows, one set per rendering thread.
  std::vector<TVoiceScratch> scratch_;
  std::unique_ptr<TSpscQueue<WNoteWaveRec*>> retiredVoices_;
  std::unique_ptr<TSpscQueue<EventRec*>> retiredNotes_;
};

}  // namespace zanit
