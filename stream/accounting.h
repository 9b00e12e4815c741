// The accounting of code events, one function for every scan: pictures counted, header facts
// noted and the writer told, in file order, as a scan that consumes what the analysis reads
// would meet the codes.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "stream/buffer_model.h"
#include "stream/code_event.h"
#include "stream/file_result.h"
#include "stream/header_facts.h"
#include "stream/note_watch.h"
#include "stream/stamp_watch.h"

// What the accounting of one file carries from event to event.
struct ScanAccounting {
  bool started = false;   // the first event, the first sequence header, has been taken
  long long restart = 0;  // where a scan that consumed what the analysis reads would search on
  std::vector<HeaderBytes> headers;         // header bytes to take once the scan has passed them
  const std::atomic<bool>* stop = nullptr;  // where given, ends the scan once it holds
  bool done = false;                        // the scan has ended
  long long end = 0;                        // where it ended, once done
  NoteWatch watch;                          // what the notes look at as the codes pass
  StampWatch stamps;                        // the container's time stamps, joined to pictures
  ByteStream* stamps_from = nullptr;        // a container's video, whose stamps each block brings
  BufferModel buffer;                       // the decoder's buffer as the pictures pass
  // The writer shows what the pictures show over the file, or notes: without, the accounting
  // counts the pictures and their types alone, as the text report prints them.
  bool facts = true;
};

// take_code_event for a slice code after the first event, the scan not ended: its row, where
// the scan meets it. Slices come only for the rows of MPEG-2 pictures; the headers before them
// are taken with the next code that is no slice, before anything else.
void take_slice_event(FileResult& result, ScanAccounting& accounting, const CodeEvent& event);

// take_code_event for the first event, any code once the scan has ended, and every code but a
// slice.
bool take_other_event(FileResult& result, ScanAccounting& accounting, const CodeEvent& event,
                      FileObserver& writer);

// Takes the next event in file order; returns true when the scan ends with it (a sequence-end
// code, level 1 knowing all it reports, or a report that can no longer be written). The first
// event is the first sequence header: it gives the picture size, and the writer is told the
// file begins. A prefix whose zero bytes lie in what the analysis consumed (the size after the
// first sequence header, the two bytes after a picture start code), or whose value the stream
// ends before, is passed over. Slices, the most of the codes where they come, go the short way.
inline bool take_code_event(FileResult& result, ScanAccounting& accounting, const CodeEvent& event,
                            FileObserver& writer) {
  if (is_slice_code(event.value) && accounting.started && !accounting.done) {
    take_slice_event(result, accounting, event);
    return false;
  }
  return take_other_event(result, accounting, event, writer);
}

// Completes the header bytes of events already taken with the bytes of a block the scan read
// later, which starts at stream position `start`: what the block before cut short. The time
// stamps of the block come with it.
void take_block_bytes(ScanAccounting& accounting, long long start, const unsigned char* bytes,
                      std::size_t size);

// The stream ended at `end` before the scan did, or a read failed there (`read_error`).
void take_end_of_stream(FileResult& result, ScanAccounting& accounting, long long end,
                        const std::string& read_error);

// Ends the accounting once the scan has ended: the header bytes before its end taken, and at
// levels 2 and 3 the last picture's bytes attributed, the figures worked out and file_bytes set.
void finish_accounting(FileResult& result, ScanAccounting& accounting, FileObserver& writer);
