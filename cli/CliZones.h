#pragma once
// Choosing the instrument or preset whose zones show and edit work on, and
// finding a grid row by its label.
#include <string>

#include "Sf2Model.h"

namespace zanit::cli {

// What --instrument NAME|#N or --preset B:P named.
struct TZoneOwner {
  RInstData* Instrument = nullptr;
  RPresetData* Preset = nullptr;
};
// Reads "--instrument" / "--preset" values; exactly one must be given. On a
// bad or missing choice it says why on stderr and answers false.
bool FindZoneOwner(TSf2Riff& doc, const std::string& instArg, const std::string& presetArg, const char* command,
                   const std::string& file, TZoneOwner& owner);
// The generator of a grid row named by its label (as the grid shows it,
// case and blanks ignored) or by its SoundFont name; -1 when none.
int GenOfRowName(const std::string& name, bool layers);

}  // namespace zanit::cli
