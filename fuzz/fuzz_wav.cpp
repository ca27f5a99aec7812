// An input imported as a WAV file into a new bank (as "zanit-cli
// import-wav" does), then every sample loaded.
#include "FuzzSupport.h"
#include "WavImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zanit;
  const std::string wav = fuzz::WriteInput("input.wav", data, size);
  TSf2Riff doc(wav.substr(0, wav.size() - 4) + ".sf2", false, false, true);
  ResetWaveImportAnswers();
  int index = -1;
  if (ImportWaveFile(doc, wav, index) > 0) fuzz::LoadEverySample(doc);
  return 0;
}
