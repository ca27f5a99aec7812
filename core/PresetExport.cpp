#include "PresetExport.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>

#include "PresetTransfer.h"
#include "Sf2Edit.h"
#include "Sf2Writer.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

namespace {

namespace fs = std::filesystem;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
  });
}

}  // namespace

std::string PresetFileName(int bank, int preset, const std::string& name) {
  std::string safe;
  for (char c : name) {
    // Control characters would make names no shell or file manager shows
    // honestly; they go the way of the characters other systems refuse.
    const bool bad = std::string_view("\\/*?\"<>|:").find(c) != std::string_view::npos ||
                     static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    safe += bad ? '_' : c;
  }
  char num[32];
  std::snprintf(num, sizeof num, "%.3d-%.3d-", bank, preset);
  // Names are 8-bit document texts; the file system wants UTF-8.
  return std::string(num) + Cp1252ToUtf8(safe) + ".sf2";
}

std::string PresetFileName(const RPresetData* pd) {
  return pd ? PresetFileName(pd->Bank, pd->Preset, pd->PresetName) : std::string();
}

std::unique_ptr<TSf2Riff> PresetAsDocument(TSf2Riff* src, RPresetData* pd, const std::string& fileName) {
  if (!src || !pd) return nullptr;
  auto doc = std::make_unique<TSf2Riff>(fileName, false, false, true);
  if (doc->FileType == 255) return nullptr;
  doc->ISNG = src->ISNG;
  doc->INAM = src->INAM;
  doc->IPRD = src->IPRD;
  doc->ISFT = src->ISFT;
  doc->ICOP = src->ICOP;
  doc->IROM = src->IROM;
  doc->ICRD = src->ICRD;
  doc->ICMT = src->ICMT;
  doc->IENG = src->IENG;
  doc->IKEY = src->IKEY;
  int count = 0;
  // The new document is empty: the preset keeps its own bank and number.
  if (!PastePresetInto(doc.get(), pd, TBankPolicy::NextFreePreset, count, true)) return nullptr;
  return doc;
}

namespace {

// Sample data loaded for the export and kept while later presets may use it
// again (pianos, strings and drum kits share their samples across many
// presets), up to a limit; dropped again at the end.
class TWaveKeeper {
 public:
  explicit TWaveKeeper(TSf2Riff* doc) : doc_(doc) {}
  ~TWaveKeeper() { ReleaseAll(); }
  void Keep(RPresetData* pd) {
    for (auto& L : pd->Layers) {
      if (!L.Instrument) continue;
      for (auto& S : L.Instrument->SplitIGENs) {
        Load(S.Sample);
        if (S.Sample) Load(S.Sample->SampleLink);
      }
    }
  }

 private:
  static constexpr uint64_t kLimitBytes = 512ull << 20;
  void Load(RSampleData* sd) {
    if (!sd || sd->WaveLoaded() || sd->RomHeader) return;
    if (bytes_ + 2ull * sd->NumSamples > kLimitBytes) ReleaseAll();
    if (doc_->GetRSampleDataWav(sd)) {
      kept_.push_back(sd);
      bytes_ += 2ull * sd->NumSamples;
    }
  }
  void ReleaseAll() {
    for (RSampleData* sd : kept_) doc_->ReleaseWave(sd);
    kept_.clear();
    bytes_ = 0;
  }
  TSf2Riff* doc_;
  std::vector<RSampleData*> kept_;
  uint64_t bytes_ = 0;
};

}  // namespace

