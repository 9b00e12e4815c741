// The notes on how a stream ends: no sequence-end code, a last picture cut short, bytes after
// the end code.
#pragma once

#include "stream/file_result.h"
#include "stream/note_watch.h"
#include "stream/parallel_scan.h"

// How the stream's bytes can be read again once the scan has ended: at offsets through
// `read_at` (a regular file), or not at all (a pipe, memory, a container's video: the last slice
// codes followed as the blocks passed stand in). `size` is the file's size, where it has one.
struct ReadAgain {
  ReadAt read_at = nullptr;
  void* source = nullptr;
  long long size = -1;
};

// Notes how a stream whose scan ended at `end` ends: at the end of the stream, no_end_code, or
// cut_picture when its last picture's last slice row falls short of the picture's rows (MPEG-2)
// or of the first picture's last one (MPEG-1), and that picture's rows; at the end code, on a
// regular file, data_after_end when bytes other than zeros follow it. Then closes the notes.
void note_stream_end(FileResult& result, NoteWatch& watch, const ReadAgain& again, long long end);
