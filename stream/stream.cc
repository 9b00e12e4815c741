// Definitions of the shared stream-analysis state.
#include "stream/stream.h"

int report_level = 3;
const char type_letters[5] = " IPB";
StreamStats stream_stats;
