// Judging the temporal references of each GOP, and the notes of fields, sequences and GOP flags.
#include "stream/picture_notes.h"

#include <vector>

#include "stream/file_result.h"
#include "stream/header_facts.h"
#include "stream/note_watch.h"
#include "stream/picture_rows.h"

namespace {

// The references of the GOP gathered, judged: those from 0 to the highest seen that it lacks,
// and those it holds twice or more.
void judge_references(FileResult& result, NoteWatch& watch, GopReferences& references) {
  // Nothing is open before the first GOP or once a GOP has been judged. Clearing the flag here
  // means each GOP is judged at most once.
  if (!references.open) return;
  references.open = false;
  // A highest of -1 means that no reference was counted, so there is no range to judge.
  if (!references.checked || references.highest < 0) return;
  // Every reference seen is at most the highest: highest + 1 different ones, none twice, are
  // 0 to the highest once each.
  if (references.distinct == references.highest + 1 && references.repeated.none()) return;
  // For references 0, 1, 1, 3 the highest is 3 but only 3 differ, not 4, so the quick test fails;
  // the loop then puts 2 in the lacking list and 1 in the repeated one.
  std::vector<int> lacking;
  std::vector<int> repeated;
  for (int reference = 0; reference <= references.highest; ++reference) {
    const std::size_t at = static_cast<std::size_t>(reference);
    if (!references.seen.test(at)) lacking.push_back(reference);
    if (references.repeated.test(at)) repeated.push_back(reference);
  }
  // Asked before the text is built, so a note that would not be kept costs no string work.
  if (note_not_kept(watch, NoteKind::temporal_reference, references.offset)) return;
  std::string text = "temporal references 0-" + std::to_string(references.highest);
  if (!lacking.empty()) text += " lack " + row_list(lacking, 0);
  if (!lacking.empty() && !repeated.empty()) text += ",";
  if (!repeated.empty()) text += " repeat " + row_list(repeated, 0);
  add_note(result, watch, NoteKind::temporal_reference, references.picture, references.offset,
           text);
}

// The shift binds tighter than the OR: the extension supplies the bits above the header's 12.
// Without an extension its field is 0 and the header's width stands alone; an extension of 1 over
// a header value of 0 gives 4096.
int full_width(const SequenceSignature& s) {
  return s.header.width | s.extension.width_extension << 12;
}

int full_height(const SequenceSignature& s) {
  return s.header.height | s.extension.height_extension << 12;
}

// The extension's bits go above the header's 18, so an extension of 1 adds 262144 units. Widening
// before the shift keeps the shift and the multiplication in 64 bits.
long long bit_rate_of(const SequenceSignature& s) {
  return (s.header.bit_rate_value | static_cast<long long>(s.extension.bit_rate_extension) << 18) *
         bit_rate_unit;
}

// "25", "30000/1001", or the code where it is reserved.
std::string rate_text(const SequenceSignature& s) {
  long long numerator = 0;
  long long denominator = 0;
  if (!frame_rate_of(s.header.frame_rate_code, s.extension.frame_rate_extension_n,
                     s.extension.frame_rate_extension_d, numerator, denominator)) {
    return "code " + std::to_string(s.header.frame_rate_code);
  }
  return std::to_string(numerator) + (denominator == 1 ? "" : "/" + std::to_string(denominator));
}

// ", what a to b", added where a and b differ.
void add_change(std::string& text, const char* what, const std::string& a, const std::string& b) {
  // Equal values leave the text untouched, so the comma depends on whether an earlier change was
  // written: "size 352x240 to 720x480, frame rate 25 to 30000/1001".
  if (a == b) return;
  text += std::string(text.empty() ? "" : ", ") + what + " " + a + " to " + b;
}

}  // namespace

void begin_gop_references(FileResult& result, NoteWatch& watch, GopReferences& references,
                          const GopEvent& gop, long long picture) {
  // This must come before the resets below: the GOP that ends here is judged from its own bitsets,
  // and its note uses its own picture and offset.
  judge_references(result, watch, references);
  references.open = true;
  // A cut header rules out the check for the whole GOP: count_reference can clear this flag but
  // never sets it again.
  references.checked = !gop.cut;
  references.picture = picture;
  references.offset = gop.offset;
  references.frames = 0;
  // Below every valid reference, so that the first one counted, even 0, raises it.
  references.highest = -1;
  references.distinct = 0;
  references.seen.reset();
  references.repeated.reset();
  if (gop.header.broken_link) {
    add_note(result, watch, NoteKind::broken_link, picture, gop.offset,
             "GOP " + std::to_string(gop.index) +
                 " sets broken_link: its leading B pictures "
                 "cannot be shown");
  }
}

void finish_gop_references(FileResult& result, NoteWatch& watch, GopReferences& references,
                           bool end_code) {
  if (!end_code) references.open = false;
  judge_references(result, watch, references);
}

void note_leading_b(FileResult& result, NoteWatch& watch, const GopEvent& first, long long picture,
                    long long leading_b) {
  if (leading_b <= 0) return;
  add_note(result, watch, NoteKind::leading_b, picture, first.offset,
           std::to_string(leading_b) + " B picture" + (leading_b == 1 ? "" : "s") +
               " of the open first GOP before its first I picture: no decoder can show " +
               (leading_b == 1 ? "it" : "them"));
}

// Any structure other than top_field is worded as bottom, so callers must pass field pictures
// only.
void note_unpaired_field(FileResult& result, NoteWatch& watch, long long picture, long long offset,
                         int structure) {
  add_note(
      result, watch, NoteKind::unpaired_field, picture, offset,
      std::string(structure == top_field ? "top" : "bottom") + " field without its second field");
}

// Size and bit rate are compared as whole values, with the extension's high bits joined to the
// header's, so a change in either part counts.
bool same_sequence(const SequenceSignature& a, const SequenceSignature& b) {
  // The frame rate's fields compared as they are: a sequence header comes with every GOP, and
  // the rate's text is made only for a note.
  return full_width(a) == full_width(b) && full_height(a) == full_height(b) &&
         a.header.aspect_ratio_code == b.header.aspect_ratio_code &&
         a.header.frame_rate_code == b.header.frame_rate_code &&
         a.extension.frame_rate_extension_n == b.extension.frame_rate_extension_n &&
         a.extension.frame_rate_extension_d == b.extension.frame_rate_extension_d &&
         bit_rate_of(a) == bit_rate_of(b);
}

void note_sequence_change(FileResult& result, NoteWatch& watch, long long picture, long long offset,
                          const SequenceSignature& before, const SequenceSignature& after) {
  std::string text;
  // Width and height form one item, so a change in either shows both sizes in full.
  add_change(text, "size",
             std::to_string(full_width(before)) + "x" + std::to_string(full_height(before)),
             std::to_string(full_width(after)) + "x" + std::to_string(full_height(after)));
  add_change(text, "aspect ratio code", std::to_string(before.header.aspect_ratio_code),
             std::to_string(after.header.aspect_ratio_code));
  add_change(text, "frame rate", rate_text(before), rate_text(after));
  add_change(text, "bit rate", std::to_string(bit_rate_of(before)) + " bit/s",
             std::to_string(bit_rate_of(after)) + " bit/s");
  add_note(result, watch, NoteKind::sequence_change, picture, offset,
           "the sequence changes " + text);
}
