// Writes the seed corpora of the fuzz targets into OUT/<target>/: small
// banks, DLS files, WAV files and MIDI files made by the test builders,
// snapshots (in the snapshot target's split form) of those banks, and small
// banks cut from the real banks given on the command line (one or two of
// their presets with short samples, so a seed stays small).
//   fuzz_make_seeds OUT [REAL.sf2 ...]
#include <algorithm>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "DlsBuilder.h"
#include "Sf2Builder.h"
#include "Sf2File_IO_2.h"
#include "WavBuilder.h"

namespace fs = std::filesystem;
using namespace zanit;
using namespace zanit::test;

namespace {

fs::path gOut;
int gCount = 0;

void Put(const char* target, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(gOut / target);
  WriteBytes(gOut / target / name, bytes);
  ++gCount;
}

std::vector<uint8_t> Le16(const std::vector<int16_t>& v) { return Pcm16(v); }

// A bank with a stereo pair, modulators and ranges.
TFixBank RichBank(bool with24) {
  TFixBank b;
  auto sample = [](const std::string& n, uint16_t type, uint16_t link) {
    TFixSample s;
    s.Name = n;
    s.Data = SineWave(200, 10 + n.size());
    s.LoopStart = 20;
    s.LoopEnd = 180;
    s.Type = type;
    s.Link = link;
    return s;
  };
  b.Samples = {sample("Mono", 1, 0), sample("Pad L", 4, 2), sample("Pad R", 2, 1)};
  if (with24) {
    b.ifil = {2, 4};
    b.WriteSm24 = true;
    for (auto& s : b.Samples) s.Data24.assign(s.Data.size(), 0x5A);
  }
  const sfModList mod{0x0502, 48, 960, 0, 0};
  b.Insts.push_back({"Lead", {TFixZone{{Gen(17, 100)}, {mod}}, TFixZone{{Range(43, 0, 60), Gen(53, 0)}, {}}}});
  b.Insts.push_back({"Pad", {TFixZone{{Gen(17, -500), Gen(53, 1)}, {}}, TFixZone{{Gen(17, 500), Gen(53, 2)}, {}}}});
  b.Presets.push_back({"Lead", 0, 0, {TFixZone{{Range(43, 12, 96), Range(44, 1, 100), Gen(41, 0)}, {mod}}}});
  b.Presets.push_back({"Pad", 8, 1, {TFixZone{{Gen(41, 1)}, {}}}});
  return b;
}

TDlsBank SmallDls() {
  TDlsBank b;
  TDlsWave w0;
  w0.Name = "Sine16";
  w0.Data = Le16(SineWave(300, 30));
  w0.Wsmp = TDlsWsmp{64, -10, -20 * 65536, true, 10, 200};
  TDlsWave w1;
  w1.Name = "Ramp8";
  w1.Bits = 8;
  for (int i = 0; i < 200; ++i) w1.Data.push_back(static_cast<uint8_t>(i));
  TDlsWave w2;
  w2.Name = "Stereo";
  w2.Channels = 2;
  w2.Data = Le16(SineWave(200, 7));
  w2.SmplUnity = 70;
  w2.SmplLoops = {{10, 90}};
  b.Waves = {w0, w1, w2};
  TDlsInstrument piano;
  piano.Name = "Piano";
  piano.Program = 5;
  TDlsRegion lo;
  lo.KeyHi = 59;
  TDlsRegion hi;
  hi.KeyLo = 60;
  hi.Wave = 1;
  hi.Wsmp = TDlsWsmp{72, 0, -60 * 65536, true, 10, 100};
  hi.Level2 = true;
  piano.Regions = {lo, hi};
  piano.Art = {{0, 0, 0x0206, 0, -1200 * 65536}, {0, 0, 0x020A, 0, 500 * 65536}, {1, 0, 0x0003, 0, 40 * 65536}};
  TDlsInstrument kit;
  kit.Name = "Kit";
  kit.Bank = 0x80000000u;
  TDlsRegion bd;
  bd.KeyLo = bd.KeyHi = 36;
  bd.Wave = 2;
  bd.Art = {{0, 0, 0x0209, 0, -2400 * 65536}};
  kit.Regions = {bd};
  b.Instruments = {piano, kit};
  return b;
}

void U32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The snapshot target's input: lengths, snapshot, companion, source bank.
void PutSnapshot(const std::string& name, const std::vector<uint8_t>& sf2, bool changeOne) {
  const fs::path dir = gOut / "tmp";
  fs::create_directories(dir);
  const fs::path bank = dir / "source.sf2", snap = dir / "input.snap", swav = dir / "input.swav";
  fs::remove(swav);
  WriteBytes(bank, sf2);
  {
    TSf2Riff doc(bank.string(), false);
    if (doc.FileType == 255) return;
    if (changeOne && !doc.AllSamples.empty()) {
      RSampleData* s = doc.AllSamples[0].get();
      doc.SetWave(s, std::make_shared<const TWaveData>(TWaveData(s->NumSamples, 77)), nullptr);
      s->wChanged = true;
    }
    // A bare name: read back beside the snapshot, wherever that is.
    doc.FileName = "source.sf2";
    if (!WriteSnapshot(doc, snap.string())) return;
  }
  const auto a = ReadBytes(snap);
  const auto c = fs::exists(swav) ? ReadBytes(swav) : std::vector<uint8_t>{};
  std::vector<uint8_t> in;
  U32(in, static_cast<uint32_t>(a.size()));
  U32(in, static_cast<uint32_t>(c.size()));
  in.insert(in.end(), a.begin(), a.end());
  in.insert(in.end(), c.begin(), c.end());
  in.insert(in.end(), sf2.begin(), sf2.end());
  Put("snapshot", name, in);
  fs::remove_all(dir);
}

// One or two presets of a real bank whose samples are short, saved alone.
std::vector<uint8_t> CutRealBank(const fs::path& real, size_t maxPoints) {
  const fs::path dir = gOut / "tmp";
  fs::create_directories(dir);
  // Cut in memory and saved under another name: the real bank stays as it is.
  TSf2Riff doc(real.string(), false);
  if (doc.FileType == 255) return {};
  std::vector<RPresetData*> keep;
  for (auto& p : doc.AllPresets) {
    if (keep.size() >= 2) break;
    size_t points = 0;
    for (size_t l = 1; l < p->Layers.size(); ++l) {
      const RInstData* I = p->Layers[l].Instrument;
      if (!I) continue;
      for (size_t z = 1; z < I->SplitIGENs.size(); ++z)
        if (I->SplitIGENs[z].Sample) points += I->SplitIGENs[z].Sample->NumSamples;
    }
    if (points > 0 && points <= maxPoints) keep.push_back(p.get());
  }
  if (keep.empty()) return {};
  std::vector<RPresetData*> drop;
  for (auto& p : doc.AllPresets)
    if (std::find(keep.begin(), keep.end(), p.get()) == keep.end()) drop.push_back(p.get());
  for (RPresetData* p : drop) DeletePreset(p);
  int insts = 0, samples = 0;
  PurgeUnused(&doc, insts, samples);
  // A compressed bank stays compressed (its streams are copied as they are).
  std::string out = (dir / ("cut" + real.extension().string())).string();
  bool snapshot = false;
  if (SaveSf2File(doc, out, true, true, false, false, snapshot) != srOk) return {};
  auto bytes = ReadBytes(out);
  fs::remove_all(dir);
  return bytes;
}

// A bank written again with Ogg Vorbis samples, at the smallest quality.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& sf2) {
  const fs::path dir = gOut / "tmp";
  fs::create_directories(dir);
  WriteBytes(dir / "in.sf2", sf2);
  TSf2Riff doc((dir / "in.sf2").string(), false);
  std::string out = (dir / "out.sf3").string();
  bool snapshot = false;
  TSaveHooks hooks;
  hooks.Sf3Quality = -0.1f;
  if (SaveSf2File(doc, out, true, true, false, false, snapshot, {}, &hooks) != srOk) return {};
  auto bytes = ReadBytes(out);
  fs::remove_all(dir);
  return bytes;
}

