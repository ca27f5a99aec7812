#pragma once
// The document core: everything the rest of the program needs from it.
#include "Sf2Generators.h"
#include "Sf2Model.h"
#include "Sf2Records.h"
#include "Sf2Writer.h"
#include "SampleConvert.h"
#include "TextCodec.h"
#include "Trace.h"
#include "UserIO.h"
