// The notes found as the codes pass: unexpected codes, sequence errors, slice rows, and the bytes
// kept of the picture being read.
#include "stream/note_watch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct KindInfo {
  const char* name;
  Severity severity;
};
constexpr KindInfo kinds[note_kind_count] = {
    {"no_end_code", Severity::warning},   {"cut_picture", Severity::error},
    {"missing_slices", Severity::error},  {"data_after_end", Severity::warning},
    {"unexpected_code", Severity::warning}, {"sequence_error", Severity::error},
    {"temporal_reference", Severity::error}, {"unpaired_field", Severity::error},
    {"sequence_change", Severity::warning}, {"broken_link", Severity::warning},
    {"leading_b", Severity::warning},     {"vbv_underflow", Severity::warning},
    {"vbv_overflow", Severity::warning},  {"profile", Severity::error},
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

// Starts the bytes of an extension after its code, as far as the event carries them.
void take_extension(HeaderBytes& header, const CodeEvent& event) {
  header = HeaderBytes{};
  header.code = event.value;
  header.start = event.at + 2;
  header.wanted = event_header_bytes(extension_start_code);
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

bool tall_pictures(const FileResult& result) {
  return result.facts.mpeg == 2 && result.height > tall_picture_lines;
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

// A new picture starts at `offset`: the stream's first picture's last slice row (MPEG-1) from
// the bytes kept, and the kept bytes from the new picture on.
void begin_picture(FileResult& result, NoteWatch& watch, long long offset) {
  if (watch.keep && watch.picture == 0 && watch.first_last_row == -2 &&
      offset - watch.first_offset <= most_picture_bytes) {
    const unsigned char* bytes = kept_bytes(watch, watch.first_offset, offset);
    if (bytes != nullptr) {
      watch.first_last_row = last_slice_row(
          bytes, static_cast<std::size_t>(offset - watch.first_offset), tall_pictures(result));
    }
  }
  watch.picture = result.stream_stats.total_pictures;
  watch.picture_offset = offset;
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
  if (watch.keep && offset >= watch.kept_start) {
    watch.kept_from = std::min(watch.kept.size(), static_cast<std::size_t>(offset - watch.kept_start));
  }
}

}  // namespace

const char* note_kind_name(NoteKind kind) {
  return kinds[index_of(kind)].name;
}

Severity note_severity(NoteKind kind) {
  return kinds[index_of(kind)].severity;
}

void add_note(FileResult& result, NoteWatch& watch, NoteKind kind, long long picture,
              long long offset, const std::string& text) {
  const int k = index_of(kind);
  watch.last_offset[k] = offset;
  if (watch.found[k]++ >= most_notes_of_a_kind) return;
  result.notes.push_back(Note{kinds[k].name, severity_of(watch, kind), picture, offset, text});
}

void close_notes(FileResult& result, NoteWatch& watch) {
  for (int k = 0; k < note_kind_count; ++k) {
    const long long more = watch.found[k] - most_notes_of_a_kind;
    if (more <= 0) continue;
    result.notes.push_back(Note{kinds[k].name, severity_of(watch, static_cast<NoteKind>(k)), -1,
                                watch.last_offset[k],
                                std::to_string(more) + " more like these, the last here"});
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
  const int rows = std::min(
      most_slice_rows,
      picture_rows(2, result.height, progressive_sequence_of(sequence.bytes, sequence.have),
                   picture_structure_of(picture.bytes, picture.have)));
  std::vector<int> missing;
  for (int row = 0; row < rows; ++row) {
    if (!watch.rows.test(static_cast<std::size_t>(row))) missing.push_back(row);
  }
  if (missing.empty()) return;
  add_note(result, watch, NoteKind::missing_slices, watch.picture, watch.picture_offset,
           "slice rows 1-" + std::to_string(rows) + " lack " + row_list(missing));
}

void watch_code_event(FileResult& result, NoteWatch& watch, const CodeEvent& event) {
  const int value = event.value;
  end_pending_slice(watch);
  if (is_slice_code(value)) {
    if (!watch.rows_open) return;
    const bool tall = tall_pictures(result);
    if (tall && event.have == 0) {
      watch.pending_slice = value;
      watch.pending_byte = event.at + 2;
      return;
    }
    mark_row(watch, value, event_byte(event, 0), tall);
    return;
  }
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
    add_note(result, watch, NoteKind::unexpected_code, watch.picture, offset,
             std::string(value >= first_system_code ? "system" : "reserved") + " start code " +
                 code_text(value) + " in the video");
    return;
  }
  if (value != picture_start_code && value != sequence_header_code && value != group_start_code &&
      value != sequence_end_code) {
    return;
  }
  // A picture's slices end at the next picture, sequence header, GOP or the end code.
  check_picture_rows(result, watch);
  watch.last_header = value;
  watch.extension_taken = false;
  if (value == picture_start_code) begin_picture(result, watch, offset);
}

void watch_block_bytes(NoteWatch& watch, long long start, const unsigned char* bytes,
                       std::size_t size) {
  complete_extension(watch.sequence_extension, start, bytes, size);
  complete_extension(watch.picture_extension, start, bytes, size);
  if (watch.pending_slice >= 0 && start == watch.pending_byte && size > 0) {
    mark_row(watch, watch.pending_slice, bytes[0], true);
    watch.pending_slice = -1;
  }
  keep_bytes(watch, start, bytes, size);
}

void keep_bytes(NoteWatch& watch, long long start, const unsigned char* bytes, std::size_t size) {
  if (!watch.keep) return;
  const long long kept_end = watch.kept_start + static_cast<long long>(watch.kept.size());
  if (watch.kept.empty() || start != kept_end) {
    // The first bytes, or not the bytes after those kept: kept from here on.
    watch.kept.clear();
    watch.kept_start = start;
    watch.kept_from = 0;
  }
  // The bytes from the picture being read on, while it is not yet longer than what is kept of a
  // picture; else, and before the first picture, only the tail any picture code can start in.
  const long long tail = start - kept_tail_bytes;
  const bool whole = watch.picture_offset >= 0 && tail - watch.picture_offset <= most_picture_bytes;
  const long long needed = std::max(watch.kept_start, whole ? watch.picture_offset : tail);
  watch.kept_from = std::max(watch.kept_from, static_cast<std::size_t>(needed - watch.kept_start));
  if (watch.kept_from > watch.kept.size() / 2) {
    // Moved down only once half is no longer needed: each byte moves at most once on average.
    watch.kept.erase(watch.kept.begin(),
                     watch.kept.begin() + static_cast<std::ptrdiff_t>(watch.kept_from));
    watch.kept_start += static_cast<long long>(watch.kept_from);
    watch.kept_from = 0;
  }
  watch.kept.insert(watch.kept.end(), bytes, bytes + size);
}

const unsigned char* kept_bytes(const NoteWatch& watch, long long from, long long to) {
  const long long first = watch.kept_start + static_cast<long long>(watch.kept_from);
  const long long end = watch.kept_start + static_cast<long long>(watch.kept.size());
  if (!watch.keep || from < first || to > end || from > to) return nullptr;
  return watch.kept.data() + (from - watch.kept_start);
}
