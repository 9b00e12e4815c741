// The rules of the delivery formats a stream may be meant for (DVD-Video, Video CD, Super Video
// CD, ATSC), each failure a note of kind profile.
#pragma once

#include <string>

struct FileResult;
struct NoteWatch;

// A delivery format's name and the rate and buffer its buffer model runs at.
struct DeliveryProfile {
  const char* name;     // "dvd", as --profile names it
  long long rate;       // bit/s: the most the format's decoders are fed at
  long long buffer;     // bits: its decoders' buffer
};

// The profile of that name; null for none.
const DeliveryProfile* find_profile(const std::string& name);

// Notes each rule of the profile that the stream fails, naming the rule, its limit and what was
// measured; then whether it passes (no profile note, no note of the buffer model) in the result.
void check_profile(FileResult& result, NoteWatch& watch, const DeliveryProfile& profile);
