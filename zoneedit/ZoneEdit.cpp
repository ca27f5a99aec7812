// The zone editors start here: the grids and editors of splits and layers,
// each a widget of its own that works through the editor host.
#include "EditorHost.h"
