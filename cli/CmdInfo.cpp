// zanit-cli info: what a bank holds, as text or JSON.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "CliUserIO.h"
#include "Commands.h"
#include "Json.h"
#include "Sf2File_IO_2.h"

namespace zanit::cli {

const char kInfoUsage[] =
    "Usage: zanit-cli info FILE [--json]\n"
    "Shows the INFO texts, versions and counts of a SoundFont, then its presets\n"
    "(bank, preset, name, layers), instruments (name, splits) and samples (name,\n"
    "length, rate, loop, root key, correction, type, link).\n"
    "Presets are listed by bank and preset number.\n"
    "  --json   one JSON object with the keys info, presets, instruments, samples\n"
    "Exit status 0 on success, 1 when the file is refused, 2 on bad arguments.\n";

namespace {

// The ROM test comes before the switch, so a ROM sample prints as "rom" whatever channel its type
// also names. Values the switch does not list give "other", so a damaged type field still prints.
const char* TypeName(uint16_t t) {
  if (IsRomType(t)) return "rom";
  switch (t) {
    case stMono: return "mono";
    case stRight: return "right";
    case stLeft: return "left";
    case stLinked: return "linked";
    default: return "other";
  }
}

// Presets by bank, then preset number, as every view lists them.
std::vector<const RPresetData*> SortedPresets(const TSf2Riff& doc) {
  // Holds borrowed pointers: the document keeps its own order and must outlive the list.
  std::vector<const RPresetData*> v;
  for (const auto& p : doc.AllPresets) v.push_back(p.get());
  // A stable sort keeps presets that share bank and number in document order, so the listing does
  // not vary. Presets 128:0, 0:5 and 0:1 come out as 0:1, 0:5 and 128:0.
  std::stable_sort(v.begin(), v.end(), [](const RPresetData* a, const RPresetData* b) {
    return a->Bank != b->Bank ? a->Bank < b->Bank : a->Preset < b->Preset;
  });
  return v;
}

// The link is given as a position in AllSamples, which is also the position in the JSON samples
// array; -1 means no link.
int LinkIndex(const TSf2Riff& doc, const RSampleData* sd) {
  return sd->SampleLink ? doc.IndexOfSample(sd->SampleLink) : -1;
}

// Instruments and samples are written in document order because zones and links refer to them by
// index; sorting either array would break those references. Presets are not referred to by index
// here and can be sorted. Names and texts are converted from the bank's Windows-1252 to UTF-8 on
// the way out.
void PrintJson(const TSf2Riff& doc) {
  TJsonWriter j;
  j.BeginObject();
  j.Key("info");
  j.BeginObject();
  // Pairs each key with a pointer to the document's own string. All ten keys are written even when
  // the text is empty, so a reader can count on them, whereas PrintText drops empty ones.
  const std::pair<const char*, const std::string*> texts[] = {
      {"INAM", &doc.INAM}, {"isng", &doc.ISNG}, {"IPRD", &doc.IPRD}, {"ISFT", &doc.ISFT}, {"ICOP", &doc.ICOP},
      {"irom", &doc.IROM}, {"ICRD", &doc.ICRD}, {"ICMT", &doc.ICMT}, {"IENG", &doc.IENG}, {"IKEY", &doc.IKEY}};
  for (auto& [k, v] : texts) {
    j.Key(k);
    j.String(Cp1252ToUtf8(*v));
  }
  j.Key("ifil");
  // The minor number is padded to two digits: major 2 with minor 1 gives "2.01", and minor 10
  // gives "2.10". It is a string because a JSON number would lose the trailing zero.
  j.String(std::to_string(doc.ifil.wMajor) + "." + (doc.ifil.wMinor < 10 ? "0" : "") + std::to_string(doc.ifil.wMinor));
  j.Key("iver");
  j.String(std::to_string(doc.iver.wMajor) + "." + (doc.iver.wMinor < 10 ? "0" : "") + std::to_string(doc.iver.wMinor));
  j.Key("sm24");
  j.Bool(doc.SampleFPos24 > 0);
  j.EndObject();

  j.Key("presets");
  j.BeginArray();
  for (const RPresetData* p : SortedPresets(doc)) {
    j.BeginObject();
    j.Key("bank"); j.Number(static_cast<long long>(p->Bank));
    j.Key("preset"); j.Number(static_cast<long long>(p->Preset));
    j.Key("name"); j.String(Cp1252ToUtf8(p->PresetName));
    // Entry 0 is the global layer and is not counted, so numLayers() of 3 is reported as 2. The
    // zones loop starts at 1 for the same reason and yields as many entries as this number.
    j.Key("layers"); j.Number(static_cast<long long>(p->numLayers() - 1));
    j.Key("zones");
    j.BeginArray();
    for (int l = 1; l < p->numLayers(); ++l) {
      const auto& L = p->Layers[l];
      j.BeginObject();
      // An index into the instruments array below, or -1 for a layer without an instrument.
      j.Key("instrument"); j.Number(static_cast<long long>(L.Instrument ? doc.IndexOfInst(L.Instrument) : -1));
      j.Key("keyLo"); j.Number(static_cast<long long>(L.KeyLo));
      j.Key("keyHi"); j.Number(static_cast<long long>(L.KeyHi));
      j.Key("velLo"); j.Number(static_cast<long long>(L.VelLo));
      j.Key("velHi"); j.Number(static_cast<long long>(L.VelHi));
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();

  j.Key("instruments");
  j.BeginArray();
  for (auto& ins : doc.AllInsts) {
    j.BeginObject();
    j.Key("name"); j.String(Cp1252ToUtf8(ins->IName));
    // As with presets, entry 0 is the global split, left out of both the count and the zones.
    j.Key("splits"); j.Number(static_cast<long long>(ins->numSplits() - 1));
    j.Key("zones");
    j.BeginArray();
    for (int s = 1; s < ins->numSplits(); ++s) {
      const auto& Z = ins->SplitIGENs[s];
      // A range generator that is not defined has no usable amount, so the full range stands in
      // for it. Only the split's own generators are looked at here, not those of the global split.
      const RGenValue kr = Z.Gens[gKeyRange].Defined ? Z.Gens[gKeyRange] : RGenValue{true, kFullRange};
      const RGenValue vr = Z.Gens[gVelRange].Defined ? Z.Gens[gVelRange] : RGenValue{true, kFullRange};
      j.BeginObject();
      j.Key("sample"); j.Number(static_cast<long long>(Z.Sample ? doc.IndexOfSample(Z.Sample) : -1));
      // Both ends are packed in one generator amount, the low end in the low byte: keys 35 to 36
      // are stored as 0x2423, and Lo() and Hi() take them apart.
      j.Key("keyLo"); j.Number(static_cast<long long>(kr.Lo()));
      j.Key("keyHi"); j.Number(static_cast<long long>(kr.Hi()));
      j.Key("velLo"); j.Number(static_cast<long long>(vr.Lo()));
      j.Key("velHi"); j.Number(static_cast<long long>(vr.Hi()));
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
  }
  j.EndArray();

  j.Key("samples");
  j.BeginArray();
  for (auto& s : doc.AllSamples) {
    j.BeginObject();
    j.Key("name"); j.String(Cp1252ToUtf8(s->SName));
    j.Key("length"); j.Number(static_cast<long long>(s->NumSamples));
    j.Key("rate"); j.Number(static_cast<long long>(s->SampleRate));
    j.Key("loopStart"); j.Number(static_cast<long long>(s->Startloop));
    j.Key("loopEnd"); j.Number(static_cast<long long>(s->Endloop));
    j.Key("rootKey"); j.Number(static_cast<long long>(s->OriginalKey));
    j.Key("correction"); j.Number(static_cast<long long>(s->Correction));
    j.Key("type"); j.String(TypeName(s->SampleType));
    // For a stereo pair the two entries point at each other's index when both halves carry a link.
    j.Key("link"); j.Number(static_cast<long long>(LinkIndex(doc, s.get())));
    j.EndObject();
  }
  j.EndArray();
  j.EndObject();
  // The object is built in memory and printed in one go once it is closed.
  std::printf("%s\n", j.Text().c_str());
}

// The readable counterpart of PrintJson, with the same preset order, the same counts without entry
// 0, and the same link index with -1 for none.
void PrintText(const TSf2Riff& doc) {
  // Skips a text that is empty, so only filled INFO fields take up a line.
  auto line = [](const char* k, const std::string& v) {
    if (!v.empty()) std::printf("%-5s %s\n", k, Cp1252ToUtf8(v).c_str());
  };
  std::printf("File  %s\n", doc.FileName.c_str());
  std::printf("ifil  %u.%02u   iver %u.%02u%s\n", doc.ifil.wMajor, doc.ifil.wMinor, doc.iver.wMajor, doc.iver.wMinor,
              doc.SampleFPos24 > 0 ? "   (24-bit)" : "");
  line("INAM", doc.INAM); line("isng", doc.ISNG); line("IPRD", doc.IPRD); line("ISFT", doc.ISFT);
  line("ICOP", doc.ICOP); line("irom", doc.IROM); line("ICRD", doc.ICRD); line("IENG", doc.IENG);
  line("ICMT", doc.ICMT); line("IKEY", doc.IKEY);
  std::printf("\n%zu presets, %zu instruments, %zu samples\n", doc.AllPresets.size(), doc.AllInsts.size(),
              doc.AllSamples.size());
  std::printf("\nPresets (bank:preset name, layers)\n");
  // Bank and preset are padded to three digits, as in 000:081 or 128:000, which keeps the columns
  // aligned.
  for (const RPresetData* p : SortedPresets(doc))
    std::printf("  %03d:%03d %-30s %d\n", p->Bank, p->Preset, Cp1252ToUtf8(p->PresetName).c_str(), p->numLayers() - 1);
  std::printf("\nInstruments (name, splits)\n");
  for (auto& i : doc.AllInsts) std::printf("  %-30s %d\n", Cp1252ToUtf8(i->IName).c_str(), i->numSplits() - 1);
  std::printf("\nSamples (name, length, rate, loop, root, correction, type, link)\n");
  // The root key is shown as a number and as a note name, and the correction always carries its
  // sign.
  for (auto& s : doc.AllSamples)
    std::printf("  %-30s %9u %6u %9u-%-9u %3d(%s) %+4d %-6s %d\n", Cp1252ToUtf8(s->SName).c_str(), s->NumSamples,
                s->SampleRate, s->Startloop, s->Endloop, s->OriginalKey, NoteName(s->OriginalKey).c_str(),
                s->Correction, TypeName(s->SampleType), LinkIndex(doc, s.get()));
}

}  // namespace

// Options and the file may come in any order. The bank is loaded once and handed to one of the two
// printers, which leave it unchanged.
int RunInfo(const TArgs& args) {
  std::string file;
  bool json = false;
  for (const auto& a : args) {
    if (a == "--json") json = true;
    else if (!a.empty() && a[0] == '-') {
      // A single dash is enough to count as an option, so a file whose name starts with one has to
      // be given with a path, such as ./-bank.sf2.
      std::fprintf(stderr, "info: unknown option %s\n%s", a.c_str(), kInfoUsage);
      return 2;
    } else if (file.empty()) file = a;
    else {
      std::fprintf(stderr, "info: one file only\n%s", kInfoUsage);
      return 2;
    }
  }
  // Also reached when the argument was an empty string, since that leaves file empty.
  if (file.empty()) {
    std::fputs(kInfoUsage, stderr);
    return 2;
  }
  // Declared before the document, so it is in place while the file loads and is destroyed after
  // the document.
  TCliUserIOScope ui;
  auto doc = std::make_unique<TSf2Riff>(file, true);
  // FileType 255 marks a bank that was refused, so nothing of it may be printed.
  if (doc->FileType == 255) return 1;
  if (json)
    PrintJson(*doc);
  else
    PrintText(*doc);
  return 0;
}

}  // namespace zanit::cli
