// How a stream ends, told from the bytes of its last picture and the bytes after its end code.
#include "stream/end_notes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The bytes after an end code looked at: zeros alone are padding, and a sequence header among
// the first of them starts a stream joined to this one.
constexpr std::size_t bytes_after_end_read = 4096;

// Reads [from, from + size) again into `bytes`; false where a read fails or comes back short.
bool read_again(const ReadAgain& again, long long from, std::size_t size,
                std::vector<unsigned char>& bytes) {
  bytes.resize(size);
  std::size_t got = 0;
  std::string error;
  while (got < size) {
    const long long n = again.read_at(again.source, bytes.data() + got, size - got,
                                      from + static_cast<long long>(got), error);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The last slice row of the picture being read, or read again in [from, to): -1 when no slice
// starts there, -2 when its bytes are read again and are too many to look at or cannot be had.
int last_row_of(const FileResult& result, const NoteWatch& watch, const ReadAgain& again,
                long long from, long long to) {
  const bool tall = result.facts.mpeg == 2 && watch.picture_lines > tall_picture_lines;
  // Its last slice codes were followed as the blocks passed, however long it is.
  if (again.read_at == nullptr) return last_slice_row_seen(watch, to, tall);
  if (to - from > most_picture_bytes) return -2;
  const std::size_t size = static_cast<std::size_t>(to - from);
  std::vector<unsigned char> bytes;
  if (!read_again(again, from, size, bytes)) return -2;
  return last_slice_row(bytes.data(), size, tall);
}

// The last row a whole picture's slices reach: the picture's last row in MPEG-2; in MPEG-1,
// where a slice may run over rows, the first picture's last slice row, or the last row where the
// first picture is the last. -2 where it cannot be told.
int whole_last_row(const FileResult& result, NoteWatch& watch, const ReadAgain& again) {
  if (result.facts.mpeg == 2) {
    const HeaderBytes& sequence = watch.sequence_extension;
    const HeaderBytes& picture = watch.picture_extension;
    return picture_rows(2, watch.picture_lines,
                        progressive_sequence_of(sequence.bytes, sequence.have),
                        picture_structure_of(picture.bytes, picture.have)) -
           1;
  }
  if (watch.second_offset < 0) return picture_rows(1, watch.picture_lines, 0, frame_picture) - 1;
  if (watch.first_last_row == -2 && again.read_at != nullptr) {
    watch.first_last_row = last_row_of(result, watch, again, watch.first_offset, watch.second_offset);
  }
  return watch.first_last_row;
}

// The stream ended before its end code: after a whole last picture, or in it.
void note_missing_end(FileResult& result, NoteWatch& watch, const ReadAgain& again, long long end) {
  if (watch.picture < 0) {
    add_note(result, watch, NoteKind::no_end_code, -1, end, "no sequence-end code, and no picture");
    return;
  }
  const int last_row = last_row_of(result, watch, again, watch.picture_offset, end);
  const int whole_row = whole_last_row(result, watch, again);
  if (last_row == -2) {
    add_note(result, watch, NoteKind::no_end_code, watch.picture, end,
             "no sequence-end code; the last picture is too long to tell whether it is whole");
  } else if (whole_row >= 0 && last_row < whole_row) {
    add_note(result, watch, NoteKind::cut_picture, watch.picture, end,
             last_row < 0 ? "the stream ends before the last picture's first slice"
                          : "the stream ends in slice row " + std::to_string(last_row + 1) +
                                " of " + std::to_string(whole_row + 1));
    // The rows it lacks are those the stream lost, which the note says.
    watch.rows_open = false;
  } else {
    add_note(result, watch, NoteKind::no_end_code, watch.picture, end,
             "no sequence-end code after the last picture");
  }
  check_picture_rows(result, watch);
}

// Bytes after the end code of a regular file: its size tells how many, and one read of the first
// of them whether they are zeros alone and whether a sequence header begins them.
void note_bytes_after_end(FileResult& result, NoteWatch& watch, const ReadAgain& again,
                          long long end) {
  if (again.read_at == nullptr || again.size <= end) return;
  const long long after = again.size - end;
  std::vector<unsigned char> bytes;
  const std::size_t size = static_cast<std::size_t>(
      std::min<long long>(after, static_cast<long long>(bytes_after_end_read)));
  if (!read_again(again, end, size, bytes)) return;
  const auto first = std::find_if(bytes.begin(), bytes.end(), [](unsigned char b) { return b; });
  // Zeros to the end of the file are padding.
  if (first == bytes.end() && static_cast<long long>(size) == after) return;
  const std::ptrdiff_t zeros = first - bytes.begin();
  const bool header = first != bytes.end() && zeros >= 2 && *first == 0x01 &&
                      first + 1 != bytes.end() && first[1] == sequence_header_code;
  add_note(result, watch, NoteKind::data_after_end, -1, end,
           std::to_string(after) + " bytes after the sequence-end code" +
               (header ? ", starting with a sequence header" : ""));
}

}  // namespace

void note_stream_end(FileResult& result, NoteWatch& watch, const ReadAgain& again, long long end) {
  if (result.end == FileEnd::premature_end) note_missing_end(result, watch, again, end);
  if (result.end == FileEnd::end_code) note_bytes_after_end(result, watch, again, end);
  close_notes(result, watch);
}
