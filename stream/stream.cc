// The picture-type letters.
#include "stream/stream.h"

const char type_letters[5] = " IPB";
