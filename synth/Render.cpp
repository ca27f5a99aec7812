#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "Modulators.h"
#include "NoteWaves.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {
namespace {
// One engine at a time: the slot is taken when creation starts, while the
// engine is published only once it runs, so other threads never find one
// half built.
std::atomic<bool> gSlotTaken{false};
std::atomic<TRender*> gEngine{nullptr};
thread_local bool tInAudioBlock = false;

// Far more than a block's worth of MIDI at any rate a port can carry.
constexpr size_t kQueuedCommands = 8192;

// Marks the rendering of one block on this thread.
struct TAudioBlockScope {
  TAudioBlockScope() { tInAudioBlock = true; }
  ~TAudioBlockScope() { tInAudioBlock = false; }
};

std::unique_ptr<IAudioOutput> MakeOutput(const TEngineConfig& c) {
  switch (c.Output) {
    case TOutputKind::Jack:
      return MakeJackOutput(c.JackClientName, c.JackAutoConnect, c.JackDevice, c.JackChannelPair);
    case TOutputKind::Alsa:
    case TOutputKind::Pulse: {
      TBlockOutputConfig b;
      b.Kind = c.Output;
      b.Device = c.OutputDevice;
      b.BlockFrames = c.SmallBlocks ? c.SmallBlockFrames : c.WaveBlockFrames;
      b.NumBlocks = c.SmallBlocks ? 6 : std::clamp<uint32_t>(c.LatencyBlocks, 1, 18);
      b.StreamName = c.JackClientName;
      return MakeBlockOutput(b);
    }
    default:
      return MakeNullOutput(c.NullSampleRate, c.NullBlockLength);
  }
}
}  // namespace

TRender* RenderEngine() { return gEngine.load(); }

bool InAudioBlock() { return tInAudioBlock; }

std::shared_mutex& RenderEngineUseMutex() {
  static std::shared_mutex mu;
  return mu;
}

std::unique_ptr<TRender> TRender::Create(const TEngineConfig& config) {
  bool taken = false;
  if (!gSlotTaken.compare_exchange_strong(taken, true)) return nullptr;
  std::unique_ptr<TRender> r(new TRender());
  r->ownsSlot_ = true;

  auto fail = [&r](const std::string& why) -> std::unique_ptr<TRender> {
    if (!why.empty()) UserIO().Error(why);
    UserIO().Error("Could not start rendering engine!");
    r->output_.reset();  // closes a half-opened device
    return nullptr;      // the destructor clears RenderEngine
  };

  r->output_ = MakeOutput(config);
  std::string error;
  if (!r->output_->Open(error)) return fail(error);
  r->sampleRate_ = r->output_->SampleRate();
  r->blockLength_ = std::max<uint32_t>(1, r->output_->BufferFrames());

  const int db = std::clamp(config.OutputVolumeDb, -12, 12);
  r->mainVolume_ = static_cast<float>(std::pow(10.0, db / 20.0));
  r->synth_ = std::make_unique<TSynth>(
      TSynthConfig{r->sampleRate_, r->blockLength_, config.MaxVoices, config.MaxNotes});
  r->synth_->Interpolation = config.Interpolation;
  r->synth_->ReverbOn = config.ReverbOn;
  r->synth_->NoteCutShort = true;
  r->synth_->noteShutOff = static_cast<uint32_t>(std::nearbyint(r->sampleRate_ * 0.015));
  r->synth_->ResetControllers(-1);
  r->synth_->DeferReleases();
  r->commands_ = std::make_unique<TSpscQueue<TCommand>>(kQueuedCommands);
  r->keys_.reserve(std::max<uint32_t>(1, config.MaxNotes));
  r->ended_.reserve(std::max<uint32_t>(1, config.MaxNotes));
  if (config.SeedController >= 0 && config.SeedController < 128 && !IsReservedController(config.SeedController))
    r->synth_->CCHistory[0][config.SeedController] =
        static_cast<int16_t>(std::clamp(config.SeedControllerValue, 0, 127));
  r->block_.assign(r->blockLength_, {0, 0});
  r->source_ = config.Source;

  r->running_ = true;
  if (!r->output_->Start(*r, error)) {
    r->running_ = false;
    return fail(error);
  }
  {
    std::unique_lock<std::shared_mutex> lock(RenderEngineUseMutex());
    gEngine = r.get();
  }
  Info("Engine started: %u Hz, %u frames", r->sampleRate_, r->blockLength_);
  return r;
}

