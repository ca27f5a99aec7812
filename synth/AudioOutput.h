#pragma once
// Where the engine's blocks go: a JACK client (through RtAudio) or a null
// output that consumes blocks at real-time pace for machines without sound.
#include <cstdint>
#include <memory>
#include <string>

namespace zanit {

// Called by an output for every block it needs, from its own thread.
class IRenderSource {
 public:
  virtual ~IRenderSource() = default;
  // Fills `frames` frames of both channels (32-bit float, full scale 1).
  virtual void RenderFloat(float* left, float* right, uint32_t frames) = 0;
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

enum class TOutputKind { Null, Jack };

// Renders blocks of `frames` frames at `rate` frames per second into nothing.
std::unique_ptr<IAudioOutput> MakeNullOutput(uint32_t rate, uint32_t frames);
// A JACK client named `clientName` with two output ports at the server's
// rate and buffer size; `autoConnect` links them to the system playback.
std::unique_ptr<IAudioOutput> MakeJackOutput(const std::string& clientName, bool autoConnect);

}  // namespace zanit
