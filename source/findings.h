// What a source can tell the analysis beside its bytes: notes about a stream, and the time stamps
// a container gives its video.
#pragma once

#include <string>

// How much a note matters.
enum class Severity { error, warning };

// A note about a stream: damage, a change, a container's fault, found where it applies.
struct Note {
  std::string kind;  // the name scripts match, "cut_picture"
  Severity severity = Severity::warning;
  long long picture = -1;  // the picture's index in bitstream order; -1 where none applies
  long long offset = 0;    // the byte where it applies: the video's, or for a container the file's
  std::string text;        // for people
};

// A time stamp that a container gives the video, in 90 kHz units: it belongs to the first picture
// whose start code begins at or after `offset`, in the video's bytes, where the payload of the
// stamp's packet of the video begins, and before the payload of the next packet with a stamp.
struct TimeStamp {
  long long offset = 0;
  long long pts = -1;  // -1 where the packet gives none
  long long dts = -1;
  long long file_offset = 0;  // the first byte of the packet in the file's bytes
  bool reset = false;  // a program end code or a discontinuity came first: no stamp before counts
};
