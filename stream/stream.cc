// Definitions of the run-wide stream-analysis state.
#include "stream/stream.h"

int report_level = 3;
const char type_letters[5] = " IPB";