std::vector<uint8_t> Midi(int format, const std::vector<std::vector<uint8_t>>& tracks, uint16_t division = 96) {
  std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0,
                            static_cast<uint8_t>(tracks.size()), static_cast<uint8_t>(division >> 8),
                            static_cast<uint8_t>(division)};
  for (const auto& t : tracks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(t.size() >> (8 * i)));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds OUT [REAL.sf2 ...]\n");
    return 2;
  }
  gOut = argv[1];

  // SF2
  const auto simple = BuildSf2(SimpleBank());
  const auto rich = BuildSf2(RichBank(false));
  const auto rich24 = BuildSf2(RichBank(true));
  Put("sf2", "simple.sf2", simple);
  Put("sf2", "rich.sf2", rich);
  Put("sf2", "rich24.sf2", rich24);
  // Compressed banks go through the same reader.
  Put("sf2", "simple.sf3", Compressed(simple));
  Put("sf2", "rich.sf3", Compressed(rich));
  std::vector<std::vector<uint8_t>> real;
  for (int i = 2; i < argc; ++i) {
    if (!fs::exists(argv[i])) continue;
    auto cut = CutRealBank(argv[i], 30000);
    if (cut.empty()) continue;
    Put("sf2", "real" + std::to_string(i - 1) + fs::path(argv[i]).extension().string(), cut);
    real.push_back(std::move(cut));
  }

  // DLS
  TDlsBank dls = SmallDls();
  Put("dls", "small.dls", BuildDls(dls));
  std::reverse(dls.Waves.begin(), dls.Waves.end());
  dls.PoolOrder = {2, 1, 0};
  Put("dls", "pooltable.dls", BuildDls(dls));
  // One instrument, one region, one short wave: small inputs mutate fast.
  TDlsBank tiny;
  TDlsWave tw;
  tw.Name = "w";
  tw.Data = Le16(SineWave(16, 8));
  tiny.Waves = {tw};
  TDlsInstrument ti;
  ti.Name = "i";
  ti.Regions = {TDlsRegion{}};
  tiny.Instruments = {ti};
  tiny.Name = "t";
  Put("dls", "tiny.dls", BuildDls(tiny));
  // Files that crashed the import once (another RIFF form holding an
  // instrument's or a region's chunks): refused now, and kept as seeds so a
  // regression shows at once.
  auto otherForm = [](const char type[4], const char id[4], size_t n) {
    std::vector<uint8_t> body(type, type + 4);
    const auto c = RiffChunk(id, std::vector<uint8_t>(n));
    body.insert(body.end(), c.begin(), c.end());
    return RiffChunk("RIFF", body);
  };
  Put("dls", "regress-ins-insh.dls", otherForm("ins ", "insh", 12));
  Put("dls", "regress-rgn-rgnh.dls", otherForm("rgn ", "rgnh", 12));
  Put("dls", "regress-rgn2-wlnk.dls", otherForm("rgn2", "wlnk", 12));
  Put("dls", "regress-rgn-wsmp.dls", otherForm("rgn ", "wsmp", 20));

  // WAV
  TFixWav mono;
  mono.Data = Pcm16(SineWave(400, 40));
  mono.SmplNote = 60;
  mono.SmplLoops = {{100, 299}};
  mono.Cues = {50};
  Put("wav", "mono16.wav", BuildWav(mono));
  TFixWav stereo;
  stereo.Channels = 2;
  stereo.Data = Pcm16(SineWave(400, 20));
  stereo.OddChunk = true;
  Put("wav", "stereo16.wav", BuildWav(stereo));
  TFixWav w8;
  w8.Bits = 8;
  w8.Data.assign(300, 0x80);
  Put("wav", "mono8.wav", BuildWav(w8));
  TFixWav w24;
  w24.Bits = 24;
  w24.FormatTag = 0xFFFE;
  w24.FmtSize = 40;
  w24.Data.assign(300 * 3, 0x11);
  Put("wav", "ext24.wav", BuildWav(w24));
  TFixWav wf;
  wf.FormatTag = 3;
  wf.Bits = 32;
  wf.FmtSize = 18;
  wf.Data.assign(100 * 4, 0);
  Put("wav", "float.wav", BuildWav(wf));

  // Snapshots: all data in the bank, and one sample in the companion.
  PutSnapshot("simple.bin", simple, false);
  PutSnapshot("rich-companion.bin", rich, true);
  PutSnapshot("rich24.bin", rich24, true);
  if (!real.empty()) PutSnapshot("real.bin", real[0], true);

  // MIDI: format 0 with running status, tempo and a pitch bend; format 1
  // with a tempo track, SysEx and controllers.
  const std::vector<uint8_t> t0 = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x64, 0x60,
                                   0x3C, 0x00, 0x00, 0x3E, 0x50, 0x30, 0xE0, 0x00, 0x50, 0x30, 0x80, 0x3E,
                                   0x40, 0x00, 0xFF, 0x2F, 0x00};
  Put("midi", "format0.mid", Midi(0, {t0}));
  const std::vector<uint8_t> tempo = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF,
                                      0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  const std::vector<uint8_t> notes = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x00, 0xB1, 0x07, 0x64,
                                      0x00, 0xC1, 0x05, 0x00, 0x91, 0x40, 0x70, 0x81, 0x00, 0x81, 0x40, 0x00,
                                      0x00, 0xFF, 0x03, 0x03, 'P', 'n', 'o', 0x00, 0xFF, 0x2F, 0x00};
  Put("midi", "format1.mid", Midi(1, {tempo, notes}, 480));
  Put("midi", "smpte.mid", Midi(0, {t0}, 0xE728));

  std::printf("%d seeds in %s\n", gCount, gOut.string().c_str());
  return 0;
}
