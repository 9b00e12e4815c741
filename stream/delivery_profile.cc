// The delivery formats' rules, checked once the scan has ended, on the facts it gathered.
#include "stream/delivery_profile.h"

#include <string>
#include <vector>

#include "stream/file_result.h"
#include "stream/note_watch.h"

namespace {

// The limits of DVD-Video (MPEG-2 Main@Main, 9.8 Mbit/s), Video CD 2.0 (MPEG-1, 1,150,000 bit/s,
// 40 KiB of buffer), Super Video CD (MPEG-2, 2.6 Mbit/s) and ATSC A/53 (19.4 Mbit/s, 7,995,392 bits
// of buffer), as the manual page says where each comes from.
constexpr DeliveryProfile profiles[] = {
    {"dvd", 9800000, 1835008},
    {"vcd", 1150000, 327680},
    {"svcd", 2600000, 1835008},
    {"atsc", 19400000, 7995392},
};

// A picture size at a frame rate.
struct Format {
  int width;
  int height;
  // The rate is kept as a fraction and compared part by part, never reduced or turned into a
  // decimal, so an entry must be written just as frame_rate gives it: 25 frames/s is 25 and 1, not
  // 25000 and 1000.
  long long numerator;
  long long denominator;
};

const std::vector<Format> dvd_formats = {
    {720, 480, 30000, 1001}, {704, 480, 30000, 1001}, {352, 480, 30000, 1001},
    {352, 240, 30000, 1001}, {720, 576, 25, 1},       {704, 576, 25, 1},
    {352, 576, 25, 1},       {352, 288, 25, 1},
};
const std::vector<Format> vcd_formats = {
    {352, 240, 30000, 1001}, {352, 240, 24000, 1001}, {352, 288, 25, 1}};
const std::vector<Format> svcd_formats = {{480, 480, 30000, 1001}, {480, 576, 25, 1}};

// ATSC's sizes at 24000/1001, 24, 30000/1001 and 30 frames/s, and all but 1920 x 1080 at
// 60000/1001 and 60 too: 1920 x 1088 coded lines x 60 is 125,337,600 samples a second, twice the
// 62,668,800 that Main@High holds.
std::vector<Format> atsc_formats() {
  // Built as the product of sizes and rates: 4 formats for 1920 x 1080 and 6 for each of the other
  // three sizes, 22 in all.
  std::vector<Format> formats;
  const int sizes[4][2] = {{1920, 1080}, {1280, 720}, {704, 480}, {640, 480}};
  const long long rates[6][2] = {{24000, 1001}, {24, 1}, {30000, 1001}, {30, 1}, {60000, 1001}, {60, 1}};
  for (const auto& size : sizes) {
    // Takes the first 4 rates for 1080 lines, so the two 60 Hz rates must stay last in the table
    // above.
    const int rates_at_size = size[1] == 1080 ? 4 : 6;
    for (int i = 0; i < rates_at_size; ++i) {
      formats.push_back({size[0], size[1], rates[i][0], rates[i][1]});
    }
  }
  return formats;
}

// What the checks share for one call of check_profile. It holds references only, so it must not
// outlive the result, watch and profile it was made from.
struct Checker {
  FileResult& result;
  NoteWatch& watch;
  const DeliveryProfile& profile;
  // A failed rule: "dvd: <rule>, <found>".
  void fail(const std::string& rule, const std::string& found) {
    add_note(result, watch, NoteKind::profile, -1, 0,
             std::string(profile.name) + ": " + rule + ", " + found);
  }
};

// A whole rate drops its denominator: 25 and 1 give "25", 30000 and 1001 give "30000/1001".
std::string rate_of(long long numerator, long long denominator) {
  return std::to_string(numerator) + (denominator == 1 ? "" : "/" + std::to_string(denominator));
}

// Fails unless the stream is of the MPEG version wanted and, where `levels` lists any, its profile
// and level text equals one of them exactly. An empty list accepts every level, reserved ones too.
void check_mpeg(Checker& c, int mpeg, const std::vector<std::string>& levels) {
  const HeaderFacts& facts = c.result.facts;
  const std::string level = profile_level_text(facts);
  std::string wanted = mpeg == 1 ? "MPEG-1" : "MPEG-2";
  // Joins the levels into the rule's text: Main@Main and Main@High give "MPEG-2 Main@Main or
  // Main@High".
  for (std::size_t i = 0; i < levels.size(); ++i) wanted += (i == 0 ? " " : " or ") + levels[i];
  bool ok = facts.mpeg == mpeg;
  if (ok && !levels.empty()) {
    ok = false;
    for (const std::string& l : levels) ok = ok || l == level;
  }
  if (!ok) {
    c.fail(wanted, facts.mpeg == 1 ? "MPEG-1 found"
                                   : "MPEG-2 " + (level.empty() ? "of a reserved level" : level) +
                                         " found");
  }
}

// Passes on the first format whose size and rate both match exactly. A stream whose frame rate is
// not known matches none, so it fails whatever its size.
void check_format(Checker& c, const std::vector<Format>& formats, const std::string& rule) {
  const FileResult& r = c.result;
  long long numerator = 0;
  long long denominator = 0;
  const bool rated = frame_rate(r.facts, numerator, denominator);
  for (const Format& f : formats) {
    if (f.width == r.width && f.height == r.height && rated && f.numerator == numerator &&
        f.denominator == denominator) {
      return;
    }
  }
  c.fail(rule, std::to_string(r.width) + "x" + std::to_string(r.height) + " at " +
                   (rated ? rate_of(numerator, denominator) : "an unknown rate") + " found");
}

// GOPs of at most 15 frames at 25 frames/s, 18 at the others.
void check_gops(Checker& c) {
  const FileResult& r = c.result;
  long long numerator = 0;
  long long denominator = 0;
  frame_rate(r.facts, numerator, denominator);
  // The limit itself passes: at 30000/1001 a GOP of 18 frames is accepted and one of 19 fails.
  const long long most = numerator == 25 && denominator == 1 ? 15 : 18;
  const long long longest = r.video.gops.max_frames;
  if (longest > most) {
    c.fail("GOPs of at most " + std::to_string(most) + " frames at " +
               rate_of(numerator, denominator) + " frames/s",
           "one of " + std::to_string(longest) + " found");
  }
}

// A negative value stands for one the headers don't give, and fails as "none found" rather than
// passing as a small number.
void check_at_most(Checker& c, const std::string& what, long long value, long long most,
                   const char* unit) {
  if (value < 0 || value > most) {
    c.fail(what + " at most " + std::to_string(most) + " " + unit,
           value < 0 ? std::string("none found") : std::to_string(value) + " found");
  }
}

}  // namespace

