#pragma once
// Loading the sample data a note will need before the engine's lock is
// taken, so a first note of a sample does not hold up the audio thread
// while it reads the file.
#include "CreateWave.h"

namespace zanit {

// Loads (and keeps in the document) the samples of every zone of `src`
// whose key and velocity ranges hold `key` and `vel`, with their stereo
// partners. Loading more than the note finally uses is harmless.
void LoadNoteWaves(const TPlaySource& src, int key, int vel);

}  // namespace zanit
