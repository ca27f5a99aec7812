#include "AudioOutput.h"

#include <RtAudio.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "Sf2Model.h"
#include "Trace.h"

namespace zanit {
namespace {

// Starts an opened stream; false with `error` (`notOpen`, or `failPrefix`
// and RtAudio's reason) when it cannot.
bool StartStream(RtAudio* audio, const char* notOpen, const std::string& failPrefix, std::string& error) {
  if (!audio) {
    error = notOpen;
    return false;
  }
  try {
    audio->startStream();
    return true;
  } catch (const std::exception& e) {
    Info("Audio output start: %s", e.what());
    error = failPrefix + e.what();
    return false;
  }
}

// Stops and closes an RtAudio stream, quietly. abortStream: RtAudio's
// stopStream waits for a drain on a condition with its mutex unlocked, so
// whatever the device still queues is dropped (a player that must be heard
// to its end renders the queue out before it asks for the stop); JACK's
// deactivation waits for a running process callback.
void CloseStream(std::unique_ptr<RtAudio>& audio, const char* what) {
  if (!audio) return;
  try {
    if (audio->isStreamRunning()) audio->abortStream();
    if (audio->isStreamOpen()) audio->closeStream();
  } catch (const std::exception& e) {
    Info("%s stop: %s", what, e.what());
  }
  audio.reset();
}

RtAudio::Api ApiOf(TOutputKind kind) {
  switch (kind) {
    case TOutputKind::Jack: return RtAudio::UNIX_JACK;
    case TOutputKind::Alsa: return RtAudio::LINUX_ALSA;
    case TOutputKind::Pulse: return RtAudio::LINUX_PULSE;
    default: return RtAudio::RTAUDIO_DUMMY;
  }
}

struct TDevice {
  unsigned Id;
  std::string Name;
};

// The devices of `audio` with at least two output channels. Devices that
// cannot be probed are left out; RtAudio reports them by exceptions.
std::vector<TDevice> StereoOutputDevices(RtAudio& audio) {
  std::vector<TDevice> list;
  const unsigned n = audio.getDeviceCount();
  for (unsigned i = 0; i < n; ++i) {
    try {
      const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
      if (info.probed && info.outputChannels >= 2) list.push_back({i, info.name});
    } catch (const std::exception& e) {
      Info("Audio device %u: %s", i, e.what());
    }
  }
  return list;
}

// The RtAudio device id of list entry `index`, or of the default output
// when the index is -1 or no longer exists. False when there is no device.
bool PickDevice(RtAudio& audio, int index, unsigned& id, std::string& name) {
  const std::vector<TDevice> list = StereoOutputDevices(audio);
  if (list.empty()) return false;
  if (index >= 0 && index < static_cast<int>(list.size())) {
    id = list[index].Id;
    name = list[index].Name;
    return true;
  }
  const unsigned def = audio.getDefaultOutputDevice();
  auto it = std::find_if(list.begin(), list.end(), [def](const TDevice& d) { return d.Id == def; });
  if (it == list.end()) it = list.begin();
  id = it->Id;
  name = it->Name;
  return true;
}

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
  TJackOutput(std::string name, bool autoConnect, int device, int channelPair)
      : name_(std::move(name)), autoConnect_(autoConnect), device_(device), pair_(std::max(0, channelPair)) {}
  ~TJackOutput() override { Stop(); }

  bool Open(std::string& error) override {
    try {
      QuietJackLibrary();
      audio_ = std::make_unique<RtAudio>(RtAudio::UNIX_JACK);
      audio_->showWarnings(false);
      RtAudio::StreamParameters params;
      std::string deviceName;
      if (audio_->getDeviceCount() == 0 || !PickDevice(*audio_, device_, params.deviceId, deviceName)) {
        error = "No JACK audio server is running.";
        audio_.reset();
        return false;
      }
      params.nChannels = 2;
      RtAudio::DeviceInfo info = audio_->getDeviceInfo(params.deviceId);
      // A pair the device no longer has falls back to the first one.
      const unsigned first = 2 * static_cast<unsigned>(pair_);
      params.firstChannel = first + 2 <= info.outputChannels ? first : 0;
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
    src_ = &src;
    return StartStream(audio_.get(), "The JACK audio output is not open.", "Could not start the JACK audio output: ",
                       error);
  }

  void Stop() override { CloseStream(audio_, "JACK"); }

 private:
  static int Callback(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    auto* self = static_cast<TJackOutput*>(user);
    auto* buf = static_cast<float*>(out);
    if (self->src_) self->src_->RenderFloat(buf, buf + frames, frames);
    return 0;
  }

  std::string name_;
  bool autoConnect_;
  int device_, pair_;
  std::unique_ptr<RtAudio> audio_;
  IRenderSource* src_ = nullptr;
  uint32_t rate_ = 0, frames_ = 0;
};

// 16-bit interleaved blocks to an ALSA or PulseAudio device. RtAudio's
// buffer size is the block, its number of buffers the blocks queued ahead.
class TBlockOutput final : public IAudioOutput {
 public:
  explicit TBlockOutput(TBlockOutputConfig c) : c_(std::move(c)) {}
  ~TBlockOutput() override { Stop(); }