TPresetExportResult SavePresetsAsFiles(TSf2Riff* doc, const std::vector<RPresetData*>& presets,
                                       const std::string& folder) {
  TPresetExportResult r;
  if (!doc || presets.empty()) return r;
  IUserIO& ui = UserIO();
  ui.ProgressStart("Saving files...", "", static_cast<int>(presets.size()));
  TAnswer overwrite = TAnswer::Cancel;  // Yes to All / No to All once answered
  TWaveKeeper waves(doc);
  // Presets alike in bank:preset and name (or names alike once the unsafe
  // characters are replaced) would go to one file, the later ones writing
  // over what this export has just written: each later one gets " (2)",
  // " (3)", ... before the extension.
  std::set<std::string> taken;
  int position = 0;
  for (RPresetData* pd : presets) {
    const std::string base = PresetFileName(pd);
    std::string path = (fs::path(folder) / base).string();
    for (int n = 2; !taken.insert(path).second; ++n)
      path = (fs::path(folder) / (base.substr(0, base.size() - 4) + " (" + std::to_string(n) + ").sf2")).string();
    // A Stop pressed while the last file was written is seen here, before
    // any question about this one.
    if (ui.ProgressStep(position++, "Processing " + path)) {
      r.Stopped = true;
      break;
    }
    std::error_code ec;
    // The source's samples are read from its file as they are needed:
    // replacing that file in the middle would lose them, whatever the answer.
    if (!doc->FileName.empty() && fs::equivalent(path, doc->FileName, ec)) {
      ui.Error("Cannot overwrite the SoundFont the presets come from: " + path);
      ++r.Skipped;
      continue;
    }
    if (fs::exists(path, ec)) {
      if (overwrite != TAnswer::YesToAll && overwrite != TAnswer::NoToAll) {
        const TAnswer a = ui.Ask("Overwrite existing file? (" + path + ") ", btnCancel | btnNoToAll | btnYesToAll);
        if (a == TAnswer::YesToAll || a == TAnswer::NoToAll) {
          overwrite = a;
        } else {
          r.Stopped = true;
          break;
        }
      }
      if (overwrite == TAnswer::NoToAll) {
        ++r.Skipped;
        continue;
      }
    }
    try {
      waves.Keep(pd);
      std::unique_ptr<TSf2Riff> one = PresetAsDocument(doc, pd, path);
      if (!one) {
        ui.Error("Oops! An exception occured. Cannot perform action");
        r.Failed = true;
        break;
      }
      // Saved under its own name, not as a new file (which would take the
      // file name as its INAM).
      one->newFile = false;
      bool snap = false;
      std::string name = path;
      const int rc = SaveSf2File(*one, name, false, true, false, false, snap);
      // A preset that plays no sample makes no file; the save said so.
      if (rc == srNotWritten && one->AllSamples.empty()) continue;
      if (rc != srOk) {
        Info("SavePresetsAsFiles: %s: result %d", path.c_str(), rc);
        r.Failed = true;
        break;
      }
      ++r.Saved;
      r.Files.push_back(name);
    } catch (const std::exception& e) {
      Info("SavePresetsAsFiles: %s", e.what());
      ui.Error("Oops! An exception occured. Cannot perform action");
      r.Failed = true;
      break;
    }
  }
  ui.ProgressEnd();
  return r;
}

std::string PresetsDoneText(int saved) { return "Done processing " + std::to_string(saved) + " presets!"; }

std::string PresetListText(const TSf2Riff& doc) {
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\r\n"; };
  line("Internal name = " + doc.INAM);
  char buf[64];
  std::snprintf(buf, sizeof buf, "Version = %d.%d", doc.ifil.wMajor, doc.ifil.wMinor);
  line(buf);
  line("Creation Date = " + doc.ICRD);
  line("Designer = " + doc.IENG);
  line("Copyright = " + doc.ICOP);
  line("Comments = " + doc.ICMT);
  line("Target Engine = " + doc.ISNG);
  line("");
  line("Bank:Preset = Program(Instrument)");
  std::vector<std::string> lines;
  for (const auto& p : doc.AllPresets) {
    std::snprintf(buf, sizeof buf, "%.3d:%.3d = ", p->Bank, p->Preset);
    lines.push_back(buf + p->PresetName);
  }
  std::stable_sort(lines.begin(), lines.end(), LessNoCase);
  for (const auto& l : lines) line(l);
  return t;
}

}  // namespace zanit
