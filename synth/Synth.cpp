#include "Synth.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Modulators.h"
#include "SynthConvert.h"
#include "Trace.h"

namespace zanit {

void WNoteWaveRec::Reset() {
  TModulatorList def = std::move(DefModulatorList);
  TModulatorList cc = std::move(CCModulatorList);
  *this = WNoteWaveRec{};
  def.clear();
  cc.clear();
  DefModulatorList = std::move(def);
  CCModulatorList = std::move(cc);
}

TSynth::TSynth(const TSynthConfig& config)
    : tables_(config.SampleRate), blockLength_(std::max<uint32_t>(1, config.BlockLength)) {
  noteShutOff = static_cast<uint32_t>(RoundE(Ext(tables_.SampleRate) * 0.015L));
  Reverb.sampleframes = static_cast<int32_t>(blockLength_);
  const uint32_t nv = std::max<uint32_t>(1, config.MaxVoices), nn = std::max<uint32_t>(1, config.MaxNotes);
  voicePool_.resize(nv);
  freeVoices_.reserve(nv);
  for (uint32_t i = nv; i-- > 0;) {
    voicePool_[i].DefModulatorList.reserve(8);
    voicePool_[i].CCModulatorList.reserve(4);
    freeVoices_.push_back(&voicePool_[i]);
  }
  notePool_.resize(nn);
  freeNotes_.reserve(nn);
  for (uint32_t i = nn; i-- > 0;) {
    notePool_[i].WTRz.reserve(8);
    freeNotes_.push_back(&notePool_[i]);
  }
  events_.reserve(nn);
  jobs_.reserve(nv);
  jobVoices_.reserve(nv);
  jobKeys_.reserve(nv);
  jobAlive_.reserve(nv);
  scratch_.emplace_back(blockLength_);
  groupMix_.resize((nv + kMixGroup - 1) / kMixGroup * 2 * size_t(blockLength_));
  groupReady_ = std::make_unique<std::atomic<bool>[]>((nv + kMixGroup - 1) / kMixGroup);
  MixL.assign(blockLength_, 0.0f);
  MixR.assign(blockLength_, 0.0f);
  ResetControllers(-1);
  // Built on first use: here, not in the first block that renders.
  SincTables();
}

TSynth::~TSynth() = default;

WNoteWaveRec* TSynth::NewVoice() {
  if (freeVoices_.empty()) return nullptr;
  WNoteWaveRec* v = freeVoices_.back();
  freeVoices_.pop_back();
  v->Reset();
  return v;
}

// Keeps the voice's sample references: dropping the last one would free
// memory, which the render path must not do. Reuse or CollectReleased
// drops them.
void TSynth::FreeVoice(WNoteWaveRec* v) { freeVoices_.push_back(v); }

EventRec* TSynth::NewNote() {
  if (freeNotes_.empty()) return nullptr;
  EventRec* n = freeNotes_.back();
  freeNotes_.pop_back();
  n->WTRz.clear();
  n->WKeyState = TKeyStates::KEY_UP;
  n->WExclusiveClass = n->Chnl = n->Vel = n->Note = 0;
  return n;
}

void TSynth::FreeNote(EventRec* n) {
  for (WNoteWaveRec* v : n->WTRz)
    if (v) FreeVoice(v);
  n->WTRz.clear();
  freeNotes_.push_back(n);
}

void TSynth::RetireVoice(WNoteWaveRec* v) {
  // The queues hold every voice and note of the pools, so they never fill.
  if (!retiredVoices_ || !retiredVoices_->Push(v)) FreeVoice(v);
}

void TSynth::RetireNote(EventRec* n) {
  for (WNoteWaveRec* v : n->WTRz)
    if (v) RetireVoice(v);
  n->WTRz.clear();
  if (!retiredNotes_ || !retiredNotes_->Push(n)) freeNotes_.push_back(n);
}

void TSynth::DeferReleases() {
  if (retiredVoices_) return;
  retiredVoices_ = std::make_unique<TSpscQueue<WNoteWaveRec*>>(voicePool_.size());
  retiredNotes_ = std::make_unique<TSpscQueue<EventRec*>>(notePool_.size());
}

void TSynth::CollectReleased(std::vector<EventRec*>* ended) {
  if (retiredVoices_) {
    WNoteWaveRec* v = nullptr;
    while (retiredVoices_->Pop(v)) freeVoices_.push_back(v);
    EventRec* n = nullptr;
    while (retiredNotes_->Pop(n)) {
      freeNotes_.push_back(n);
      if (ended) ended->push_back(n);
    }
  }
  for (WNoteWaveRec* v : freeVoices_) {
    v->Wave.L.reset();
    v->Wave.R.reset();
  }
}

int TSynth::NumVoices() const {
  int n = 0;
  for (const EventRec* e : events_) n += static_cast<int>(e->WTRz.size());
  return n;
}

int TSynth::NoteOn(int chnl, int key, int vel, const TPlaySource& src, TCreateWaveReport* report) {
  int n = 0;
  if (EventRec* note = PrepareNote(chnl, key, vel, src, n, report)) StartNote(note);
  return n;
}

EventRec* TSynth::PrepareNote(int chnl, int key, int vel, const TPlaySource& src, int& voices,
                              TCreateWaveReport* report) {
  voices = 0;
  if (StopFlag) return nullptr;
  if (vel <= 0) {
    NoteOff(chnl, key);
    return nullptr;
  }
  EventRec* note = NewNote();
  if (!note) {
    Info_2("MidiInProc: no free note");
    return nullptr;
  }
  note->Note = static_cast<uint8_t>(std::clamp(key, 0, 127));
  note->Vel = static_cast<uint8_t>(std::clamp(vel, 0, 127));
  note->Chnl = static_cast<uint8_t>(chnl & 15);
  const int n = CreateWave(tables_, *this, *note, src, report);
  if (n == 0 || note->WTRz.empty()) {
    Info_2("MidiInProc: CreateWave resulted in zero data");
    FreeNote(note);
    return nullptr;
  }
  voices = n;
  return note;
}

void TSynth::StartNote(EventRec* note) {
  if (note->WExclusiveClass > 0)
    for (EventRec* e : events_)
      if (e->WExclusiveClass == note->WExclusiveClass) CutNote(e, true);
  AddCCModulators(*note);
  events_.push_back(note);
}

void TSynth::NoteOff(int chnl, int key) {
  for (EventRec* e : events_)
    if (e->Note == key && e->Chnl == chnl) ReleaseNote(e, true);
}

// The release continues the decay curve from the voice's current level.
void PrepareRelease(const TSynthTables& T, WNoteWaveRec& v) {
  TEnvelope& e = v.WVolEnv;
  if (v.WCount == 0) e.Envelope = 1;
  if ((v.WLoopType & 3) == 3) v.WDoLoop = false;
  v.WModEnvIx = 0;
  v.WVolEnvIx = 0;
  e.CountStep = e.ReleaseStep;
  while (T.DecayTable[v.WVolEnvIx] > e.Envelope && v.WVolEnvIx < kDecayLen - 1) ++v.WVolEnvIx;
}

void TSynth::ReleaseNote(EventRec* note, bool honourHold) {
  if (!note || note->WKeyState == TKeyStates::KEY_UP || note->WTRz.empty()) return;
  const bool held = honourHold && note->WKeyState == TKeyStates::KEY_DOWN && CHoldPedal[note->Chnl & 15];
  if (note->WKeyState != TKeyStates::KEY_CUT) note->WKeyState = held ? TKeyStates::KEY_HOLD : TKeyStates::KEY_UP;
  // A held note keeps playing its attack and decay; preparing the release
  // now would point the envelope at the decay table while it still reads
  // the attack table. It is prepared when the pedal lets it go.
  if (held) return;
  for (WNoteWaveRec* v : note->WTRz)
    if (v) PrepareRelease(tables_, *v);
}

void TSynth::CutNote(EventRec* note, bool) {
  if (!note || note->WTRz.empty()) return;
  note->WKeyState = TKeyStates::KEY_CUT;
  for (WNoteWaveRec* v : note->WTRz) {
    if (!v) continue;
    TEnvelope& e = v->WVolEnv;
    if (NoteCutShort && noteShutOff < e.Release) {
      const Ext d = Ext(noteShutOff) / 1500;
      e.ReleaseStep = static_cast<int32_t>(d < 1 ? -RoundE(1 / d) : RoundE(d));
      e.Release = noteShutOff;
    }
    PrepareRelease(tables_, *v);
  }
  ReleaseNote(note, false);
}

void TSynth::AllLiveKeysOff(bool forced) {
  for (EventRec* e : events_) {
    if (forced)
      CutNote(e, true);
    else
      ReleaseNote(e, false);
  }
}

void TSynth::ResetControllers(int chnl) {
  for (int c = 0; c < 16; ++c) {
    if (chnl >= 0 && c != chnl) continue;
    CHoldPedal[c] = false;
    CCHistory[c].fill(-1);
    PitchWheel[c] = -1;
  }
}

bool TSynth::IsNotePlaying(int note) const {
  if (note < 0) return !events_.empty();
  for (const EventRec* e : events_)
    if (e->Note == note && e->WKeyState == TKeyStates::KEY_DOWN) return true;
  return false;
}

bool TSynth::ApplyCCToModulators(int chnl, int cc, int value) {
  bool matched = false;
  const Ext x = Ext(std::clamp(value, 0, 127)) / 128;
  for (EventRec* e : events_)
    for (WNoteWaveRec* v : e->WTRz) {
      if (!v) continue;
      for (TCCModulator& m : v->CCModulatorList) {
        if (m.Chnl != chnl || m.Source1 != cc) continue;
        m.Value = GetModulatorValue(m.Curve1, m.Amount, x);
        m.Changed = true;
        matched = true;
      }
    }
  return matched;
}

void TSynth::AddCCModulators(EventRec& note) {
  const auto& hist = CCHistory[note.Chnl & 15];
  for (WNoteWaveRec* v : note.WTRz) {
    if (!v) continue;
    for (TCCModulator& m : v->CCModulatorList) {
      if (m.GenOp == gPan) continue;  // pan waits for its first message
      const int h = m.Source1 < 128 ? hist[m.Source1] : -1;
      if (h >= 0) {
        m.Value = GetModulatorValue(m.Curve1, m.Amount, Ext(h) / 128);
        m.Changed = true;
      } else {
        m.Changed = false;
      }
    }
    // A note that starts while the wheel is moved starts bent.
    const int pw = PitchWheel[note.Chnl & 15];
    if (pw >= 0)
      for (TCCModulator& m : v->DefModulatorList)
        if (m.Source1 == 14) {
          m.Value = GetModulatorValue(m.Curve1, m.Amount, Ext(pw) / 16384);
          m.Changed = true;
        }
  }
}

void TSynth::CloseHeldNotes(int chnl) {
  for (EventRec* e : events_)
    if (!e->WTRz.empty() && e->Chnl == chnl && e->WKeyState == TKeyStates::KEY_HOLD) ReleaseNote(e, false);
}

bool TSynth::ApplyController(int chnl, int cc, int value) {
  chnl &= 15;
  cc &= 127;
  value = std::clamp(value, 0, 127);
  if (!IsReservedController(cc)) {
    CCHistory[chnl][cc] = static_cast<int16_t>(value);
    // A controller that drives a sounding voice's modulator does nothing
    // else, except the hold pedal: a pedal lifted while such a voice
    // sounds must still let the held notes go, or they would hang.
    if (ApplyCCToModulators(chnl, cc, value) && cc != 64) return true;
  }
  if (cc == 64) {
    CHoldPedal[chnl] = value >= 64;
    if (value < 64) CloseHeldNotes(chnl);
  } else if (cc == 120 || cc == 123) {
    AllLiveKeysOff(true);
  }
  return true;
}

void TSynth::PitchBend(int chnl, int value) {
  chnl &= 15;
  value = std::clamp(value, 0, 16383);
  PitchWheel[chnl] = static_cast<int16_t>(value);
  const Ext x = Ext(value) / 16384;
  for (EventRec* e : events_) {
    if (e->Chnl != chnl) continue;
    for (WNoteWaveRec* v : e->WTRz) {
      if (!v) continue;
      for (TCCModulator& m : v->DefModulatorList)
        if (m.Source1 == 14) {
          m.Value = GetModulatorValue(m.Curve1, m.Amount, x);
          m.Changed = true;
        }
    }
  }
}

void TSynth::Clear() {
  for (EventRec* e : events_) RetireNote(e);
  events_.clear();
  Reverb.Mute();
}

void TSynth::SetRenderThreads(unsigned threads) {
  if (threads <= 1) {
    workers_.reset();
    groupShares_.reset();
  } else if (!workers_ || workers_->Threads() != threads) {
    workers_ = std::make_unique<TRenderWorkers>(threads);
    groupShares_ = std::make_unique<TWorkShares>(threads);
  }
  while (scratch_.size() < std::max(1u, threads)) scratch_.emplace_back(blockLength_);
}

unsigned TSynth::RenderThreads() const { return workers_ ? workers_->Threads() : 1; }

// The voices are mixed in groups of kMixGroup, in their order: the first
// group adds its voices straight into the mix, every other one into a
// zeroed buffer (its own when several threads render), and the buffers are
// summed in an order fixed by the number of groups (see RenderVoices). The
// sums depend only on the voices, not on which thread rendered which
// group, and a block of up to kMixGroup voices adds them one by one as a
// single list would.
void TSynth::RenderGroup(const TBlockContext& ctx, size_t group, unsigned worker, float* buffer) {
  // A group fills the lanes the renderer filters side by side.
  static_assert(kMixGroup == TVoiceScratch::kLanes);
  const size_t from = group * kMixGroup, to = std::min(jobs_.size(), from + kMixGroup);
  TBlockContext c = ctx;
  if (group > 0) {
    std::fill(buffer, buffer + 2 * size_t(ctx.Frames), 0.0f);
    c.MixL = buffer;
    c.MixR = buffer + ctx.Frames;
  }
  // The flags go to the shared list in one go: groups on other threads
  // write beside them.
  uint8_t alive[kMixGroup];
  RenderVoiceGroup(c, jobVoices_.data() + from, jobKeys_.data() + from, alive, to - from, scratch_[worker]);
  std::copy(alive, alive + (to - from), jobAlive_.data() + from);
}

namespace {

// to[i] += from[i], four at a time.
void AddInto(float* to, const float* from, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(to + i, _mm_add_ps(_mm_loadu_ps(to + i), _mm_loadu_ps(from + i)));
#endif
  for (; i < n; ++i) to[i] += from[i];
}

// The mix of frames from..to-1 as 16-bit output, the mix cleared for the
// next block. Rounded half to even, then clamped: clamping first gives the
// same (the bounds are whole), and inside them adding and taking away
// 1.5 * 2^23 rounds as nearbyint does, without a call per point.
void ToOutput(float* mixL, float* mixR, TShortStereoSample* out, size_t from, size_t to) {
  constexpr float kRound = 12582912.0f;
  for (size_t i = from; i < to; ++i) {
    const float l = (std::clamp(mixL[i], -32768.0f, 32767.0f) + kRound) - kRound;
    const float r = (std::clamp(mixR[i], -32768.0f, 32767.0f) + kRound) - kRound;
    mixL[i] = 0;
    mixR[i] = 0;
    out[i].Le = static_cast<int16_t>(l);
    out[i].Ri = static_cast<int16_t>(r);
  }
}

inline void Relax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

}  // namespace

bool TSynth::RenderVoices(const TBlockContext& ctx, TShortStereoSample* out) {
  jobs_.clear();
  jobVoices_.clear();
  jobKeys_.clear();
  for (EventRec* note : events_)
    for (WNoteWaveRec*& v : note->WTRz)
      if (v) {
        jobs_.push_back(&v);
        jobVoices_.push_back(v);
        jobKeys_.push_back(note->WKeyState);
      }
  const size_t n = jobs_.size(), frames = ctx.Frames;
  if (n == 0) return false;
  jobAlive_.assign(n, 0);
  const size_t groups = (n + kMixGroup - 1) / kMixGroup;
  // Two sums, whatever the number of threads: groups 0..half-1 in the mix,
  // groups half.. in group half's buffer, each in group order; the second
  // sum is added to the mix last. With two threads each renders one half
  // and adds its own groups while they are still in its cache.
  const size_t half = groups / 2;
  bool converted = false;
  if (groups == 1) {
    RenderGroup(ctx, 0, 0, nullptr);
  } else if (workers_) {
    struct alignas(64) TPart {
      std::atomic<bool> Busy{false};
      std::atomic<size_t> Next{0};
      size_t End = 0;
      float* SumL = nullptr;
      float* SumR = nullptr;
    };
    TPart parts[2];
    parts[0].Next.store(0, std::memory_order_relaxed);
    parts[0].End = half;
    parts[0].SumL = ctx.MixL;
    parts[0].SumR = ctx.MixR;
    float* const second = GroupBuffer(half);
    parts[1].Next.store(half, std::memory_order_relaxed);
    parts[1].End = groups;
    parts[1].SumL = second;
    parts[1].SumR = second + frames;
    for (size_t g = 0; g < groups; ++g) groupReady_[g].store(false, std::memory_order_relaxed);
    std::atomic<size_t> added{0};
    // Adds the part's ready groups that follow the ones already added. A
    // thread that finds the part busy leaves its group to the one adding,
    // which looks again after letting go (both sides in one total order).
    auto addReady = [&](TPart& part, size_t first) {
      for (;;) {
        if (part.Busy.exchange(true)) return;
        size_t k = part.Next.load(std::memory_order_relaxed), done = 0;
        for (; k < part.End && groupReady_[k].load(); ++k, ++done)
          if (k != first) {
            const float* b = GroupBuffer(k);
            AddInto(part.SumL, b, frames);
            AddInto(part.SumR, b + frames, frames);
          }
        part.Next.store(k, std::memory_order_relaxed);
        part.Busy.store(false);
        if (done) added.fetch_add(done, std::memory_order_acq_rel);
        if (k >= part.End || !groupReady_[k].load()) return;
      }
    };
    groupShares_->Reset(groups);
    const size_t threads = workers_->Threads();
    auto work = [&](unsigned w) {
      for (size_t g; groupShares_->Next(w, g);) {
        RenderGroup(ctx, g, w, g > 0 ? GroupBuffer(g) : nullptr);
        groupReady_[g].store(true);
        if (g < half)
          addReady(parts[0], 0);
        else
          addReady(parts[1], half);
      }
      // More threads than cores: the last groups may wait for a core.
      for (int i = 0; added.load(std::memory_order_acquire) < groups; ++i)
        if (i < 4000)
          Relax();
        else
          std::this_thread::yield();
      // Shares of whole multiples of four frames.
      const size_t from = std::min(frames, (frames * w / threads + 3) & ~size_t(3));
      const size_t to = std::min(frames, (frames * (w + 1) / threads + 3) & ~size_t(3));
      AddInto(ctx.MixL + from, second + from, to - from);
      AddInto(ctx.MixR + from, second + frames + from, to - from);
      if (out) ToOutput(ctx.MixL, ctx.MixR, out, from, to);
    };
    workers_->Run(work);
    converted = out != nullptr;
  } else {
    // One thread, the same sums: each group's buffer is added as soon as
    // the group is rendered, so two buffers serve them all and stay in the
    // cache.
    float* const second = GroupBuffer(1);
    for (size_t g = 0; g < groups; ++g) {
      if (g == 0 || g == half) {
        RenderGroup(ctx, g, 0, second);
        continue;
      }
      float* const buffer = GroupBuffer(2);
      RenderGroup(ctx, g, 0, buffer);
      AddInto(g < half ? ctx.MixL : second, buffer, frames);
      AddInto(g < half ? ctx.MixR : second + frames, buffer + frames, frames);
    }
    AddInto(ctx.MixL, second, frames);
    AddInto(ctx.MixR, second + frames, frames);
  }
  for (size_t j = 0; j < n; ++j)
    if (!jobAlive_[j]) {
      RetireVoice(*jobs_[j]);
      *jobs_[j] = nullptr;
    }
  return converted;
}

void TSynth::Render(TShortStereoSample* out, uint32_t frames) {
  while (frames > 0) {
    const uint32_t n = std::min(frames, blockLength_);
    RenderBlock(out, n);
    out += n;
    frames -= n;
  }
}

void TSynth::RenderBlock(TShortStereoSample* out, uint32_t frames) {
  TBlockContext ctx;
  ctx.T = &tables_;
  ctx.S = &SincTables();
  ctx.MixL = MixL.data();
  ctx.MixR = MixR.data();
  ctx.Frames = frames;
  ctx.Interp = Interpolation;

  const bool converted = RenderVoices(ctx, ReverbOn ? nullptr : out);
  for (EventRec*& note : events_) {
    auto& list = note->WTRz;
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    if (list.empty()) {
      RetireNote(note);
      note = nullptr;
    }
  }
  events_.erase(std::remove(events_.begin(), events_.end(), nullptr), events_.end());

  if (converted) return;
  if (ReverbOn) Reverb.Process(MixL.data(), MixR.data(), static_cast<int32_t>(frames));
  ToOutput(MixL.data(), MixR.data(), out, 0, frames);
}

}  // namespace zanit
