#include "AudioOutput.h"

#include <RtAudio.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "Trace.h"

namespace zanit {
namespace {

class TNullOutput final : public IAudioOutput {
 public:
  TNullOutput(uint32_t rate, uint32_t frames) : rate_(rate ? rate : 44100), frames_(frames ? frames : 1024) {}
  ~TNullOutput() override { Stop(); }

  bool Open(std::string&) override {
    left_.assign(frames_, 0.0f);
    right_.assign(frames_, 0.0f);
    return true;
  }
  uint32_t SampleRate() const override { return rate_; }
  uint32_t BufferFrames() const override { return frames_; }

  bool Start(IRenderSource& src, std::string&) override {
    stop_ = false;
    thread_ = std::thread([this, &src] { Run(src); });
    return true;
  }
  void Stop() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run(IRenderSource& src) {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(
        static_cast<double>(frames_) / rate_));
    auto next = clock::now();
    while (!stop_) {
      src.RenderFloat(left_.data(), right_.data(), frames_);
      next += period;
      // After a stall (debugger, loaded machine) carry on from now instead
      // of rendering the missed blocks in a burst.
      if (next < clock::now()) next = clock::now();
      std::this_thread::sleep_until(next);
    }
  }

  uint32_t rate_, frames_;
  std::vector<float> left_, right_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class TJackOutput final : public IAudioOutput {
 public:
  TJackOutput(std::string name, bool autoConnect) : name_(std::move(name)), autoConnect_(autoConnect) {}
  ~TJackOutput() override { Stop(); }

  bool Open(std::string& error) override {
    try {
      audio_ = std::make_unique<RtAudio>(RtAudio::UNIX_JACK);
      audio_->showWarnings(false);
      if (audio_->getDeviceCount() == 0) {
        error = "No JACK audio server is running.";
        audio_.reset();
        return false;
      }
      RtAudio::StreamParameters params;
      params.deviceId = audio_->getDefaultOutputDevice();
      params.nChannels = 2;
      params.firstChannel = 0;
      RtAudio::DeviceInfo info = audio_->getDeviceInfo(params.deviceId);
      if (!info.probed || info.sampleRates.empty()) {
        error = "The JACK audio server cannot be used.";
        audio_.reset();
        return false;
      }
      // JACK runs at the server's rate only.
      rate_ = info.preferredSampleRate ? info.preferredSampleRate : info.sampleRates.front();
      RtAudio::StreamOptions options;
      options.flags = RTAUDIO_NONINTERLEAVED | (autoConnect_ ? 0 : RTAUDIO_JACK_DONT_CONNECT);
      options.streamName = name_;
      unsigned int frames = 256;  // JACK replaces it with the server's buffer size
      audio_->openStream(&params, nullptr, RTAUDIO_FLOAT32, rate_, &frames, &TJackOutput::Callback, this,
                         &options);
      frames_ = frames;
      return true;
    } catch (const std::exception& e) {
      error = std::string("Could not open the JACK audio output: ") + e.what();
      audio_.reset();
      return false;
    }
  }
  uint32_t SampleRate() const override { return rate_; }
  uint32_t BufferFrames() const override { return frames_; }

  bool Start(IRenderSource& src, std::string& error) override {
    if (!audio_) {
      error = "The JACK audio output is not open.";
      return false;
    }
    src_ = &src;
    try {
      audio_->startStream();
      return true;
    } catch (const std::exception& e) {
      error = std::string("Could not start the JACK audio output: ") + e.what();
      return false;
    }
  }

  void Stop() override {
    if (!audio_) return;
    try {
      // abortStream: RtAudio's stopStream waits for a drain on a condition
      // with its mutex unlocked; nothing needs draining here anyway. The
      // client's deactivation waits for a running process callback.
      if (audio_->isStreamRunning()) audio_->abortStream();
      if (audio_->isStreamOpen()) audio_->closeStream();
    } catch (const std::exception& e) {
      Info("JACK stop: %s", e.what());
    }
    audio_.reset();
  }

 private:
  static int Callback(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    auto* self = static_cast<TJackOutput*>(user);
    auto* buf = static_cast<float*>(out);
    if (self->src_) self->src_->RenderFloat(buf, buf + frames, frames);
    return 0;
  }

  std::string name_;
  bool autoConnect_;
  std::unique_ptr<RtAudio> audio_;
  IRenderSource* src_ = nullptr;
  uint32_t rate_ = 0, frames_ = 0;
};

}  // namespace

std::unique_ptr<IAudioOutput> MakeNullOutput(uint32_t rate, uint32_t frames) {
  return std::make_unique<TNullOutput>(rate, frames);
}

std::unique_ptr<IAudioOutput> MakeJackOutput(const std::string& clientName, bool autoConnect) {
  return std::make_unique<TJackOutput>(clientName, autoConnect);
}

}  // namespace zanit
