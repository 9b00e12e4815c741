// The groups of pictures of a stream: each GOP as it ends, and what their lengths and anchor
// distances have most in common.
#pragma once

#include <map>

#include "stream/header_fields.h"

// A group of pictures, from its GOP header to the next GOP header or the end of the scan.
struct GopEvent {
  long long index = 0;          // from 0 within the file
  long long offset = 0;         // stream position of the first byte of its 00 00 01 B8
  long long frames = 0;         // frame pictures, field pairs and unpaired fields
  long long pictures = 0;
  long long type_pictures[3] = {};  // I, P, B
  long long bytes = 0;              // to the next GOP header or the end of the scan
  GopHeaderFields header;           // its time code, closed_gop and broken_link
  bool cut = false;  // its header was cut short: no flags, no time code
};

// What the GOPs of one stream say, kept in a few counts and two small histograms.
struct GopFacts {
  long long count = 0;            // GOPs begun
  bool pending = false;           // a GOP header has been read whose GOP has not yet begun
  GopEvent next;                  // that header
  bool open = false;              // a GOP has begun and not ended
  GopEvent current;
  long long frames_before = 0;    // frames before the current GOP
  long long min_frames = -1;
  long long max_frames = -1;
  long long first_frames = 0;
  bool first_closed = false;
  long long leading_b = 0;        // B pictures of an open first GOP shown before its first I
  int first_i_reference = -1;     // temporal_reference of the first GOP's first I picture
  std::map<long long, long long> middle_lengths;  // frames of each GOP but the first and last
  // Frames between anchors in display order: most in an array, counted at every anchor without a
  // search; the rare longer ones in a map.
  long long near_distances[64] = {};
  std::map<long long, long long> far_distances;
  long long last_anchor = -1;     // display_index of the last I or P picture
  long long n = -1;               // the most common length; -1 where none is common enough
  long long m = -1;               // the most common anchor distance; -1 likewise
};

// Notes a GOP header whose 00 00 01 B8 starts at `offset`, with its bytes: its GOP begins with
// the next picture, or when the next GOP header or the end of the scan comes first.
void note_gop_header(GopFacts& gops, long long offset, const unsigned char* bytes, int have);

// Begins the GOP whose header is pending, `frames_before` frames into the stream; returns true
// with the GOP that it ends in `ended`, where one was open.
bool begin_pending_gop(GopFacts& gops, long long frames_before, GopEvent& ended);

// Counts a picture of the open GOP: its coding type, temporal_reference and display_index
// (-1 where unknown), and the frames it adds (0 for the second field of a pair).
void count_gop_picture(GopFacts& gops, int coding_type, int temporal_reference,
                       long long display_index, long long frames);

// Ends the last GOP where the scan ended, at `end`, once a pending GOP has begun; returns true
// with it in `ended`, where one was open. Works out n and m.
bool finish_gops(GopFacts& gops, long long end, GopEvent& ended);
