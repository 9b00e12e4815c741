// The kinds of file --demux tells apart, as a file's result names the one it read.
#pragma once

// What a file holds, as --demux tells it from its first MiB.
enum class ContainerKind {
  elementary,  // anything else, read as it is
  system,      // MPEG-1 system stream: a pack header, MPEG-1's marker bits
  program,     // MPEG-2 program stream: a pack header, MPEG-2's marker bits
  transport,   // transport stream of 188-byte packets, of 192 with a 4-byte prefix, or of 204
};
