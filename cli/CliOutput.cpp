/*
 * Translates the --output word into the engine configuration; only pulse and alsa set SmallBlocks,
 * so jack and null keep the caller's value.
 */
#include "CliOutput.h"

namespace zanit::cli {

bool ParseOutputArg(const std::string& v, TEngineConfig& cfg) {
  if (v == "jack") {
    cfg.Output = TOutputKind::Jack;
  } else if (v == "pulse") {
    cfg.Output = TOutputKind::Pulse;
    cfg.SmallBlocks = true;
  } else if (v == "alsa") {
    cfg.Output = TOutputKind::Alsa;
    cfg.SmallBlocks = false;
  } else if (v == "null") {
    cfg.Output = TOutputKind::Null;
  } else {
    // An unknown word leaves cfg as it was.
    return false;
  }
  return true;
}

}  // namespace zanit::cli
