// The sample editor window starts here: it shows a sample and calls the
// operations of zanit_sampleedit.
#include "Sf2Model.h"
