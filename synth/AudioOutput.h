#pragma once
// Where the engine's blocks go: a JACK client, an ALSA or PulseAudio device
// (16-bit blocks, through RtAudio), or a null output that consumes blocks at
// real-time pace for machines without sound.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zanit {

struct TShortStereoSample;

// Called by an output for every block it needs, from its own thread.
class IRenderSource {
 public:
  virtual ~IRenderSource() = default;
  // Fills `frames` frames of both channels (32-bit float, full scale 1).
  virtual void RenderFloat(float* left, float* right, uint32_t frames) = 0;
  // Fills `frames` interleaved 16-bit stereo frames.
  virtual void RenderShort(TShortStereoSample* out, uint32_t frames) = 0;
};

class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  // Opens the device; afterwards SampleRate and BufferFrames are known.
  // On failure returns false with a message for the user in `error`.
  virtual bool Open(std::string& error) = 0;
  virtual uint32_t SampleRate() const = 0;
  virtual uint32_t BufferFrames() const = 0;
  // Starts calling `src`; false with `error` when the device refuses.
  virtual bool Start(IRenderSource& src, std::string& error) = 0;
  // Returns only after the last call into the source has finished; the
  // device is closed. Safe to call more than once.
  virtual void Stop() = 0;
};

// Null and Jack come first: stored settings and callers rely on their order.
enum class TOutputKind { Null, Jack, Alsa, Pulse };

// Renders blocks of `frames` frames at `rate` frames per second into nothing.
std::unique_ptr<IAudioOutput> MakeNullOutput(uint32_t rate, uint32_t frames);
// A JACK client named `clientName` with two output ports at the server's
// rate and buffer size; `autoConnect` links them to the playback ports of
// device `device` (index in ListOutputDevices(Jack), -1: the default one),
// starting at its channel pair `channelPair` (ListJackChannelPairs).
std::unique_ptr<IAudioOutput> MakeJackOutput(const std::string& clientName, bool autoConnect, int device = -1,
                                             int channelPair = 0);

// The block output of ALSA or PulseAudio: 16-bit stereo blocks of
// `blockFrames` frames with `numBlocks` blocks queued in the device (the
// latency), at `rate`.
struct TBlockOutputConfig {
  TOutputKind Kind = TOutputKind::Alsa;
  int Device = -1;  // index in ListOutputDevices(Kind); -1 or unknown: the default device
  uint32_t BlockFrames = 1536;
  uint32_t NumBlocks = 4;
  uint32_t Rate = 44100;
  std::string StreamName = "Zanit";
};
std::unique_ptr<IAudioOutput> MakeBlockOutput(const TBlockOutputConfig& config);

// Names of the devices of an output kind that can play stereo, in the order
// their indices refer to. Empty without devices or server (never throws).
std::vector<std::string> ListOutputDevices(TOutputKind kind);
// Sends libjack's own error and information lines ("server not running"
// while ports or devices are probed) to the trace instead of stderr; the
// program says itself what is missing when it matters. Idempotent.
void QuietJackLibrary();
// True when a JACK server answers (none is started for the question).
bool JackServerRunning();
// The playback channels of JACK device `device` (-1: the default one) in
// pairs, each "left / right" by port name, e.g.
// "system:playback_1 / system:playback_2". Empty without a server.
std::vector<std::string> ListJackChannelPairs(int device = -1);

}  // namespace zanit