// The name must match exactly, case included; any other gives null. The pointer is into the
// constant table, so the caller never frees it.
const DeliveryProfile* find_profile(const std::string& name) {
  for (const DeliveryProfile& profile : profiles) {
    if (name == profile.name) return &profile;
  }
  return nullptr;
}

// Runs the rules of the named format, each failure becoming a note, then draws the verdict from
// the notes. A failed rule doesn't stop the later ones, so one call reports every rule broken.
void check_profile(FileResult& result, NoteWatch& watch, const DeliveryProfile& profile) {
  Checker c{result, watch, profile};
  const std::string name = profile.name;
  const HeaderFacts& facts = result.facts;
  const long long buffer = vbv_buffer_size(facts);
  const long long rate = bit_rate(facts);
  // The last branch takes every name not tested before it, so a profile added to the table without
  // a branch of its own would be checked as ATSC.
  if (name == "dvd") {
    check_mpeg(c, 2, {"Main@Main"});
    check_format(c, dvd_formats,
                 "720, 704 or 352 x 480 at 30000/1001 or x 576 at 25 (352 x 240 or 288 too)");
    const int code = facts.aspect_ratio_code;
    // Code 2 passes at any size, code 3 only at widths 720 and 704: 352 x 480 with code 3 fails
    // here though its size is allowed.
    if (!(code == 2 || (code == 3 && (result.width == 720 || result.width == 704)))) {
      c.fail("aspect 4:3, or 16:9 at 720 and 704", "aspect code " + std::to_string(code) +
                                                        " at " + std::to_string(result.width) +
                                                        " found");
    }
  } else if (name == "vcd") {
    check_mpeg(c, 1, {});
    check_format(c, vcd_formats, "352 x 240 at 30000/1001 or 24000/1001, 352 x 288 at 25");
    // A negative rate differs from the exact one too, so it fails here and is worded as variable.
    if (rate != profile.rate) {
      c.fail("header bit rate 1150000 bit/s",
             rate < 0 ? std::string("a variable rate found") : std::to_string(rate) + " found");
    }
  } else if (name == "svcd") {
    check_mpeg(c, 2, {});
    check_format(c, svcd_formats, "480 x 480 at 30000/1001, 480 x 576 at 25");
  } else {
    check_mpeg(c, 2, {"Main@Main", "Main@High"});
    check_format(c, atsc_formats(),
                 "1920 x 1080 at 24000/1001, 24, 30000/1001 or 30, 1280 x 720, 704 x 480 or "
                 "640 x 480 at those, 60000/1001 or 60");
  }
  // Video CD's rate is exact, checked above; the others' a ceiling (ATSC's bit_rate_value of at
  // most 48,500, 19.4 Mbit/s).
  if (name != "vcd") check_at_most(c, "header bit rate", rate, profile.rate, "bit/s");
  check_at_most(c, "vbv_buffer_size", buffer, profile.buffer, "bits");
  if (name != "atsc") check_gops(c);
  if (name == "dvd" && result.video.gops_without_sequence > 0) {
    c.fail("a sequence header before every GOP",
           std::to_string(result.video.gops_without_sequence) + " without found");
  }
  result.profile = profile.name;
  // Must come after all the checks, whose notes it reads. Underflow and overflow notes already in
  // the result count too, so a stream that keeps every rule above can still fail.
  result.profile_pass = true;
  for (const Note& note : result.notes) {
    if (note.kind == "profile" || note.kind == "vbv_underflow" || note.kind == "vbv_overflow") {
      result.profile_pass = false;
    }
  }
}
