#pragma once
// The example envelope the split editor draws beside its envelope pages: a
// note that stays in sustain for a while, from the delay, attack, hold,
// decay, sustain and release amounts. Free of Qt so it can be tested.
#include <array>

namespace zanit {

struct TEnvelopeShape {
  double Total = 1;    // T: seconds from note-on to the end of the release
  double Sustain = 0;  // S: seconds held in sustain
  int AxisSeconds = 1; // M: the length of the time axis
  // Corners in pixels, left to right: note-on, end of delay, end of attack,
  // end of hold, end of decay (at the sustain line), end of sustain, end of
  // release; and where the full decay would reach silence.
  std::array<int, 7> X{}, Y{};
  int DecayEndX = 0;
  int SustainY = 0;
};

// Amounts in timecents (times) and as stored (sustain: cB for the volume
// envelope, 0.1 % for the modulation envelope; both count from 1000 as
// "fully decayed"). `w`, `h`: the box in pixels.
TEnvelopeShape EnvelopeShape(int delay, int attack, int hold, int decay, int sustain, int release, int w, int h);

}  // namespace zanit
