#pragma once
// The live playback engine: one at a time, created on demand. It owns the
// synthesizer and an audio output. The output's thread never waits: notes
// are prepared by the calling thread and handed over, with every other
// note, controller and setting change, through a lock-free queue that each
// block empties first; ended voices come back the same way and are freed
// by the callers. The callers take turns on a mutex of their own, and keep
// a book of the keys they sent, so that questions about playing notes are
// answered without the audio thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "SpscQueue.h"
#include "Synth.h"

namespace zanit {

struct TEngineConfig {
  TOutputKind Output = TOutputKind::Null;
  // Null output only: its rate and block length.
  uint32_t NullSampleRate = 44100;
  uint32_t NullBlockLength = 1024;
  // JACK output only. The client name also names the ALSA/PulseAudio stream.
  std::string JackClientName = "zanit";
  bool JackAutoConnect = true;
  // The JACK device (index in ListOutputDevices(Jack), -1: the default one)
  // and its channel pair (index in ListJackChannelPairs).
  int JackDevice = -1;
  int JackChannelPair = 0;
  // ALSA and PulseAudio: the device ("AudioOutputPort", index in
  // ListOutputDevices, -1: the default one), the block length ("Samples /
  // buffer") and the blocks queued ahead (the latency slider, 1..18).
  int OutputDevice = -1;
  uint32_t WaveBlockFrames = 1536;
  uint32_t LatencyBlocks = 4;
  // Fixed small blocks instead ("Use DirectSound"): SmallBlockFrames frames
  // in a queue of six.
  bool SmallBlocks = false;
  uint32_t SmallBlockFrames = 512;
  // The splits grid's test controller (-1: none): its value enters the
  // controller history of channel 0 at the start.
  int SeedController = -1;
  int SeedControllerValue = 0;
  // What notes are built from until SetSource, so that a note arriving as
  // soon as the engine is found already plays.
  TPlaySource Source;
  // "Output volume", -12..12 dB (clamped).
  int OutputVolumeDb = 0;
  // "Pitch Shift method", read by the caller from the settings.
  TInterpolation Interpolation = TInterpolation::Normal;
  bool ReverbOn = false;
  uint32_t MaxVoices = 1024;
  uint32_t MaxNotes = 1024;
};

class TRender final : private IRenderSource {
 public:
  // Starts an engine on the chosen output. Returns null after telling the
  // user (UserIO) when the output cannot be opened or started, and null
  // without a message when another engine still exists.
  static std::unique_ptr<TRender> Create(const TEngineConfig& config);
  ~TRender() override;
  TRender(const TRender&) = delete;
  TRender& operator=(const TRender&) = delete;

  // Stops rendering and returns only when the output no longer calls the
  // renderer, no note entry still reads the documents, and every note is
  // gone. RenderEngine no longer finds it, and a new engine may be created.
  // Safe from any thread except the output's own and a WithRenderEngine
  // call, and more than once.
  void Stop();
  bool EngineRunning() const { return running_.load(); }
  bool StopFlag() const { return stop_.load(); }

  // What notes are built from (the current preset or instrument).
  void SetSource(const TPlaySource& src);
  // Note-on on channel 0; returns the number of voices started.
  int PlayOneNote(int note, int velo);
  // Note-off on channel 0 when that key is down.
  void KeyOff(int note);
  // Starts a note; the sample data it needs is loaded before the lock is
  // taken. Velocity 0 is a note-off. Returns the number of voices started.
  int NoteOn(int chnl, int key, int vel);
  // The same with a source of its own (a MIDI player's channel preset).
  int NoteOn(int chnl, int key, int vel, const TPlaySource& src);
  void NoteOff(int chnl, int key);
  void AllLiveKeysOff(bool forced);
  bool IsNotePlaying(int note);
  bool ApplyController(int chnl, int cc, int value);
  void PitchBend(int chnl, int value);
  // Settings the renderer reads; changed here, never read inside a block.
  void SetInterpolation(TInterpolation mode);
  void SetReverbOn(bool on);
  // The reverb's amount and width (0..100) and room size (0..5), without
  // holding up the audio thread as WithSynth would.
  void SetReverbParams(int amount, int width, int roomSize);
  // The velocity of a note of that key that is down (any channel), 0 when
  // none is.
  int DownVelocity(int note);
  // Runs `f` on the synthesizer with the audio thread kept out of it (a
  // block that comes meanwhile is silent: for rare changes only, never per
  // note). False (and nothing run) once stopping.
  template <class F>
  bool WithSynth(F&& f) {
    std::lock_guard<std::mutex> lock(ctlMu_);
    if (stop_) return false;
    Park();
    CollectEnded();
    f(*synth_);
    RebuildKeyBook();
    Unpark();
    return true;
  }

