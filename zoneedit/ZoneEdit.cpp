// The zone editors start here: the grids and editors of splits and layers,
// each a widget of its own.
#include "Sf2Model.h"
