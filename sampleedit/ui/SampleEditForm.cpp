// The sample editor window starts here: it shows a sample, calls the
// operations of zanit_sampleedit and works through the editor host.
#include "EditorHost.h"