TRender::~TRender() { Stop(); }

void TRender::Stop() {
  std::lock_guard<std::mutex> stopLock(stopMu_);
  stop_ = true;
  {
    // A stopping engine is no longer found, so MIDI input may ask for a
    // new one; this waits for the threads that reached it through
    // WithRenderEngine.
    std::unique_lock<std::shared_mutex> lock(RenderEngineUseMutex());
    TRender* self = this;
    gEngine.compare_exchange_strong(self, nullptr);
  }
  while (entries_.load() > 0) std::this_thread::yield();
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (synth_) {
    synth_->StopFlag = true;
    // No block may be inside the synthesizer while the output stops: JACK
    // cancels a client's thread that is still in its callback when the
    // client is deactivated, which would leave the synthesizer half changed
    // and taken for good. Blocks that come now are silent.
    Park();
  }
  if (output_) output_->Stop();  // waits for the last block
  if (synth_) {
    synth_->Clear();
    synth_->CollectReleased();
    keys_.clear();
    Unpark();
  }
  if (running_.exchange(false)) Info_2("StopPlay!");
  if (ownsSlot_.exchange(false)) gSlotTaken = false;
}

// --- the audio thread ---

void TRender::RenderBlock(TShortStereoSample* out, uint32_t n) {
  const TAudioBlockScope scope;
  const auto t0 = std::chrono::steady_clock::now();
  int expected = 0;
  if (!owner_.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
    // A parked caller has the synthesizer: silence rather than waiting.
    std::fill(out, out + n, TShortStereoSample{0, 0});
    if (!stop_) skippedBlocks_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (stop_) {
    std::fill(out, out + n, TShortStereoSample{0, 0});
  } else {
    ApplyQueued();
    synth_->Render(out, n);
  }
  owner_.store(0, std::memory_order_release);
  const auto took = std::chrono::steady_clock::now() - t0;
  if (std::chrono::duration<double>(took).count() * sampleRate_ > n) lateBlocks_.fetch_add(1, std::memory_order_relaxed);
  const auto ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  uint64_t longest = longestBlockNs_.load(std::memory_order_relaxed);
  while (ns > longest && !longestBlockNs_.compare_exchange_weak(longest, ns, std::memory_order_relaxed)) {
  }
}

void TRender::ApplyQueued() {
  TCommand c;
  while (commands_->Pop(c)) Apply(c);
}

void TRender::Apply(const TCommand& c) {
  TSynth& s = *synth_;
  switch (c.Kind) {
    case TCommand::Start: s.StartNote(c.Note); break;
    case TCommand::Off: s.NoteOff(c.Chnl, c.A); break;
    case TCommand::Controller: s.ApplyController(c.Chnl, c.A, c.B); break;
    case TCommand::Bend: s.PitchBend(c.Chnl, c.A); break;
    case TCommand::AllOff: s.AllLiveKeysOff(c.A != 0); break;
    case TCommand::Interpolation: s.Interpolation = static_cast<TInterpolation>(c.A); break;
    case TCommand::ReverbOn: s.ReverbOn = c.A != 0; break;
    case TCommand::Reverb:
      s.Reverb.SetAmount(c.A);
      s.Reverb.SetWidth(c.B);
      s.Reverb.SetRoomSize(c.Chnl);
      break;
  }
}

void TRender::RenderShort(TShortStereoSample* out, uint32_t frames) {
  // Rendered straight into the device's memory.
  RenderBlock(out, frames);
  if (mainVolume_ != 1.0f)
    for (uint32_t i = 0; i < frames; ++i) {
      out[i].Le = static_cast<int16_t>(std::clamp(std::nearbyint(out[i].Le * mainVolume_), -32768.0f, 32767.0f));
      out[i].Ri = static_cast<int16_t>(std::clamp(std::nearbyint(out[i].Ri * mainVolume_), -32768.0f, 32767.0f));
    }
  frames_ += frames;
}

void TRender::RenderFloat(float* left, float* right, uint32_t frames) {
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(block_.size()));
    RenderBlock(block_.data(), n);
    const float scale = mainVolume_ / 32767.0f;
    for (uint32_t i = 0; i < n; ++i) {
      left[done + i] = block_[i].Le * scale;
      right[done + i] = block_[i].Ri * scale;
    }
    done += n;
  }
  frames_ += frames;
}