  bool Open(std::string& error) override {
    const char* what = "Could not open wave out device";
    try {
      audio_ = std::make_unique<RtAudio>(ApiOf(c_.Kind));
      audio_->showWarnings(false);
      RtAudio::StreamParameters params;
      std::string deviceName;
      if (!PickDevice(*audio_, c_.Device, params.deviceId, deviceName)) {
        Info_2("Audio output: no device");
        error = what;
        audio_.reset();
        return false;
      }
      params.nChannels = 2;
      params.firstChannel = 0;
      RtAudio::StreamOptions options;
      options.numberOfBuffers = std::clamp<uint32_t>(c_.NumBlocks, 1, 20);
      options.streamName = c_.StreamName;
      unsigned int frames = std::max<uint32_t>(16, c_.BlockFrames);
      audio_->openStream(&params, nullptr, RTAUDIO_SINT16, c_.Rate, &frames, &TBlockOutput::Callback, this,
                         &options);
      frames_ = frames;
      // A hardware device may run at the supported rate nearest to the one
      // asked for; the synthesizer renders at the rate it really runs at.
      rate_ = audio_->getStreamSampleRate();
      if (rate_ == 0) rate_ = c_.Rate;
      Info("Audio output \"%s\": %u frames x %u blocks", deviceName.c_str(), frames_, options.numberOfBuffers);
      return true;
    } catch (const std::exception& e) {
      const std::string m = e.what();
      Info("Audio output: %s", m.c_str());
      // ALSA reports a device held by another program as busy.
      error = m.find("busy") != std::string::npos || m.find("Busy") != std::string::npos
                  ? "Device already allocated"
                  : what;
      audio_.reset();
      return false;
    }
  }
  uint32_t SampleRate() const override { return rate_; }
  uint32_t BufferFrames() const override { return frames_; }

  bool Start(IRenderSource& src, std::string& error) override {
    src_ = &src;
    if (StartStream(audio_.get(), "Could not open wave out device", "", error)) return true;
    error = "Could not open wave out device";
    return false;
  }

  void Stop() override { CloseStream(audio_, "Audio output"); }

 private:
  static int Callback(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user) {
    auto* self = static_cast<TBlockOutput*>(user);
    if (self->src_) self->src_->RenderShort(static_cast<TShortStereoSample*>(out), frames);
    return 0;
  }

  TBlockOutputConfig c_;
  std::unique_ptr<RtAudio> audio_;
  IRenderSource* src_ = nullptr;
  uint32_t rate_ = 0, frames_ = 0;
};

}  // namespace

std::unique_ptr<IAudioOutput> MakeBlockOutput(const TBlockOutputConfig& config) {
  return std::make_unique<TBlockOutput>(config);
}

void QuietJackLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function([](const char* text) { Info("JACK: %s", text); });
    jack_set_info_function([](const char* text) { Info("JACK: %s", text); });
  });
}

bool JackServerRunning() {
  QuietJackLibrary();
  jack_status_t status;
  jack_client_t* c = jack_client_open("zanit-probe", JackNoStartServer, &status);
  if (!c) return false;
  jack_client_close(c);
  return true;
}

std::vector<std::string> ListOutputDevices(TOutputKind kind) {
  std::vector<std::string> names;
  if (kind == TOutputKind::Null) return names;
  QuietJackLibrary();
  try {
    RtAudio audio(ApiOf(kind));
    audio.showWarnings(false);
    for (const TDevice& d : StereoOutputDevices(audio)) names.push_back(d.Name);
  } catch (const std::exception& e) {
    Info("ListOutputDevices: %s", e.what());
  }
  return names;
}

std::vector<std::string> ListJackChannelPairs(int device) {
  QuietJackLibrary();
  std::vector<std::string> pairs;
  std::string deviceName;
  try {
    RtAudio audio(RtAudio::UNIX_JACK);
    audio.showWarnings(false);
    unsigned id = 0;
    if (!PickDevice(audio, device, id, deviceName)) return pairs;
  } catch (const std::exception& e) {
    Info("ListJackChannelPairs: %s", e.what());
    return pairs;
  }
  jack_status_t status;
  jack_client_t* c = jack_client_open("zanit-list", JackNoStartServer, &status);
  if (!c) return pairs;
  // The same query RtAudio connects by, so pair k is its channels 2k, 2k+1.
  const char** ports = jack_get_ports(c, deviceName.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
  if (ports) {
    for (int i = 0; ports[i] && ports[i + 1]; i += 2) pairs.push_back(std::string(ports[i]) + " / " + ports[i + 1]);
    jack_free(ports);
  }
  jack_client_close(c);
  return pairs;
}

std::unique_ptr<IAudioOutput> MakeNullOutput(uint32_t rate, uint32_t frames) {
  return std::make_unique<TNullOutput>(rate, frames);
}

std::unique_ptr<IAudioOutput> MakeJackOutput(const std::string& clientName, bool autoConnect, int device,
                                             int channelPair) {
  return std::make_unique<TJackOutput>(clientName, autoConnect, device, channelPair);
}

}  // namespace zanit
