/*
 * Turns a bank description into the bytes of a SoundFont 2 file, and supplies the fixtures and
 * file helpers that tests use around it. BuildSf2 lays out the samples first to fix their
 * positions, then writes preset and instrument zones through one shared table writer whose running
 * counters provide the indices that link the tables. The three parts are then joined under the
 * form header. Tests can alter the result with the patch functions, usually at an offset from
 * FindChunk, and store it in a temporary directory that lives as long as its object.
 */
#include "Sf2Builder.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zanit::test {

namespace {

// Short ids are filled with blanks and long ones cut, so exactly four bytes are written and the
// following size stays in place.
void PutId(std::vector<uint8_t>& out, const std::string& id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(i < static_cast<int>(id.size()) ? id[i] : ' '));
}

// A name of 20 or more characters fills the field and leaves no terminating zero; shorter names
// are zero-filled.
void Name20(const std::string& s, std::array<char, 20>& f) {
  f.fill(0);
  for (size_t i = 0; i < s.size() && i < 20; ++i) f[i] = s[i];
}

// Appends "ID", size, data (+ pad byte when odd).
void Chunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& data) {
  PutId(out, id);
  PutU32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

// The size includes the 4 bytes of the type. No padding is needed as long as the body consists of
// chunks from Chunk, which are even in length.
std::vector<uint8_t> List(const std::string& type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  PutId(out, "LIST");
  PutU32(out, static_cast<uint32_t>(body.size() + 4));
  PutId(out, type);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

std::vector<uint8_t> BuildSf2(const TFixBank& bank) {
  // INFO
  std::vector<uint8_t> info;
  {
    std::vector<uint8_t> v;
    PutU16(v, bank.ifil.wMajor);
    PutU16(v, bank.ifil.wMinor);
    Chunk(info, "ifil", v);
  }
  for (auto& [id, text] : bank.Info) {
    std::vector<uint8_t> v(text.begin(), text.end());
    v.push_back(0);
    // Here the padding belongs to the text and counts in the chunk size: "abc" takes 4 bytes,
    // "abcd" takes 6.
    if (v.size() % 2) v.push_back(0);
    Chunk(info, id, v);
  }
  // sample data
  std::vector<uint8_t> smpl, sm24;
  std::vector<sfSample> shdr;
  // Counted in sample points, not bytes, as the header fields are.
  uint32_t pos = 0;
  for (auto& s : bank.Samples) {
    sfSample h;
    Name20(s.Name, h.achSampleName);
    h.dwStart = pos;
    h.dwEnd = pos + static_cast<uint32_t>(s.Data.size());
    // Loop points are given relative to the sample and stored relative to the whole pool: a start
    // of 100 in a sample placed at 1000 becomes 1100.
    h.dwStartloop = pos + s.LoopStart;
    h.dwEndloop = pos + s.LoopEnd;
    h.dwSampleRate = s.Rate;
    h.byOriginalKey = s.Key;
    h.shCorrection = s.Correction;
    h.wSampleLink = s.Link;
    h.sfSampleType = s.Type;
    shdr.push_back(h);
    for (size_t i = 0; i < s.Data.size(); ++i) {
      PutU16(smpl, static_cast<uint16_t>(s.Data[i]));
      // One byte per point, extending the 16-bit value below. Missing entries become 0, so both
      // arrays cover the same points even when Data24 is short or empty.
      sm24.push_back(i < s.Data24.size() ? s.Data24[i] : 0);
    }
    for (uint32_t i = 0; i < bank.PadPoints; ++i) {
      PutU16(smpl, 0);
      sm24.push_back(0);
    }
    // The padding must be counted too, or the next sample would start inside the silence.
    pos += static_cast<uint32_t>(s.Data.size()) + bank.PadPoints;
  }
  sfSample eos;
  Name20("EOS", eos.achSampleName);
  shdr.push_back(eos);
  std::vector<uint8_t> sdta;
  Chunk(sdta, "smpl", smpl);
  if (bank.WriteSm24) Chunk(sdta, "sm24", sm24);

  // pdta: both zone levels are written alike, each table ending in a
  // terminal bag and an all-zero generator and modulator.
  std::vector<uint8_t> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdrBytes;
  struct TZoneTables {
    std::vector<uint8_t>&bag, &gen, &mod;
    uint16_t bagN = 0, genN = 0, modN = 0;
    void Add(const std::vector<TFixZone>& zones) {
      for (auto& z : zones) {
        // A bag stores only where its generators and modulators begin; the next bag marks their
        // end. Hence it is written before the counters advance: zones with 2 and 3 generators give
        // bags at 0 and 2, and a terminal bag at 5.
        EncodeBag({genN, modN}, bag);
        for (auto& g : z.Gens) EncodeGen({g.Oper, g.Amount}, gen);
        for (auto& m : z.Mods) EncodeMod(m, mod);
        genN = static_cast<uint16_t>(genN + z.Gens.size());
        modN = static_cast<uint16_t>(modN + z.Mods.size());
        ++bagN;
      }
    }
    void Terminate() {
      EncodeBag({genN, modN}, bag);
      EncodeGen({}, gen);
      EncodeMod({}, mod);
    }
  };
  TZoneTables pz{pbag, pgen, pmod}, iz{ibag, igen, imod};
  for (auto& p : bank.Presets) {
    sfPresetHeader h;
    Name20(p.Name, h.achPresetName);
    h.wPreset = p.Preset;
    h.wBank = p.Bank;
    // Taken before Add, while bagN is still the index of this preset's first zone.
    h.wPresetBagNdx = pz.bagN;
    EncodePhdr(h, phdr);
    pz.Add(p.Zones);
  }
  {
    sfPresetHeader h;
    Name20("EOP", h.achPresetName);
    h.wPreset = 255;
    h.wBank = 255;
    // The closing record points at the terminal bag, which gives the last preset an end to its
    // zones. Terminate follows because it writes that bag.
    h.wPresetBagNdx = pz.bagN;
    EncodePhdr(h, phdr);
    pz.Terminate();
  }
  for (auto& in : bank.Insts) {
    sfInst r;
    Name20(in.Name, r.achInstName);
    r.wInstBagNdx = iz.bagN;
    EncodeInst(r, inst);
    iz.Add(in.Zones);
  }
  {
    sfInst r;
    Name20("EOI", r.achInstName);
    r.wInstBagNdx = iz.bagN;
    EncodeInst(r, inst);
    iz.Terminate();
  }
  for (auto& h : shdr) EncodeShdr(h, shdrBytes);
  std::vector<uint8_t> pdta;
  Chunk(pdta, "phdr", phdr);
  Chunk(pdta, "pbag", pbag);
  Chunk(pdta, "pmod", pmod);
  Chunk(pdta, "pgen", pgen);
  Chunk(pdta, "inst", inst);
  Chunk(pdta, "ibag", ibag);
  Chunk(pdta, "imod", imod);
  Chunk(pdta, "igen", igen);
  Chunk(pdta, "shdr", shdrBytes);

  std::vector<uint8_t> body;
  PutId(body, bank.Form);
  for (auto* part : {&info, &sdta, &pdta}) {
    const char* type = part == &info ? "INFO" : part == &sdta ? "sdta" : "pdta";
    auto l = List(type, *part);
    body.insert(body.end(), l.begin(), l.end());
  }
  std::vector<uint8_t> out;
  PutId(out, "RIFF");
  // Covers the form id and the lists but not the 8 bytes of "RIFF" and the size itself.
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends up here, since the stream stays in its failed state through the write.
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// A file that can't be opened gives an empty vector, not an exception.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Compares at every byte without following the chunk structure, so the first match wins, even
// inside data. The result is the offset of the id: the size is at +4 and the data at +8.
long FindChunk(const std::vector<uint8_t>& bytes, const char id[4]) {
  for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, id, 4) == 0) return static_cast<long>(i);
  return -1;
}

// at() throws when the offset lies outside the file, so a wrong offset can't write past the
// buffer.
void PatchU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v);
  b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void PatchU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// period is in points and must not be 0; amplitude has to fit 16 bits.
