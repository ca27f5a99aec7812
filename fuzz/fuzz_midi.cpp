// An input read as a Standard MIDI File (as "zanit-cli render --midi" reads it).
#include <string>

#include "MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zanit::TMidiFile mf;
  std::string error;
  zanit::ParseMidiFile(data, size, mf, error);
  return 0;
}
