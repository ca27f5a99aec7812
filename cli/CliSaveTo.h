#pragma once
// Writing an edited document to a named SF2 file, for the commands that
// change a bank and save the result.
#include <string>

#include "Sf2Model.h"

namespace zanit::cli {

// Saves `doc` as `out`; prints why on failure. Returns 0 or the save's result.
int SaveDocumentTo(TSf2Riff& doc, const std::string& out, const char* command);

}  // namespace zanit::cli