  // Runs `f` on the synthesizer, every message sent before applied, even
  // after Stop (inspection by tests and tools).
  template <class F>
  void InspectSynth(F&& f) {
    std::lock_guard<std::mutex> lock(ctlMu_);
    Park();
    f(static_cast<const TSynth&>(*synth_));
    Unpark();
  }

  // Blocks that took longer to render than they last (late), and blocks
  // left silent because a WithSynth or InspectSynth call had the
  // synthesizer, since the start.
  uint64_t LateBlocks() const { return lateBlocks_.load(); }
  uint64_t SkippedBlocks() const { return skippedBlocks_.load(); }
  // The longest time a block took to render, in seconds, since the last
  // reset (a load meter's peak).
  double LongestBlock() const { return longestBlockNs_.load() * 1e-9; }
  void ResetLongestBlock() { longestBlockNs_ = 0; }

  uint32_t SampleRate() const { return sampleRate_; }
  uint32_t BlockLength() const { return blockLength_; }
  float MainVolume() const { return mainVolume_; }
  // Frames handed to the output since the start.
  uint64_t FramesRendered() const { return frames_.load(); }

 private:
  // A message for the audio thread.
  struct TCommand {
    enum TKind : uint8_t { Start, Off, Controller, Bend, AllOff, Interpolation, ReverbOn, Reverb } Kind = Start;
    uint8_t Chnl = 0;
    int16_t A = 0, B = 0;
    EventRec* Note = nullptr;
  };
  // What the callers know of a note they started.
  struct TKeyEntry {
    EventRec* Note;
    uint8_t Chnl, Key, Class, Vel;
    TKeyStates State;
  };

  TRender() = default;
  void RenderFloat(float* left, float* right, uint32_t frames) override;
  void RenderShort(TShortStereoSample* out, uint32_t frames) override;
  void RenderBlock(TShortStereoSample* out, uint32_t n);
  // Caller side, under ctlMu_.
  void Post(const TCommand& c);
  void Park();    // waits until no block renders, then keeps them out
  void Unpark();  // (both apply the messages still queued)
  void ApplyQueued();
  void Apply(const TCommand& c);
  void CollectEnded();
  void RebuildKeyBook();
  void BookRelease(TKeyEntry& k, bool honourHold);
  int StartPrepared(int chnl, int key, int vel, const TPlaySource& src);

  std::unique_ptr<IAudioOutput> output_;
  std::unique_ptr<TSynth> synth_;
  TPlaySource source_;
  std::mutex ctlMu_;   // the callers: preparing notes, the pools, the queue's producing side, the key book
  std::mutex stopMu_;  // concurrent Stop calls all wait for the end
  // Who has the synthesizer: 0 nobody, 1 a block, 2 a parked caller.
  std::atomic<int> owner_{0};
  std::unique_ptr<TSpscQueue<TCommand>> commands_;
  std::vector<TKeyEntry> keys_;  // notes sent and not yet ended, in order
  std::vector<EventRec*> ended_;
  std::array<bool, 16> pedal_{};
  std::vector<TShortStereoSample> block_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint64_t> lateBlocks_{0}, skippedBlocks_{0}, longestBlockNs_{0};
  // Note entries working outside ctlMu_ (loading sample data); Stop waits
  // for them, so the documents may be freed once it returns.
  std::atomic<int> entries_{0};
  std::atomic<bool> ownsSlot_{false};
  uint32_t sampleRate_ = 0, blockLength_ = 0;
  float mainVolume_ = 1.0f;
};

// True on a thread while it renders an engine block: code there must not
// allocate, free, lock or read files (a test's replaced operator new can
// refuse to).
bool InAudioBlock();

// The engine that runs now, or null: one still starting or already
// stopping is not found.
TRender* RenderEngine();

// Held shared while a thread that does not own the engine uses it, and
// exclusively by Stop before the engine is given up.
std::shared_mutex& RenderEngineUseMutex();

// Runs `f(engine)` when an engine exists, keeping it alive meanwhile; the
// way for threads that do not own it (MIDI input) to reach it. False
// without an engine. `f` must not call WithRenderEngine again.
template <class F>
bool WithRenderEngine(F&& f) {
  std::shared_lock<std::shared_mutex> lock(RenderEngineUseMutex());
  TRender* e = RenderEngine();
  if (!e) return false;
  f(*e);
  return true;
}

}  // namespace zanit
