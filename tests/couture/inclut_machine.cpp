// Built in the system's include context, this must fail: the virtual PC's
// headers are not visible to the system.
#include "machine.h"
