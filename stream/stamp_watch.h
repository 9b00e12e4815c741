// The time stamps a container gives the video, joined to the pictures they belong to, and
// checked: a decode time stamp that goes back, or jumps more than a second beyond what the
// pictures between take.
#pragma once

#include <cstddef>
#include <vector>

#include "source/findings.h"
#include "stream/file_result.h"
#include "stream/note_watch.h"

// What the check of time stamps carries from picture to picture.
struct StampWatch {
  std::vector<TimeStamp> pending;  // handed over by the container, not yet passed by a picture
  std::size_t next = 0;            // the first of `pending` still to be passed
  bool has_reference = false;      // a picture took a stamp since the check last started
  long long reference = 0;         // that stamp: its DTS, or its PTS where it has none
  long long reference_ticks = 0;   // the displayed time of the pictures before that picture
  long long block_start = 0;       // where the block the scan read last starts
};

// A picture whose code begins at the video's byte `offset` starts: it takes the last stamp
// handed over at or before `offset` that no picture took (those before it belonged to none), and
// its stamp is compared with the last picture's that took one and with the time the pictures
// between are displayed, the facts' elapsed ticks, which count the pictures before this one
// (timestamp_gap at the file's byte of the stamp's packet).
void watch_picture_stamp(FileResult& result, NoteWatch& notes, StampWatch& watch, long long picture,
                         long long offset);

// The scan reads a block that starts at the video's byte `start`, and every picture still to
// come begins in the block before it or after: of the stamps before that block, only the last
// can still be taken (with the resets of those before it), so the others are dropped. This keeps
// the stamps few where no picture takes them.
void drop_passed_stamps(StampWatch& watch, long long start);