// --- the callers' side, under ctlMu_ ---

void TRender::Park() {
  int expected = 0;
  while (!owner_.compare_exchange_weak(expected, 2, std::memory_order_acquire)) {
    expected = 0;
    std::this_thread::yield();
  }
  ApplyQueued();
}

void TRender::Unpark() { owner_.store(0, std::memory_order_release); }

void TRender::Post(const TCommand& c) {
  if (commands_->Push(c)) return;
  // Full: the audio thread has stalled (or a storm outran it by thousands
  // of messages); apply what is queued here, then this one.
  Park();
  Apply(c);
  Unpark();
}

// Ended notes leave the book; their voices and buffers go back to the
// pools (freed here, never in a block).
void TRender::CollectEnded() {
  ended_.clear();
  synth_->CollectReleased(&ended_);
  if (ended_.empty()) return;
  keys_.erase(std::remove_if(keys_.begin(), keys_.end(),
                             [this](const TKeyEntry& k) {
                               return std::find(ended_.begin(), ended_.end(), k.Note) != ended_.end();
                             }),
              keys_.end());
}

void TRender::RebuildKeyBook() {
  keys_.clear();
  for (EventRec* e : synth_->Events())
    keys_.push_back({e, e->Chnl, e->Note, e->WExclusiveClass, e->Vel, e->WKeyState});
  for (int c = 0; c < 16; ++c) pedal_[c] = synth_->HoldPedal(c);
}

// As the synthesizer releases a note (TSynth::ReleaseNote).
void TRender::BookRelease(TKeyEntry& k, bool honourHold) {
  if (k.State == TKeyStates::KEY_UP) return;
  const bool held = honourHold && k.State == TKeyStates::KEY_DOWN && pedal_[k.Chnl & 15];
  if (k.State != TKeyStates::KEY_CUT) k.State = held ? TKeyStates::KEY_HOLD : TKeyStates::KEY_UP;
}

void TRender::SetSource(const TPlaySource& src) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  source_ = src;
}

int TRender::NoteOn(int chnl, int key, int vel) {
  TPlaySource src;
  {
    std::lock_guard<std::mutex> lock(ctlMu_);
    src = source_;
  }
  return NoteOn(chnl, key, vel, src);
}

int TRender::NoteOn(int chnl, int key, int vel, const TPlaySource& src) {
  if (chnl < 0 || chnl > 15 || key < 0 || key > 127 || vel < 0 || vel > 127) return 0;
  if (vel == 0) {
    NoteOff(chnl, key);
    return 0;
  }
  // Sample data is read from the file here, outside the lock, so other
  // callers are not held up by it; Stop waits while this runs.
  entries_.fetch_add(1);
  struct TLeave {
    std::atomic<int>& n;
    ~TLeave() { n.fetch_sub(1); }
  } leave{entries_};
  if (stop_) return 0;
  // A sample that cannot be read is traced, never shown: a message box here
  // would wait for the GUI (which may be waiting for this engine to stop).
  const TQuietUserIO quiet;
  try {
    LoadNoteWaves(src, key, vel);
  } catch (const std::exception& e) {
    Info("LoadNoteWaves: %s", e.what());
  }
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (stop_) return 0;
  return StartPrepared(chnl, key, vel, src);
}

int TRender::StartPrepared(int chnl, int key, int vel, const TPlaySource& src) {
  // Buffers of ended voices are dropped here, never in the audio callback.
  CollectEnded();
  int n = 0;
  EventRec* note = synth_->PrepareNote(chnl, key, vel, src, n);
  if (!note) {
    Info_2("MidiInProc: CreateWave resulted in zero data");
    return 0;
  }
  if (note->WExclusiveClass > 0)
    for (TKeyEntry& k : keys_)
      if (k.Class == note->WExclusiveClass) k.State = TKeyStates::KEY_CUT;
  keys_.push_back({note, note->Chnl, note->Note, note->WExclusiveClass, note->Vel, TKeyStates::KEY_DOWN});
  Post({TCommand::Start, note->Chnl, 0, 0, note});
  return n;
}

