/*
 * Resamples 16-bit audio to a new length so that the pitch shift cancels the move of the root key.
 * ApplyPitchChange takes a factor from PitchFactor and a length limit from PitchCapacity;
 * ResampleFrames then steps through the input in fixed-point time and adds two Wing sums per
 * output frame. Wing reads a filter table and a table of its differences, both built on first use
 * and then kept. The shown sample goes before its partner, because the frames it yields limit the
 * partner's length.
 */
#include "PitchChange.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Sf2Edit.h"

namespace zanit {

namespace {

// The 15 bits are 8 for the 256 table steps plus 7 for interpolation, so a time fraction is
// already a filter position. Change kNp, kNa or kNpc only together.
constexpr int kNp = 15;                   // fraction bits of time
constexpr int64_t kPMask = (1 << kNp) - 1;
constexpr int kNa = 7;                    // bits of coefficient interpolation
constexpr int64_t kAMask = (1 << kNa) - 1;
constexpr int kNpc = 256;                 // table steps per input frame
constexpr int64_t kLpScl = 13128;

// Sums the power series, each term made from the one before, until a term is too small to matter
// in a double.
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 200 && term > 1e-15 * sum; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// sinc with a cut-off at 0.9 of the input's Nyquist frequency under a Kaiser
// window (beta 10) that closes at the sixth zero crossing.
std::array<int32_t, kImpSize> MakeFilter() {
  constexpr double kRolloff = 0.9, kBeta = 10;
  std::array<int32_t, kImpSize> imp{};
  const double i0b = BesselI0(kBeta);
  for (int h = 0; h < kImpSize; ++h) {
    const double x = M_PI * h * kRolloff / kNpc;
    const double s = h == 0 ? 1 : std::sin(x) / x;
    const double t = static_cast<double>(h) / kImpSize;
    const double win = BesselI0(kBeta * std::sqrt(1 - t * t)) / i0b;
    imp[static_cast<size_t>(h)] = static_cast<int32_t>(std::nearbyint(32767 * s * win));
  }
  return imp;
}

// One wing: taps from x[k] stepping by `dk` (-1 left, +1 right), filter
// position H in units of 1/128 table step, advancing by `dh` per tap.
int64_t Wing(const int16_t* x, int64_t n, int64_t k, int dk, int64_t H, int64_t dh) {
  const auto& imp = PitchFilter();
  const auto& impD = PitchFilterD();
  int64_t v = 0;
  // Frames beyond either end of the sample add nothing, as if silence lay there.
  for (; k >= 0 && k < n; k += dk, H += dh) {
    const int64_t h = H >> kNa;
    if (h >= kImpSize) break;
    const int64_t a = H & kAMask;
    int64_t c = imp[static_cast<size_t>(h)];
    // H = 200 gives h = 1 and a = 72, so the coefficient lies 72/128 of the way from imp[1] to
    // imp[2].
    if (a > 0) c += (impD[static_cast<size_t>(h)] * a) / (1 << kNa);
    v += (c * x[k]) / (1 << 14);
  }
  return v;
}

}  // namespace

const std::array<int32_t, kImpSize>& PitchFilter() {
  static const std::array<int32_t, kImpSize> imp = MakeFilter();
  return imp;
}

const std::array<int32_t, kImpSize>& PitchFilterD() {
  static const std::array<int32_t, kImpSize> d = [] {
    std::array<int32_t, kImpSize> r{};
    const auto& imp = PitchFilter();
    // The last difference stays 0, as no entry follows it.
    for (int h = 0; h + 1 < kImpSize; ++h) r[static_cast<size_t>(h)] = imp[static_cast<size_t>(h + 1)] - imp[static_cast<size_t>(h)];
    return r;
  }();
  return d;
}

// Moving the root from 60 to 72 with correction 0 gives 0.5, half as many frames.
float PitchFactor(int newRoot, int oldRoot, int correction) {
  const int a = newRoot - oldRoot;
  return std::pow(2.0f, static_cast<float>(-a) / 12.0f) * std::pow(1.000577789f, static_cast<float>(-correction));
}

size_t PitchCapacity(uint32_t L, float p) {
  return static_cast<size_t>(std::nearbyint(static_cast<float>(L) * p)) + 5;
}

std::vector<int16_t> ResampleFrames(const int16_t* x, size_t nFrames, float p, size_t capacity) {
  std::vector<int16_t> y;
  if (!x || nFrames < 2 || !(p > 0)) return y;
  y.reserve(capacity);
  const int64_t n = static_cast<int64_t>(nFrames);
  const uint64_t dt = static_cast<uint64_t>(std::nearbyint(32768.0f / p));
  const bool interp = p > 1;
  // At p = 0.5, d is 16384, so each wing spans 12 input frames instead of 6; halving the scale
  // offsets the extra taps.
  const int64_t scale = interp ? kLpScl : static_cast<int64_t>(std::nearbyint(static_cast<float>(kLpScl) * p));
  const int64_t d = static_cast<int64_t>(std::nearbyint(32768.0f * p));
  uint64_t t = 0;
  for (size_t i = 0; i < capacity; ++i, t += dt) {
    const int64_t k = static_cast<int64_t>(t >> kNp);
    if (k >= n - 1) break;
    const int64_t phi = static_cast<int64_t>(t & kPMask);
    const int64_t phiR = static_cast<int64_t>((0 - t) & kPMask);
    int64_t v;
    if (interp) {
      v = Wing(x, n, k, -1, phi, int64_t{kNpc} << kNa);
      // On an exact frame phiR is 0 although the right neighbour is a whole frame away; without
      // this case it would get the centre weight too.
      v += Wing(x, n, k + 1, +1, phiR == 0 ? int64_t{kNpc} << kNa : phiR, int64_t{kNpc} << kNa);
    } else {
      v = Wing(x, n, k, -1, (phi * d) >> kNp, d);
      v += Wing(x, n, k + 1, +1, ((phiR * d) >> kNp) + (phiR == 0 ? d : 0), d);
    }
    const int64_t yv = (v * scale) / 4;
    const int64_t out = (yv + 4096) / 8192;
    // The filter can overshoot full scale, and a bare cast would wrap a loud peak to the opposite
    // sign.
    y.push_back(static_cast<int16_t>(std::clamp<int64_t>(out, -32768, 32767)));
  }
  return y;
}

TPitchResult ApplyPitchChange(TSampleWork& w, int newRoot, int correction, bool withLink,
                              const TUndoRecorder& recordUndo) {
  RSampleData* sd = w.SampleData;
  if (!w.Doc || !sd || IsRomType(sd->SampleType) || !w.Doc->GetRSampleDataWav(sd) || !sd->Wave)
    return TPitchResult::NoData;
  const float p = PitchFactor(newRoot, w.SampleDataX.OriginalKey, correction);
  if (p == 1.0f) return TPitchResult::NothingToDo;
  RSampleData* partner = withLink ? w.SampleDataLink : nullptr;
  if (partner && (!w.Doc->GetRSampleDataWav(partner) || !partner->Wave)) partner = nullptr;
  // The resampler needs two frames to go between; with fewer the sample
  // (and with it the partner) would come out empty.
  auto frames = [](const RSampleData& r) { return std::min<size_t>(r.Wave->size(), r.NumSamples); };
  if (frames(*sd) < 2 || (partner && frames(*partner) < 2)) return TPitchResult::NoData;
  // Asked after every other check and before the first write, so a refusal leaves the records'
  // audio and header as they were.
  if (recordUndo && !recordUndo(partner ? UndoEditSamples : UndoEditSample)) return TPitchResult::Refused;

  auto apply = [&](RSampleData& r, size_t capacity) {
    const TWaveArr src = r.Wave;  // the scratch copy: the buffer is immutable
    const size_t n = std::min<size_t>(src->size(), r.NumSamples);
    auto out = std::make_shared<TWaveData>(ResampleFrames(src->data(), n, p, capacity));
    // Read now, because `out` is moved away below.
    const size_t produced = out->size();
    r.NumSamples = static_cast<uint32_t>(produced);
    r.Startloop = static_cast<uint32_t>(std::nearbyint(static_cast<float>(r.Startloop) * p));
    r.Endloop = static_cast<uint32_t>(std::nearbyint(static_cast<float>(r.Endloop) * p));
    if (r.NumSamples == 0) r.Startloop = r.Endloop = 0;
    else {
      // Rounding can land past the end: with 1000 frames at p = 0.5, loop end 999 becomes 500, but
      // the last new frame is 499.
      r.Endloop = std::min(r.Endloop, r.NumSamples - 1);
      r.Startloop = std::min(r.Startloop, r.Endloop);
    }
    r.OriginalKey = static_cast<uint8_t>(std::clamp(newRoot, 0, 127));
    r.Correction = 0;
    r.Changed = r.wChanged = true;
    w.Doc->SetWave(&r, std::move(out), nullptr);
    return produced;
  };
  // The limit uses the edited length, so a pending trim also shortens the result.
  const size_t produced = apply(*sd, PitchCapacity(w.SampleDataX.NumSamples, p));
  if (partner) apply(*partner, produced);
  SampleDataChanged(w.Doc, sd);
  // The editor shows the sample again from the new record.
  LoadSampleWork(*w.Doc, sd, w);
  return TPitchResult::Done;
}

}  // namespace zanit
