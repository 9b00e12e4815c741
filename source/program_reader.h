// The reader of a system or program stream's video, its state laid out for the segments read on
// other threads: where it stands among the PES packets, and the clock of the last pack.
#pragma once

#include <climits>
#include <memory>
#include <optional>

#include "source/container.h"

struct ProgramSegments;

// Ends the segments read ahead, their threads joined.
struct EndProgramSegments {
  void operator()(ProgramSegments* segments) const;
};

// The reader of a system or program stream: where it stands among the PES packets.
struct ProgramStream final : ContainerReader {
  ProgramStream(const ContainerModule& of, ByteStream&& input, const ContainerStart& start);
  bool step() override;
  // A step of the file's own, never through segments. Returns false at the end of the file.
  bool step_alone();

  std::optional<int> video_id;  // stream_id of the first video stream, once met
  long long payload_left = 0;   // bytes of its current PES packet still to pass on
  long long last_scr = -1;      // of the last pack, in 27 MHz ticks; -1 before the first
  // Where other threads read the file in segments: a step that begins at or past stop_at looks
  // at the segment there, which may take over.
  std::unique_ptr<ProgramSegments, EndProgramSegments> segments;
  long long stop_at = LLONG_MAX;
  const unsigned char* lend_block() override;
};

// A pack's SCR, whose code begins at the file's byte `at`: scr_backwards where it is before the
// last pack's.
void check_scr(ProgramStream& ps, long long scr, long long at);

// True when the marker bits after a pack start code, its next byte, are those of MPEG-2's pack
// header (`mpeg2`) or MPEG-1's.
inline bool pack_marker(unsigned char byte, bool mpeg2) {
  return mpeg2 ? (byte >> 6) == 0x1 : (byte >> 4) == 0x2;
}
