/*
 * Turns envelope amounts into seconds and then into pixel corners, scaled so that the whole note
 * fits the box.
 */
#include "EnvelopeShape.h"

#include <algorithm>
#include <cmath>

namespace zanit {

TEnvelopeShape EnvelopeShape(int delay, int attack, int hold, int decay, int sustain, int release, int w, int h) {
  // Timecents: 0 is 1 s, 1200 is 2 s and -1200 is 0.5 s.
  auto sec = [](int tc) { return std::pow(2.0, tc / 1200.0); };
  const double D = sec(delay), A = sec(attack), H = sec(hold), Y = sec(decay), R = sec(release);
  const double s = sustain <= 1000 ? sustain / 1000.0 : 1.0;
  TEnvelopeShape e;
  // Decay is the time of a full fall, so a sustain of 250 uses a quarter of it.
  e.Total = std::max(1.0, D + A + H + s * Y + R);
  e.Sustain = (s > 0 && s < 1) ? 0.2 * e.Total : 0;
  e.AxisSeconds = std::max(1, static_cast<int>(std::nearbyint(e.Total + e.Sustain + 0.5)));
  const double k = static_cast<double>(w) / e.AxisSeconds;
  auto px = [](double v) { return static_cast<int>(std::nearbyint(v)); };
  // The peak lies at y = 3: with h = 103, half decayed gives 50 + 3 = 53.
  e.SustainY = px(s * (h - 3)) + 3;
  const int xh = px((D + A + H) * k);
  const int xd = xh + px(Y * s * k);
  const int xe = xd + px(e.Sustain * k);
  e.X = {0, px(D * k), px((D + A) * k), xh, xd, xe, px(xe + R * k)};
  e.Y = {h, h, 3, 3, e.SustainY, e.SustainY, h};
  e.DecayEndX = px((D + A + H + Y) * k);
  return e;
}

}  // namespace zanit
