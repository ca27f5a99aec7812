#pragma once
// Exporting presets as SFZ instruments: one ".sfz" file a preset, the
// samples as WAV files (with their loops in a "smpl" chunk) in a "samples"
// folder that all presets share. What SFZ cannot say is reported, never
// silently dropped.
#include <string>
#include <utility>
#include <vector>

#include "Sf2Model.h"

namespace zanit {

struct TSfzExport {
  std::vector<std::string> SfzFiles;     // written, in preset order
  std::vector<std::string> SampleFiles;  // written
  std::vector<std::string> Report;       // one line per thing not exported
  std::string Error;                     // why the export stopped (empty: it did not)
};

// Exports the presets `presets` (bank, preset; all when empty) of `doc` into
// the folder `dir` (made when missing). Existing files of the same names are
// replaced. False with `result.Error` when a file could not be written or a
// preset does not exist; what was written before stays.
bool ExportSfz(TSf2Riff& doc, const std::string& dir, const std::vector<std::pair<int, int>>& presets,
               TSfzExport& result);

// The name a preset's SFZ file gets: "BBB-PPP name.sfz", with characters
// that file systems refuse replaced.
std::string SfzFileName(const RPresetData& preset);

}  // namespace zanit
