#pragma once
// Names of the 128 MIDI controllers, as the modulator editors show them.
#include <string>

namespace zanit {

// The name of controller `n` (0..127); empty for any other number.
const char* MidiControllerName(int n);
// "#" + n + " " + name, e.g. "#7 Volume (coarse)"; empty outside 0..127.
std::string MidiControllerCaption(int n);

}  // namespace zanit
