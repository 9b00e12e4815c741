// Accounting for each picture of a stream: counts and bytes by type, and the recurring type
// pattern.
#pragma once

#include "stream/file_result.h"

// Clears the statistics of a result for a new file, the recorded pattern included.
void reset_stream_stats(FileResult& result);

// Called with is_picture 1 for a picture whose start code ends at stream position `here` and
// whose two header bytes are b0 and c (-1 each where the stream ended first): attributes the
// bytes since the last picture start code to the previous picture's type, takes the new
// picture's coding type, counts it, feeds the pattern and, at levels 2 and 3, tells the writer
// of the previous picture's bytes and of the new picture. Called with is_picture 0 once at the
// end of a scan, with `here` where the scan ended, it only attributes the last picture's bytes.
void count_picture(FileResult& result, int is_picture, long long here, int b0, int c,
                   FileObserver& writer);
