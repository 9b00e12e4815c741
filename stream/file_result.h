// What the analysis of one file finds, and the writers that are told about it as it goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "source/container_kind.h"
#include "source/findings.h"
#include "stream/header_facts.h"
#include "stream/stream.h"
#include "stream/video_facts.h"

// The figures of a report, worked out once from the counts when the scan has ended: the same for
// every writer. Ratios of a type without bytes, or of a file without bytes, are 0.
struct FileFigures {
  long long raw_bytes = 0;      // width x height x pictures x 3
  long long ratio = 0;          // raw_bytes / file_bytes
  long long average_bytes = 0;  // file_bytes / pictures
  long long type_raw[3] = {};   // per type I, P, B: raw size, average size and ratio
  long long type_average[3] = {};
  long long type_ratio[3] = {};
};

// A picture as the scan meets it.
struct PictureEvent {
  long long index = 0;          // from 0 within the file, in bitstream order
  long long offset = 0;         // stream position of the first byte of its 00 00 01 00
  int coding_type = 0;          // picture_coding_type, 0 to 7
  int temporal_reference = -1;  // -1 when the header was cut short
  // What its picture coding extension says; an MPEG-1 picture is a progressive frame.
  int structure = 3;                // picture_structure: 1 top field, 2 bottom field, 3 frame
  int top_field_first = 0;
  int repeat_first_field = 0;
  int progressive_frame = 1;
  long long gop_index = -1;         // from 0; -1 before the first GOP header
  long long display_index = -1;     // frames before its GOP plus temporal_reference; -1 without
  long long start_ticks = -1;       // when those before it have been shown; -1 where unknown
};

// How the analysis of a file ended, or why there was none.
enum class FileEnd {
  scanning,       // not yet ended
  end_code,       // at the sequence-end code
  stopped,        // level 1 knew all it reports, or the report could no longer be written
  premature_end,  // the stream ended before its sequence-end code
  read_error,     // a read failed during the scan (read_error says why)
  cannot_open,    // the file could not be opened: no analysis
  not_video,      // its first start code is not a sequence header: no analysis
  cannot_read,    // a read failed before its first start code (read_error says why)
  no_program,     // with --program, the file holds no such program: no analysis
};

// One file's analysis: everything a writer prints about it.
struct FileResult {
  std::string file;              // the argument, as given or as a wildcard expanded it
  std::string name;              // the display name
  int level = 3;                 // the report level it was analysed at
  int width = 0;                 // horizontal_size of the first sequence header
  int height = 0;                // vertical_size of the first sequence header
  StreamStats stream_stats;      // counts, bytes and the pattern
  long long d_pictures = 0;      // pictures of coding type 4
  long long other_pictures = 0;  // pictures of coding types 0 and 5 to 7
  long long file_bytes = 0;      // where the scan ended (levels 2 and 3)
  FileEnd end = FileEnd::scanning;
  std::string read_error;         // the system's message when a read failed, else empty
  std::vector<Note> notes;        // in the order they were found
  std::vector<TimeStamp> stamps;  // those a container gave the video, in the order given
  HeaderFacts facts;
  VideoFacts video;               // the whole file's figures of time, fields and GOPs (levels 2, 3)
  FileFigures figures;            // levels 2 and 3, once the scan has ended
  PictureEvent last_picture;      // the picture whose bytes are still being counted
  std::optional<ContainerKind> container;  // with --demux, what the file is; none without
  long long container_bytes = 0;  // with --demux, the bytes of the file read
  // Without --demux, for a file that is no video stream: the container it begins as when --demux
  // finds video in its first MiB; none otherwise.
  std::optional<ContainerKind> container_with_video;
  int program = -1;  // the transport stream's program_number (with no_program, the one asked for)
  std::string profile;        // with --profile, the delivery profile's name; empty without
  bool profile_pass = false;  // with it, no rule failed and the buffer model found no fault
};

// What the scan of a file tells as it goes, in order: the part of a writer that the analysis
// sees. Each does nothing unless a writer makes it do something.
struct FileObserver {
  virtual ~FileObserver() = default;
  // The first sequence header has been read.
  virtual void begin_file(const FileResult&) {}
  // A picture has been counted.
  virtual void picture(const FileResult&, const PictureEvent&) {}
  // A picture's coded size, known once the next picture starts or the scan ends.
  virtual void picture_bytes(const FileResult&, const PictureEvent&, long long) {}
  // A group of pictures has ended (levels 2 and 3).
  virtual void gop(const FileResult&, const GopEvent&) {}
  // The scan has ended.
  virtual void end_file(const FileResult&) {}
};

// Integer division that truncates, and gives 0 where the divisor is 0.
inline long long divide_or_zero(long long dividend, long long divisor) {
  return divisor == 0 ? 0 : dividend / divisor;
}

// Works out the figures of a result from its counts, picture size and file_bytes.
void work_out_figures(FileResult& result);
