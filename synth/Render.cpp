#include "Render.h"

#include <algorithm>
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
  if (synth_) {
    std::lock_guard<std::mutex> lock(mu_);
    synth_->StopFlag = true;
  }
  if (output_) output_->Stop();  // waits for the last block
  if (synth_) {
    std::lock_guard<std::mutex> lock(mu_);
    synth_->Clear();
    synth_->CollectReleased();
  }
  if (running_.exchange(false)) Info_2("StopPlay!");
  if (ownsSlot_.exchange(false)) gSlotTaken = false;
}

void TRender::RenderBlock(TShortStereoSample* out, uint32_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_)
    std::fill(out, out + n, TShortStereoSample{0, 0});
  else
    synth_->Render(out, n);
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

void TRender::SetSource(const TPlaySource& src) {
  std::lock_guard<std::mutex> lock(mu_);
  source_ = src;
}

int TRender::NoteOn(int chnl, int key, int vel) {
  if (chnl < 0 || chnl > 15 || key < 0 || key > 127 || vel < 0 || vel > 127) return 0;
  if (vel == 0) {
    NoteOff(chnl, key);
    return 0;
  }
  // Sample data is read from the file here, outside the lock, so the audio
  // thread is not held up by it; Stop waits while this runs.
  entries_.fetch_add(1);
  struct TLeave {
    std::atomic<int>& n;
    ~TLeave() { n.fetch_sub(1); }
  } leave{entries_};
  if (stop_) return 0;
  // A sample that cannot be read is traced, never shown: a message box here
  // would wait for the GUI (which may be waiting for this engine to stop)
  // while the engine is locked.
  const TQuietUserIO quiet;
  TPlaySource src;
  {
    std::lock_guard<std::mutex> lock(mu_);
    src = source_;
  }
  try {
    LoadNoteWaves(src, key, vel);
  } catch (const std::exception& e) {
    Info("LoadNoteWaves: %s", e.what());
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) return 0;
  // Buffers of ended voices are dropped here, never in the audio callback.
  synth_->CollectReleased();
  const int n = synth_->NoteOn(chnl, key, vel, source_);
  if (n == 0) Info_2("MidiInProc: CreateWave resulted in zero data");
  return n;
}

void TRender::NoteOff(int chnl, int key) {
  if (chnl < 0 || chnl > 15 || key < 0 || key > 127) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) return;
  synth_->NoteOff(chnl, key);
}

int TRender::PlayOneNote(int note, int velo) { return NoteOn(0, note, velo); }

void TRender::KeyOff(int note) {
  if (note < 0 || note > 127) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_ || !synth_->IsNotePlaying(note)) return;
  synth_->NoteOff(0, note);
}

void TRender::AllLiveKeysOff(bool forced) {
  std::lock_guard<std::mutex> lock(mu_);
  if (synth_) synth_->AllLiveKeysOff(forced);
}

bool TRender::IsNotePlaying(int note) {
  std::lock_guard<std::mutex> lock(mu_);
  return synth_ && synth_->IsNotePlaying(note);
}

bool TRender::ApplyController(int chnl, int cc, int value) {
  if (chnl < 0 || chnl > 15 || cc < 0 || cc > 127 || value < 0 || value > 127) return false;
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) return false;
  return synth_->ApplyController(chnl, cc, value);
}

void TRender::PitchBend(int chnl, int value) {
  if (chnl < 0 || chnl > 15) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) return;
  synth_->PitchBend(chnl, std::clamp(value, 0, 16383));
}

void TRender::SetInterpolation(TInterpolation mode) {
  std::lock_guard<std::mutex> lock(mu_);
  synth_->Interpolation = mode;
}

void TRender::SetReverbOn(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  synth_->ReverbOn = on;
}

}  // namespace zanit
