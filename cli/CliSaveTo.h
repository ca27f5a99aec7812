#pragma once
// Writing an edited document to a named SF2 file, for the commands that
// change a bank and save the result.
#include <string>

#include "Sf2Model.h"
#include "VorbisCodec.h"

namespace zanit::cli {

struct TSaveOptions {
  bool Backup = false;  // keep an existing OUT as its .bak.sf2
  bool Force = false;   // replace a read-only OUT (CheckTarget let it pass)
  float Quality = kDefaultVorbisQuality;  // of samples encoded for an ".sf3" OUT
  // No OUT when a sample's data cannot be read: nobody is there to accept
  // silence in its place, and the exit status would hide the loss.
  bool RefuseUnreadable = true;
};

// Saves `doc` as `out`, a name CheckTarget has passed. Prints what was done
// besides writing (backup, pending attenuation applied) and, on failure,
// why. Returns 0 or the save's result code.
int SaveDocumentTo(TSf2Riff& doc, const std::string& out, const char* command, const TSaveOptions& options = {});

// The exit status for a save's result code: 0, or 1 to 19.
int SaveExitStatus(int result);

}  // namespace zanit::cli
