// The field period of a frame rate in ticks.
#include "stream/display_time.h"

#include "stream/header_facts.h"

long long field_ticks(int code, int extension_n, int extension_d) {
  long long numerator = 0;
  long long denominator = 0;
  if (!frame_rate_of(code, extension_n, extension_d, numerator, denominator)) return 0;
  // A field is half a frame: denominator / (2 x numerator) seconds.
  return ticks_per_second * denominator / (2 * numerator);
}
