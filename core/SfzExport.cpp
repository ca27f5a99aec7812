// SFZ export: every preset layer becomes a <group>, every split of its
// instrument a <region> whose values are the instrument's and the preset's
// generators added, as a synthesizer adds them; values that all regions of
// a group (all groups) share move up into the <group> (<global>).
#include "SfzExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>

#include "SafeFile.h"
#include "Sf2Generators.h"
#include "TextCodec.h"

namespace zanit {

namespace {

namespace fs = std::filesystem;

using TOpcodes = std::vector<std::pair<std::string, std::string>>;

std::string Num(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

double Seconds(int timecents) { return std::pow(2.0, timecents / 1200.0); }
double Hertz(int cents) { return 8.176 * std::pow(2.0, cents / 1200.0); }

// File names: the text as UTF-8, without the characters file systems or
// SFZ players stumble over.
std::string SafeName(const std::string& cp1252) {
  std::string s = Cp1252ToUtf8(cp1252);
  for (auto& c : s)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
        c == '=' || static_cast<unsigned char>(c) < 32)
      c = '_';
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s.empty() ? "unnamed" : s;
}

void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A mono WAV file with the sample's root key, tuning and loop in a "smpl"
// chunk (loop end is its last point, as the chunk counts): 16-bit, or 24-bit
// when the sample has the low bytes of 24-bit data (`x`).
std::vector<uint8_t> WavBytes(const RSampleData& sd, const TWaveData& w, const TWaveXData* x) {
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(w.size(), sd.NumSamples));
  const bool loop = sd.Endloop > sd.Startloop && sd.Endloop <= n;
  const uint32_t smplSize = 36 + (loop ? 24 : 0);
  const bool wide = x && x->size() >= n;
  const uint32_t point = wide ? 3 : 2;
  const uint32_t dataSize = point * n + (point * n & 1);  // odd sizes take a pad byte
  std::vector<uint8_t> b;
  b.reserve(44 + static_cast<size_t>(dataSize) + 8 + smplSize);
  PutId(b, "RIFF");
  PutU32(b, 4 + (8 + 16) + (8 + dataSize) + (8 + smplSize));
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  PutU32(b, 16);
  PutU16(b, 1);
  PutU16(b, 1);
  PutU32(b, sd.SampleRate);
  PutU32(b, point * sd.SampleRate);
  PutU16(b, static_cast<uint16_t>(point));
  PutU16(b, static_cast<uint16_t>(8 * point));
  PutId(b, "data");
  PutU32(b, point * n);
  for (uint32_t i = 0; i < n; ++i) {
    if (wide) b.push_back((*x)[i]);
    PutU16(b, static_cast<uint16_t>(w[i]));
  }
  if (point * n & 1) b.push_back(0);
  PutId(b, "smpl");
  PutU32(b, smplSize);
  PutU32(b, 0);  // manufacturer
  PutU32(b, 0);  // product
  PutU32(b, sd.SampleRate ? static_cast<uint32_t>(1000000000.0 / sd.SampleRate + 0.5) : 0);
  // The chunk gives the pitch the sample was recorded at: the unity key and
  // a fraction of a semitone up from it. The correction is what playback
  // adds to reach the root key, so the recording lies that much off the
  // other way: a sharp sample (negative correction) is the root key and a
  // fraction up, a flat one a key lower and the rest of a semitone up.
  const int pitch = std::clamp(100 * sd.OriginalKey - sd.Correction, 0, 127 * 100);
  PutU32(b, static_cast<uint32_t>(pitch / 100));
  PutU32(b, static_cast<uint32_t>(pitch % 100 / 100.0 * 4294967296.0));
  PutU32(b, 0);  // SMPTE format
  PutU32(b, 0);  // SMPTE offset
  PutU32(b, loop ? 1 : 0);
  PutU32(b, 0);  // sampler data
  if (loop) {
    PutU32(b, 0);  // cue point id
    PutU32(b, 0);  // forward
    PutU32(b, sd.Startloop);
    PutU32(b, sd.Endloop - 1);
    PutU32(b, 0);
    PutU32(b, 0);  // endless
  }
  return b;
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  TSafeFile f;
  if (!f.Create(path) || !f.Write(bytes.data(), bytes.size()) || !f.Finish() || !f.CommitTo(path)) {
    error = "Cannot write " + path + ": " + f.Error();
    f.Discard();
    return false;
  }
  return true;
}

// The generator values of one region: the split's (else the instrument's
// global split's, else the default) plus the layer's (else the preset's
// global layer's) for the generators a preset may change.
struct TRegionGens {
  const TGenSlots* split;
  const TGenSlots* instGlobal;
  const TGenSlots* layer;
  const TGenSlots* presetGlobal;
  int Inst(int g) const {
    if ((*split)[g].Defined) return (*split)[g].sAmount();
    if ((*instGlobal)[g].Defined) return (*instGlobal)[g].sAmount();
    return GenTable[g].Default;
  }
  int Preset(int g) const {
    if ((*layer)[g].Defined) return (*layer)[g].sAmount();
    if ((*presetGlobal)[g].Defined) return (*presetGlobal)[g].sAmount();
    return 0;
  }
  int Sum(int g) const { return Inst(g) + Preset(g); }
  bool InstDefined(int g) const { return (*split)[g].Defined || (*instGlobal)[g].Defined; }
  bool Defined(int g) const {
    return (*split)[g].Defined || (*instGlobal)[g].Defined || (*layer)[g].Defined || (*presetGlobal)[g].Defined;
  }
  std::pair<int, int> Range(int g) const {
    auto of = [&](const TGenSlots* a, const TGenSlots* b) {
      const RGenValue& v = (*a)[g].Defined ? (*a)[g] : (*b)[g];
      return v.Defined ? std::pair<int, int>{v.Lo(), v.Hi()} : std::pair<int, int>{0, 127};
    };
    const auto i = of(split, instGlobal), p = of(layer, presetGlobal);
    return {std::max(i.first, p.first), std::min(i.second, p.second)};
  }
};

// Moves the opcodes with one value in every member up into `up`.
void Factor(std::vector<TOpcodes*>& members, TOpcodes& up) {
  if (members.empty()) return;
  for (const auto& opcode : TOpcodes(*members[0])) {
    // Named copies: a lambda cannot capture a structured binding everywhere.
    const auto& key = opcode.first;
    const auto& value = opcode.second;
    bool all = true;
    for (auto* m : members) {
      auto it = std::find_if(m->begin(), m->end(), [&](const auto& o) { return o.first == key; });
      if (it == m->end() || it->second != value) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    up.emplace_back(key, value);
    for (auto* m : members) m->erase(std::find_if(m->begin(), m->end(), [&](const auto& o) { return o.first == key; }));
  }
}

std::string Line(const TOpcodes& ops) {
  std::string s;
  for (const auto& [k, v] : ops) s += (s.empty() ? "" : " ") + k + "=" + v;
  return s;
}

class TExporter {
 public:
  TExporter(TSf2Riff& doc, const std::string& dir, TSfzExport& r) : doc_(doc), dir_(dir), r_(r) {}

  bool Preset(RPresetData& p) {
    const std::string who = "Preset " + std::to_string(p.Bank) + ":" + std::to_string(p.Preset) + " \"" +
                            Cp1252ToUtf8(p.PresetName) + "\"";
    struct TGroup {
      std::string Comment;
      TOpcodes Ops;
      std::vector<TOpcodes> Regions;
    };
    std::vector<TGroup> groups;
    const TGenSlots noGens{};
    const TGenSlots& pg = p.Layers.empty() ? noGens : p.Layers[0].Gens;
    if (!p.Layers.empty() && !p.Layers[0].Mods.empty())
      Note(who + ", global layer: " + std::to_string(p.Layers[0].Mods.size()) + " modulator(s)");
    for (size_t li = 1; li < p.Layers.size(); ++li) {
      const RPresetLayersData& L = p.Layers[li];
      if (!L.Instrument) continue;
      const RInstData& inst = *L.Instrument;
      const std::string where = who + ", layer " + std::to_string(li) + " (\"" + Cp1252ToUtf8(inst.IName) + "\")";
      if (!L.Mods.empty()) Note(where + ": " + std::to_string(L.Mods.size()) + " modulator(s)");
      TGroup g;
      g.Comment = "layer " + std::to_string(li) + ": instrument " + Cp1252ToUtf8(inst.IName);
      const TGenSlots& ig = inst.SplitIGENs.empty() ? noGens : inst.SplitIGENs[0].Gens;
      if (!inst.SplitIGENs.empty() && !inst.SplitIGENs[0].Mods.empty())
        Note(where + ", global split: " + std::to_string(inst.SplitIGENs[0].Mods.size()) + " modulator(s)");
      for (size_t si = 1; si < inst.SplitIGENs.size(); ++si) {
        const RInstGenList& S = inst.SplitIGENs[si];
        if (!S.Sample) continue;
        const std::string at = where + ", split " + std::to_string(si);
        if (!S.Mods.empty()) Note(at + ": " + std::to_string(S.Mods.size()) + " modulator(s)");
        TOpcodes ops;
        if (!Region({&S.Gens, &ig, &L.Gens, &pg}, *S.Sample, at, ops)) continue;
        g.Regions.push_back(std::move(ops));
      }
      if (!g.Regions.empty()) groups.push_back(std::move(g));
    }
    if (!r_.Error.empty()) return false;
    // Shared values move up: into each group, then into the global header.
    TOpcodes global;
    for (auto& g : groups) {
      std::vector<TOpcodes*> m;
      for (auto& reg : g.Regions) m.push_back(&reg);
      Factor(m, g.Ops);
    }
    std::vector<TOpcodes*> m;
    for (auto& g : groups) m.push_back(&g.Ops);
    if (groups.size() > 1) Factor(m, global);

    std::string text = "// " + who + " of " + Cp1252ToUtf8(fs::path(doc_.FileName).filename().string()) + "\n";
    text += "<global>" + (global.empty() ? std::string() : " " + Line(global)) + "\n";
    for (const auto& g : groups) {
      text += "\n// " + g.Comment + "\n<group>" + (g.Ops.empty() ? std::string() : " " + Line(g.Ops)) + "\n";
      for (const auto& reg : g.Regions) text += "<region> " + Line(reg) + "\n";
    }
    const std::string path = (fs::path(dir_) / SfzFileName(p)).string();
    if (!WriteWhole(path, std::vector<uint8_t>(text.begin(), text.end()), r_.Error)) return false;
    r_.SfzFiles.push_back(path);
    return true;
  }

 private:
  void Note(const std::string& s) { r_.Report.push_back(s + " not exported"); }

  bool Region(const TRegionGens& z, RSampleData& sd, const std::string& at, TOpcodes& o) {
    if (IsRomType(sd.SampleType)) {
      Note(at + ": ROM sample \"" + Cp1252ToUtf8(sd.SName) + "\"");
      return false;
    }
    const auto [klo, khi] = z.Range(gKeyRange);
    const auto [vlo, vhi] = z.Range(gVelRange);
    if (klo > khi || vlo > vhi) return false;  // the layer and the split never meet
    const std::string wav = SampleFile(sd);
    if (wav.empty()) return false;
    o.emplace_back("sample", "samples/" + wav);
    o.emplace_back("lokey", std::to_string(klo));
    o.emplace_back("hikey", std::to_string(khi));
    o.emplace_back("lovel", std::to_string(vlo));
    o.emplace_back("hivel", std::to_string(vhi));
    const int root = z.Inst(gOverridingRootKey);
    o.emplace_back("pitch_keycenter", std::to_string(root >= 0 && root <= 127 ? root : sd.OriginalKey));
    if (z.Inst(gScaleTuning) != 100 || z.Preset(gScaleTuning) != 0)
      o.emplace_back("pitch_keytrack", std::to_string(z.Sum(gScaleTuning)));
    if (const int t = z.Sum(gCoarseTune)) o.emplace_back("transpose", std::to_string(t));
    if (const int c = z.Sum(gFineTune) + sd.Correction) o.emplace_back("tune", std::to_string(c));
    if (const int a = z.Sum(gInitialAttenuation)) o.emplace_back("volume", Num(-a / 10.0));
    if (const int pan = std::clamp(z.Sum(gPan), -500, 500)) o.emplace_back("pan", Num(pan / 5.0));
    // Offsets within the sample.
    const int64_t start = z.Inst(gStartAddrsOffset) + 32768ll * z.Inst(gStartAddrsCoarseOffset);
    const int64_t end = z.Inst(gEndAddrsOffset) + 32768ll * z.Inst(gEndAddrsCoarseOffset);
    if (start > 0) o.emplace_back("offset", std::to_string(start));
    if (end < 0) o.emplace_back("end", std::to_string(static_cast<int64_t>(sd.NumSamples) - 1 + end));
    const int mode = z.Inst(gSampleModes) & 3;
    const bool loops = (mode == 1 || mode == 3) && sd.Endloop > sd.Startloop;
    o.emplace_back("loop_mode", !loops ? "no_loop" : mode == 3 ? "loop_sustain" : "loop_continuous");
    if (loops) {
      const int64_t ls = sd.Startloop + z.Inst(gStartloopAddrsOffset) + 32768ll * z.Inst(gStartloopAddrsCoarseOffset);
      const int64_t le = sd.Endloop + z.Inst(gEndloopAddrsOffset) + 32768ll * z.Inst(gEndloopAddrsCoarseOffset);
      o.emplace_back("loop_start", std::to_string(ls));
      o.emplace_back("loop_end", std::to_string(le - 1));  // SFZ names the loop's last point
    }
    // The volume envelope.
    const struct {
      int gen;
      const char* op;
    } times[] = {{gDelayVolEnv, "ampeg_delay"}, {gAttackVolEnv, "ampeg_attack"}, {gHoldVolEnv, "ampeg_hold"},
                 {gDecayVolEnv, "ampeg_decay"}, {gReleaseVolEnv, "ampeg_release"}};
    for (const auto& t : times)
      if (z.Defined(t.gen)) o.emplace_back(t.op, Num(Seconds(z.Sum(t.gen))));
    if (z.Defined(gSustainVolEnv))
      o.emplace_back("ampeg_sustain", Num(100.0 * std::pow(10.0, -std::clamp(z.Sum(gSustainVolEnv), 0, 1440) / 200.0)));
    // The filter, when it is below the point where it is off.
    const int fc = z.Sum(gInitialFilterFc);
    if (fc < 13500) {
      o.emplace_back("fil_type", "lpf_2p");
      o.emplace_back("cutoff", Num(Hertz(fc)));
      if (const int q = z.Sum(gInitialFilterQ)) o.emplace_back("resonance", Num(q / 10.0));
    }
    // The modulation envelope, as the filter's and the pitch's envelope.
    const int toFilter = z.Sum(gModEnvToFilterFc), toPitch = z.Sum(gModEnvToPitch);
    for (const auto& [depth, eg] : {std::pair{toFilter, "fileg"}, std::pair{toPitch, "pitcheg"}}) {
      if (depth == 0) continue;
      const std::string p = eg;
      o.emplace_back(p + "_depth", std::to_string(depth));
      const struct {
        int gen;
        const char* op;
      } env[] = {{gDelayModEnv, "_delay"}, {gAttackModEnv, "_attack"}, {gHoldModEnv, "_hold"},
                 {gDecayModEnv, "_decay"}, {gReleaseModEnv, "_release"}};
      for (const auto& e : env)
        if (z.Defined(e.gen)) o.emplace_back(p + e.op, Num(Seconds(z.Sum(e.gen))));
      if (z.Defined(gSustainModEnv))
        o.emplace_back(p + "_sustain", Num(100.0 - std::clamp(z.Sum(gSustainModEnv), 0, 1000) / 10.0));
    }
    if (toFilter != 0 && fc >= 13500) {
      // The envelope moves a filter that is otherwise open.
      o.emplace_back("fil_type", "lpf_2p");
      o.emplace_back("cutoff", Num(Hertz(fc)));
    }
    // The vibrato LFO to pitch; the modulation LFO to volume, filter and
    // (when the vibrato LFO leaves it free) pitch.
    const int vib = z.Sum(gVibLfoToPitch), modPitch = z.Sum(gModLfoToPitch);
    const bool modOnPitch = vib == 0 && modPitch != 0;
    if (vib != 0 || modOnPitch) {
      const int f = modOnPitch ? gFreqModLFO : gFreqVibLFO, d = modOnPitch ? gDelayModLFO : gDelayVibLFO;
      o.emplace_back("pitchlfo_depth", std::to_string(modOnPitch ? modPitch : vib));
      o.emplace_back("pitchlfo_freq", Num(Hertz(z.Sum(f))));
      if (z.Defined(d)) o.emplace_back("pitchlfo_delay", Num(Seconds(z.Sum(d))));
    }
    for (const auto& [depth, lfo, scale] : {std::tuple{z.Sum(gModLfoToVolume), "amplfo", 0.1},
                                            std::tuple{z.Sum(gModLfoToFilterFc), "fillfo", 1.0}}) {
      if (depth == 0) continue;
      const std::string p = lfo;
      o.emplace_back(p + "_depth", Num(depth * scale));
      o.emplace_back(p + "_freq", Num(Hertz(z.Sum(gFreqModLFO))));
      if (z.Defined(gDelayModLFO)) o.emplace_back(p + "_delay", Num(Seconds(z.Sum(gDelayModLFO))));
    }
    if (const int c = z.Inst(gExclusiveClass)) {
      o.emplace_back("group", std::to_string(c));
      o.emplace_back("off_by", std::to_string(c));
    }
    if (const int v = z.Sum(gReverbEffectsSend)) o.emplace_back("effect1", Num(std::clamp(v, 0, 1000) / 10.0));
    if (const int v = z.Sum(gChorusEffectsSend)) o.emplace_back("effect2", Num(std::clamp(v, 0, 1000) / 10.0));
    // What SFZ has no word for.
    const struct {
      int gen;
      const char* what;
    } lost[] = {{gKeynumToVolEnvHold, "key number to volume envelope hold"},
                {gKeynumToVolEnvDecay, "key number to volume envelope decay"},
                {gKeynumToModEnvHold, "key number to modulation envelope hold"},
                {gKeynumToModEnvDecay, "key number to modulation envelope decay"},
                {gKeynum, "fixed key number"},
                {gVelocity, "fixed velocity"}};
    for (const auto& l : lost) {
      // A fixed key or velocity counts when it is set to one (0 to 127).
      const bool fixed = l.gen == gKeynum || l.gen == gVelocity;
      const int v = fixed ? z.Inst(l.gen) : z.Sum(l.gen);
      if (fixed ? z.InstDefined(l.gen) && v >= 0 && v <= 127 : v != 0)
        Note(at + ": " + l.what + " (" + std::to_string(v) + ")");
    }
    if (vib != 0 && modPitch != 0) Note(at + ": modulation LFO to pitch (" + std::to_string(modPitch) + ")");
    if (z.Inst(gStartAddrsOffset) + 32768ll * z.Inst(gStartAddrsCoarseOffset) < 0 || end > 0)
      Note(at + ": sample offsets outside the sample");
    return true;
  }

  // The sample's WAV file name in samples/, written on first use.
  std::string SampleFile(RSampleData& sd) {
    if (auto it = written_.find(&sd); it != written_.end()) return it->second;
    std::string base = SafeName(sd.SName), name = base + ".wav";
    for (int i = 2; used_.count(name); ++i) name = base + " " + std::to_string(i) + ".wav";
    const bool wasLoaded = sd.WaveLoaded();
    TWaveArr w = doc_.GetWaveShared(&sd);
    TWaveXArr x = w ? doc_.GetWaveXShared(&sd) : nullptr;
    if (!wasLoaded) doc_.ReleaseWave(&sd);
    if (!w) {
      Note("Sample \"" + Cp1252ToUtf8(sd.SName) + "\" (its data cannot be read) and its regions");
      written_[&sd] = "";
      return "";
    }
    const std::string path = (fs::path(dir_) / "samples" / name).string();
    if (!WriteWhole(path, WavBytes(sd, *w, x.get()), r_.Error)) return "";
    used_.insert({name, true});
    written_[&sd] = name;
    r_.SampleFiles.push_back(path);
    return name;
  }

  TSf2Riff& doc_;
  std::string dir_;
  TSfzExport& r_;
  std::map<const RSampleData*, std::string> written_;
  std::map<std::string, bool> used_;
};

}  // namespace

std::string SfzFileName(const RPresetData& preset) {
  char num[16];
  std::snprintf(num, sizeof num, "%03d-%03d ", preset.Bank, preset.Preset);
  return num + SafeName(preset.PresetName) + ".sfz";
}

bool ExportSfz(TSf2Riff& doc, const std::string& dir, const std::vector<std::pair<int, int>>& presets,
               TSfzExport& result) {
  result = {};
  std::vector<RPresetData*> chosen;
  if (presets.empty()) {
    for (auto& p : doc.AllPresets) chosen.push_back(p.get());
  } else {
    for (const auto& [b, n] : presets) {
      RPresetData* found = nullptr;
      for (auto& p : doc.AllPresets)
        if (p->Bank == b && p->Preset == n) {
          found = p.get();
          break;
        }
      if (!found) {
        result.Error = "No preset " + std::to_string(b) + ":" + std::to_string(n) + " in " + doc.FileName;
        return false;
      }
      if (std::find(chosen.begin(), chosen.end(), found) == chosen.end()) chosen.push_back(found);
    }
  }
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "samples", ec);
  if (ec) {
    result.Error = "Cannot make the folder " + (fs::path(dir) / "samples").string() + ": " + ec.message();
    return false;
  }
  TExporter e(doc, dir, result);
  for (RPresetData* p : chosen)
    if (!e.Preset(*p)) return false;
  return true;
}

}  // namespace zanit