std::vector<int16_t> SineWave(size_t n, double period, int amplitude) {
  std::vector<int16_t> w(n);
  for (size_t i = 0; i < n; ++i)
    w[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * static_cast<double>(i) / period)));
  return w;
}

TFixBank SimpleBank() {
  TFixBank b;
  TFixSample s;
  s.Name = "Sine";
  s.Data = SineWave(1000, 100);
  // The loop of 800 points holds 8 whole periods of 100, so its end joins its start without a
  // jump.
  s.LoopStart = 100;
  s.LoopEnd = 900;
  b.Samples.push_back(s);
  // The sample generator, 53, comes last, as the format requires of an instrument zone; in the
  // preset zone below, 41 does so for the instrument. Both refer to index 0, the only entry.
  b.Insts.push_back({"Sine Inst", {TFixZone{{Range(43, 0, 127), Gen(54, 1), Gen(53, 0)}, {}}}});
  b.Presets.push_back({"Sine Preset", 0, 0, {TFixZone{{Range(43, 0, 127), Gen(41, 0)}, {}}}});
  return b;
}

TTempDir::TTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zanit-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and tmpl then holds
  // the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code form doesn't report removal errors by exception, which would end the program if
  // it left a destructor.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zanit::test

namespace zanit::test {

// The environment variable replaces the default folder completely. An empty path means that no
// suite was found, so callers must test for it before use.
std::filesystem::path PeerSuiteDir(const std::string& sourceDir) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(sourceDir) / ".." / "shared" / "peer-tests";
  if (const char* env = std::getenv("ZANIT_PEER_TESTS")) root = env;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return {};
  // The suite is the folder holding the interpolation bank and its samples.
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_directory() && fs::is_directory(e.path() / "interpolation", ec)) return e.path();
  return {};
}

}  // namespace zanit::test