void TRender::NoteOff(int chnl, int key) {
  if (chnl < 0 || chnl > 15 || key < 0 || key > 127) return;
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (stop_) return;
  for (TKeyEntry& k : keys_)
    if (k.Key == key && k.Chnl == chnl) BookRelease(k, true);
  Post({TCommand::Off, static_cast<uint8_t>(chnl), static_cast<int16_t>(key)});
}

int TRender::PlayOneNote(int note, int velo) { return NoteOn(0, note, velo); }

void TRender::KeyOff(int note) {
  if (note < 0 || note > 127) return;
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (stop_) return;
  CollectEnded();
  const bool down = std::any_of(keys_.begin(), keys_.end(),
                                [note](const TKeyEntry& k) { return k.Key == note && k.State == TKeyStates::KEY_DOWN; });
  if (!down) return;
  for (TKeyEntry& k : keys_)
    if (k.Key == note && k.Chnl == 0) BookRelease(k, true);
  Post({TCommand::Off, 0, static_cast<int16_t>(note)});
}

void TRender::AllLiveKeysOff(bool forced) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (!synth_) return;
  for (TKeyEntry& k : keys_) {
    if (forced)
      k.State = TKeyStates::KEY_CUT;
    else
      BookRelease(k, false);
  }
  if (stop_) {
    Park();
    synth_->AllLiveKeysOff(forced);
    Unpark();
    return;
  }
  Post({TCommand::AllOff, 0, static_cast<int16_t>(forced ? 1 : 0)});
}

bool TRender::IsNotePlaying(int note) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (!synth_) return false;
  CollectEnded();
  if (note < 0) return !keys_.empty();
  return std::any_of(keys_.begin(), keys_.end(),
                     [note](const TKeyEntry& k) { return k.Key == note && k.State == TKeyStates::KEY_DOWN; });
}

int TRender::DownVelocity(int note) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (!synth_) return 0;
  CollectEnded();
  int vel = 0;
  for (const TKeyEntry& k : keys_)
    if (k.Key == note && k.State == TKeyStates::KEY_DOWN) vel = k.Vel;
  return vel;
}

bool TRender::ApplyController(int chnl, int cc, int value) {
  if (chnl < 0 || chnl > 15 || cc < 0 || cc > 127 || value < 0 || value > 127) return false;
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (stop_) return false;
  if (cc == 64) {
    pedal_[chnl] = value >= 64;
    if (value < 64)
      for (TKeyEntry& k : keys_)
        if (k.Chnl == chnl && k.State == TKeyStates::KEY_HOLD) BookRelease(k, false);
  } else if (cc == 120 || cc == 123) {
    for (TKeyEntry& k : keys_) k.State = TKeyStates::KEY_CUT;
  }
  Post({TCommand::Controller, static_cast<uint8_t>(chnl), static_cast<int16_t>(cc), static_cast<int16_t>(value)});
  return true;
}

void TRender::PitchBend(int chnl, int value) {
  if (chnl < 0 || chnl > 15) return;
  std::lock_guard<std::mutex> lock(ctlMu_);
  if (stop_) return;
  Post({TCommand::Bend, static_cast<uint8_t>(chnl), static_cast<int16_t>(std::clamp(value, 0, 16383))});
}

void TRender::SetInterpolation(TInterpolation mode) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  Post({TCommand::Interpolation, 0, static_cast<int16_t>(mode)});
}

void TRender::SetReverbOn(bool on) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  Post({TCommand::ReverbOn, 0, static_cast<int16_t>(on ? 1 : 0)});
}

void TRender::SetReverbParams(int amount, int width, int roomSize) {
  std::lock_guard<std::mutex> lock(ctlMu_);
  Post({TCommand::Reverb, static_cast<uint8_t>(std::clamp(roomSize, 0, 5)), static_cast<int16_t>(std::clamp(amount, 0, 100)),
        static_cast<int16_t>(std::clamp(width, 0, 100))});
}

}  // namespace zanit
