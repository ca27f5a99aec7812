// The sample editor's operations start here: plain functions on a sample's
// points, free of Qt, tested without a window.
#include "Sf2Model.h"
