#pragma once
// The synthesizer layer: everything the rest of the program needs from it.
#include "CreateWave.h"
#include "MidiFile.h"
#include "MidiRender.h"
#include "Modulators.h"
#include "Reverb.h"
#include "Synth.h"
#include "SynthTables.h"
#include "SynthTypes.h"
#include "VoiceRecompute.h"
#include "VoiceRender.h"
