#pragma once
// The --output option of the live commands (play, listen).
#include <string>

#include "Render.h"

namespace zanit::cli {

// Help lines for --output (a literal, so usage texts can be joined at
// compile time).
#define ZANIT_CLI_OUTPUT_HELP                                                       \
  "  --output OUT      jack (default; the running JACK server), pulse (PulseAudio,\n" \
  "                    small blocks), alsa (the default ALSA device, 1536-frame\n"   \
  "                    blocks, 4 queued) or null (renders at real-time pace into\n"  \
  "                    nothing)\n"
// "jack", "pulse", "alsa" or "null" into `cfg`; false for anything else.
bool ParseOutputArg(const std::string& v, TEngineConfig& cfg);

}  // namespace zanit::cli
