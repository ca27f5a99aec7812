#pragma once
// Importing a WAV file as a sample (one channel) or a linked left/right pair
// (two channels). The data stays in the WAV file until it is first needed.
#include <string>

#include "Sf2Model.h"

namespace zanit {

// 0: nothing imported; 1: one mono sample; 2: a stereo pair. `sampleIndex`
// is the last sample created or reused (the right one of a pair).
int ImportWaveFile(TSf2Riff& doc, const std::string& path, int& sampleIndex);

// The root key a file name names ("Flute_A3.wav" -> 69), or -1.
int RootKeyFromFileName(const std::string& fileName);

// Forgets a "Yes to All" given to the replace question and the state of its
// "Keep root and tuning data" box (both last for the rest of the run
// otherwise).
void ResetWaveImportAnswers();

}  // namespace zanit
