// The notes found as the codes pass: unexpected codes, sequence errors, slice rows, and the last
// slice codes of pictures, followed block by block.
#include "stream/note_watch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "stream/header_fields.h"

namespace {

constexpr NoteKindInfo kinds[note_kind_count] = {
    {"no_end_code", Severity::warning},     {"cut_picture", Severity::error},
    {"missing_slices", Severity::error},    {"data_after_end", Severity::warning},
    {"unexpected_code", Severity::warning}, {"sequence_error", Severity::error},
    {"timestamp_gap", Severity::error},     {"temporal_reference", Severity::error},
    {"unpaired_field", Severity::error},    {"sequence_change", Severity::warning},
    {"broken_link", Severity::warning},     {"leading_b", Severity::warning},
    {"vbv_underflow", Severity::warning},   {"vbv_overflow", Severity::warning},
    {"profile", Severity::error},
};

int index_of(NoteKind kind) {
  return static_cast<int>(kind);
}

// A kind's severity; the buffer model's notes are errors under a delivery profile.
Severity severity_of(const NoteWatch& watch, NoteKind kind) {
  const bool buffer = kind == NoteKind::vbv_underflow || kind == NoteKind::vbv_overflow;
  return buffer && watch.strict_buffer ? Severity::error : kinds[index_of(kind)].severity;
}

// The start code as people read it: 0xB9.
std::string code_text(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Starts the bytes of a header or an extension after its code, as far as the event carries them.
void take_extension(HeaderBytes& header, const CodeEvent& event) {
  header = HeaderBytes{};
  header.code = event.value;
  header.start = event.at + 2;
  header.wanted = event_header_bytes(event.value);
  header.have = std::min<int>(header.wanted, event.have);
  std::memcpy(header.bytes, event.after, static_cast<std::size_t>(header.have));
}

// Completes an extension's bytes with a block that starts where those it holds end.
void complete_extension(HeaderBytes& header, long long start, const unsigned char* bytes,
                        std::size_t size) {
  if (header.have >= header.wanted || header.start + header.have != start) return;
  const std::size_t taken = std::min(static_cast<std::size_t>(header.wanted - header.have), size);
  std::memcpy(header.bytes + header.have, bytes, taken);
  header.have += static_cast<int>(taken);
}

bool tall_pictures(const FileResult& result, const NoteWatch& watch) {
  return result.facts.mpeg == 2 && watch.picture_lines > tall_picture_lines;
}

// Marks the row of a slice of the picture being read.
void mark_row(NoteWatch& watch, int value, int next_byte, bool tall) {
  const int row = slice_row(value, next_byte, tall);
  if (row < most_slice_rows) watch.rows.set(static_cast<std::size_t>(row));
}

// The slice waiting for its extension byte, marked without it: the stream ended first.
void end_pending_slice(NoteWatch& watch) {
  if (watch.pending_slice < 0) return;
  mark_row(watch, watch.pending_slice, -1, true);
  watch.pending_slice = -1;
}

// How the bytes end (as NoteWatch::block_tail tells) once `size` more have passed.
int tail_after(int tail, const unsigned char* bytes, std::size_t size) {
  // The last 3 bytes tell it alone; fewer go on from the tail before them.
  const std::size_t from = size >= 3 ? size - 3 : 0;
  if (size >= 3) tail = 0;
  for (std::size_t i = from; i < size; ++i) {
    if (bytes[i] == 0) {
      tail = tail == 1 || tail == 2 ? 2 : 1;
    } else {
      tail = bytes[i] == 1 && tail == 2 ? 3 : 0;
    }
  }
  return tail;
}

// True when a prefix's 0x01 is at j in the block (from -1 on, where the block's first byte is its
// value), its zeros before it in the block or in the bytes before.
bool prefix_one_at(const NoteWatch& watch, long long j) {
  const unsigned char* b = watch.block;
  if (j >= 2) return b[j] == 1 && b[j - 1] == 0 && b[j - 2] == 0;
  if (j == 1) return b[1] == 1 && b[0] == 0 && (watch.block_tail == 1 || watch.block_tail == 2);
  if (j == 0) return b[0] == 1 && watch.block_tail == 2;
  return watch.block_tail == 3;
}

// True when one of the 8 bytes from `bytes` on is 0x00: a byte of 0x00 is the only one whose
// borrow, after 1 is taken from each byte, reaches its top bit while that bit was clear.
bool has_zero_byte(const unsigned char* bytes) {
  constexpr std::uint64_t ones = ~std::uint64_t{0} / 255;
  constexpr std::uint64_t tops = ones << 7;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return ((word - ones) & ~word & tops) != 0;
}

// The last slice code whose value byte the block holds and whose prefix starts in [from, before)
// (stream positions), searched backwards from the end; none where no such code is there.
SliceSeen last_slice_in_block(const NoteWatch& watch, long long from, long long before) {
  const long long size = static_cast<long long>(watch.block_size);
  // j is where a prefix's 0x01 is, in the block: its value byte is in the block, its first zero
  // in [from, before).
  long long j = std::min(size - 2, before - watch.block_start + 1);
  const long long lowest = std::max<long long>(-1, from - watch.block_start + 2);
  const long long lowest_inside = std::max<long long>(2, lowest);
  const unsigned char* b = watch.block;
  for (; j >= lowest; --j) {
    // Invariant: no prefix whose 0x01 is after j holds a slice code. Eight bytes from j - 9 on
    // without a 0x00 hold the first zero of no prefix whose 0x01 is at j - 7 to j; a byte other
    // than 0x00 and 0x01 at j - 2 is neither zero of a prefix whose 0x01 is at j or j - 1, nor
    // the 0x01 of one at j - 2. Slices are short: a search from a block's end soon ends.
    while (j >= lowest && j >= 9 && !has_zero_byte(b + j - 9)) j -= 8;
    while (j >= lowest_inside && b[j - 2] > 1) j -= 3;
    if (j < lowest) break;
    if (!prefix_one_at(watch, j) || !is_slice_code(b[j + 1])) continue;
    SliceSeen slice;
    slice.at = watch.block_start + j;
    slice.value = b[j + 1];
    slice.next_byte = j + 2 < size ? b[j + 2] : -1;
    return slice;
  }
  return SliceSeen{};
}

// True when the slice belongs to the picture being read: its prefix starts at the picture's
// code or after it.
bool in_picture(const NoteWatch& watch, const SliceSeen& slice) {
  return slice.at >= 0 && slice.at - 2 >= watch.picture_offset;
}

// The last slice code of the picture being read whose prefix starts before stream position
// `before`, a code the scan hands out now: that of the block where it is before `before`, else
// one the block holds before it, else that of the blocks before.
SliceSeen last_slice_before(const NoteWatch& watch, long long before) {
  const SliceSeen& last = watch.block_slice;
  if (last.at >= 0 && last.at - 2 >= before) {
    // The block is the one the code is in, or the code was handed out after it came and the
    // search finds nothing before the code in it.
    const SliceSeen found = last_slice_in_block(watch, watch.picture_offset, before);
    if (found.at >= 0) return found;
  } else if (in_picture(watch, last)) {
    return last;
  }
  for (const SliceSeen* earlier : {&watch.earlier_unsettled, &watch.earlier_slice}) {
    if (in_picture(watch, *earlier) && earlier->at - 2 < before) return *earlier;
  }
  return SliceSeen{};
}

// The block followed is left for the next: its slice codes of the picture being read join those
// of the blocks before. A code handed out from now on starts no earlier than code_lag_bytes
// before its end, so that only the last slice code before there and the one after it, if any,
// can be the last of a picture that such a code ends.
void settle_slices(NoteWatch& watch) {
  const long long settled_before =
      watch.block_start + static_cast<long long>(watch.block_size) - code_lag_bytes;
  const auto settled = [&](const SliceSeen& slice) {
    return in_picture(watch, slice) && slice.at - 2 < settled_before;
  };
  const auto unsettled = [&](const SliceSeen& slice) {
    return in_picture(watch, slice) && slice.at - 2 >= settled_before;
  };
  const SliceSeen before_it = in_picture(watch, watch.block_settled) ? watch.block_settled
                              : settled(watch.earlier_unsettled)     ? watch.earlier_unsettled
                                                                     : watch.earlier_slice;
  watch.earlier_unsettled = unsettled(watch.block_slice)         ? watch.block_slice
                            : unsettled(watch.earlier_unsettled) ? watch.earlier_unsettled
                                                                 : SliceSeen{};
  watch.earlier_slice = before_it;
}

// The row of a slice, of a picture whose bytes end at `end`: -1 for none.
int row_of(const SliceSeen& slice, long long end, bool tall) {
  if (slice.at < 0) return -1;
  return slice_row(slice.value, slice.at + 2 < end ? slice.next_byte : -1, tall);
}

// The vertical_size of the latest sequence header, or the result's where none was taken whole:
// the rows of a stream's pictures are those of the sequence they are in.
int sequence_lines(const FileResult& result, const NoteWatch& watch) {
  const HeaderBytes& header = watch.sequence_header;
  if (header.have < 3) return result.height;
  return vertical_size_of(header.bytes);
}

// MPEG-1 with the slices followed: the last slice row of the first picture of its size, which
// the picture at `offset` ends.
[[gnu::noinline]] void take_first_last_row(const FileResult& result, NoteWatch& watch,
                                           long long offset) {
  const SliceSeen last = watch.closed ? watch.closed_slice : last_slice_before(watch, offset);
  watch.first_last_row = row_of(last, offset, tall_pictures(result, watch));
}

// A new picture starts at `offset`: the last slice row (MPEG-1) of the first picture of its size,
// from the slices followed, and the slices of the new picture from here on.
void begin_picture(FileResult& result, NoteWatch& watch, long long offset) {
  const int lines = sequence_lines(result, watch);
  if (watch.first_offset >= 0 && lines != watch.picture_lines) {
    // A stream of another size joined to this one: its first picture is the one compared.
    watch.first_offset = -1;
    watch.second_offset = -1;
    watch.first_last_row = -2;
  }
  if (watch.keep && watch.first_offset >= 0 && watch.second_offset < 0 &&
      watch.first_last_row == -2) [[unlikely]] {
    take_first_last_row(result, watch, offset);
  }
  watch.picture = result.stream_stats.total_pictures;
  watch.picture_offset = offset;
  watch.picture_lines = lines;
  if (watch.first_offset < 0) {
    watch.first_offset = offset;
  } else if (watch.second_offset < 0) {
    watch.second_offset = offset;
  }
  // Rows are looked at only where slice codes come.
  watch.rows_open = watch.slices;
  if (watch.slices) watch.rows.reset();
  watch.picture_extension.have = 0;
  watch.picture_extension.code = 0;
  watch.closed = false;
  // A slice code of the blocks before after the picture's own is the picture's.
  watch.earlier_slice = SliceSeen{};
  if (!in_picture(watch, watch.earlier_unsettled)) watch.earlier_unsettled = SliceSeen{};
}

}  // namespace

void add_note(FileResult& result, NoteWatch& watch, NoteKind kind, long long picture,
              long long offset, const std::string& text) {
  if (!watch.on) return;
  const int k = index_of(kind);
  add_capped_note(result.notes, watch.tallies[k],
                  Note{kinds[k].name, severity_of(watch, kind), picture, offset, text});
}

bool note_not_kept(NoteWatch& watch, NoteKind kind, long long offset) {
  return !watch.on || counted_past_cap(watch.tallies[index_of(kind)], offset);
}

void close_notes(FileResult& result, NoteWatch& watch) {
  for (int k = 0; k < note_kind_count; ++k) {
    close_tally(result.notes, watch.tallies[k], kinds[k].name,
                severity_of(watch, static_cast<NoteKind>(k)));
  }
}

void watch_slices(NoteWatch& watch, bool slices) {
  watch.slices = slices;
  watch.rows_open = slices && watch.picture >= 0;
  watch.rows.reset();
}

void check_picture_rows(FileResult& result, NoteWatch& watch) {
  end_pending_slice(watch);
  if (!watch.rows_open) return;
  watch.rows_open = false;
  if (!watch.slices || result.facts.mpeg != 2) return;
  const HeaderBytes& sequence = watch.sequence_extension;
  const HeaderBytes& picture = watch.picture_extension;
  const int rows =
      std::min(most_slice_rows, picture_rows(2, watch.picture_lines,
                                             progressive_sequence_of(sequence.bytes, sequence.have),
                                             picture_structure_of(picture.bytes, picture.have)));
  std::vector<int> missing;
  for (int row = 0; row < rows; ++row) {
    if (!watch.rows.test(static_cast<std::size_t>(row))) missing.push_back(row);
  }
  if (missing.empty() || note_not_kept(watch, NoteKind::missing_slices, watch.picture_offset)) {
    return;
  }
  add_note(result, watch, NoteKind::missing_slices, watch.picture, watch.picture_offset,
           "slice rows 1-" + std::to_string(rows) + " lack " + row_list(missing));
}

void watch_slice_event(const FileResult& result, NoteWatch& watch, const CodeEvent& event) {
  end_pending_slice(watch);
  if (!watch.rows_open) return;
  const bool tall = tall_pictures(result, watch);
  if (tall && event.have == 0) {
    watch.pending_slice = event.value;
    watch.pending_byte = event.at + 2;
    return;
  }
  mark_row(watch, event.value, event_byte(event, 0), tall);
}

namespace {

// A picture, sequence header, GOP or end code ends the slices of the picture before: its rows
// checked where slice codes came, the code now the header that extensions after it belong to.
inline void end_picture_slices(FileResult& result, NoteWatch& watch, int value) {
  if (watch.pending_slice >= 0 || watch.rows_open) [[unlikely]] {
    check_picture_rows(result, watch);
  }
  watch.last_header = value;
  watch.extension_taken = false;
}

// watch_code_event for any code but a picture's.
[[gnu::noinline]] void watch_other_code(FileResult& result, NoteWatch& watch,
                                        const CodeEvent& event) {
  const int value = event.value;
  if (is_slice_code(value)) {
    watch_slice_event(result, watch, event);
    return;
  }
  end_pending_slice(watch);
  const long long offset = event.at - 2;  // the first byte of its 00 00 01
  if (value == extension_start_code) {
    if (watch.extension_taken) return;
    watch.extension_taken = true;
    if (watch.last_header == sequence_header_code) take_extension(watch.sequence_extension, event);
    if (watch.last_header == picture_start_code) take_extension(watch.picture_extension, event);
    return;
  }
  if (value == sequence_error_code) {
    add_note(result, watch, NoteKind::sequence_error, watch.picture, offset, "sequence error code");
    return;
  }
  if (is_unexpected_code(value)) {
    if (note_not_kept(watch, NoteKind::unexpected_code, offset)) return;
    add_note(result, watch, NoteKind::unexpected_code, watch.picture, offset,
             std::string(value >= first_system_code ? "system" : "reserved") + " start code " +
                 code_text(value) + " in the video");
    return;
  }
  if (!ends_picture(value)) return;
  end_picture_slices(result, watch, value);
  if (value == sequence_header_code) take_extension(watch.sequence_header, event);
}

}  // namespace

void watch_code_event(FileResult& result, NoteWatch& watch, const CodeEvent& event) {
  const int value = event.value;
  // Picture codes, the most of those that come here, first.
  if (value == picture_start_code) {
    end_picture_slices(result, watch, value);
    begin_picture(result, watch, event.at - 2);
    return;
  }
  watch_other_code(result, watch, event);
}

void close_followed_slices(NoteWatch& watch, const CodeEvent& event) {
  const int value = event.value;
  if (!ends_picture(value)) return;
  if (watch.closed || watch.picture < 0) return;
  watch.closed_slice = last_slice_before(watch, event.at - 2);
  watch.closed = true;
}

void watch_block_bytes(NoteWatch& watch, long long start, const unsigned char* bytes,
                       std::size_t size) {
  complete_extension(watch.sequence_header, start, bytes, size);
  complete_extension(watch.sequence_extension, start, bytes, size);
  complete_extension(watch.picture_extension, start, bytes, size);
  if (watch.pending_slice >= 0 && start == watch.pending_byte && size > 0) {
    mark_row(watch, watch.pending_slice, bytes[0], true);
    watch.pending_slice = -1;
  }
  follow_block(watch, start, bytes, size);
}

void follow_block(NoteWatch& watch, long long start, const unsigned char* bytes, std::size_t size) {
  if (!watch.keep || size == 0) return;
  SliceSeen& last = watch.block_slice;
  const bool follows = watch.block != nullptr &&
                       start == watch.block_start + static_cast<long long>(watch.block_size);
  // The byte after a slice code that ended the block before, then that code among the picture's.
  if (follows && last.at >= 0 && last.next_byte < 0 && last.at + 2 == start) {
    last.next_byte = bytes[0];
  }
  // Even past the code that closed the picture being read: a slice code the blocks passed may
  // belong to the next picture, whose code waits for its header bytes.
  if (watch.block != nullptr) settle_slices(watch);
  // Not the bytes after the block before: no prefix runs into this one.
  watch.block_tail = follows ? watch.end_tail : 0;
  watch.end_tail = tail_after(watch.block_tail, bytes, size);
  watch.block = bytes;
  watch.block_start = start;
  watch.block_size = size;
  // A code before the picture being read belongs to no picture still to be looked at.
  const long long from = std::max(watch.picture_offset, start - 3);
  const long long end = start + static_cast<long long>(size);
  last = last_slice_in_block(watch, from, end);
  watch.block_settled = last.at < 0 || last.at - 2 < end - code_lag_bytes
                            ? last
                            : last_slice_in_block(watch, from, end - code_lag_bytes);
}

int last_slice_row_seen(const NoteWatch& watch, long long end, bool tall) {
  if (watch.closed) return row_of(watch.closed_slice, end, tall);
  const SliceSeen last = in_picture(watch, watch.block_slice)         ? watch.block_slice
                         : in_picture(watch, watch.earlier_unsettled) ? watch.earlier_unsettled
                         : in_picture(watch, watch.earlier_slice)     ? watch.earlier_slice
                                                                      : SliceSeen{};
  return row_of(last, end, tall);
}
