// MPEG-1 system streams and MPEG-2 program streams (ISO/IEC 11172-1, 13818-1): packs, system
// headers and PES packets, the payload of the first video stream passed on.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "scan/prefix_scan.h"
#include "source/container.h"
#include "source/program_reader.h"
#include "source/program_segments.h"
#include "source/time_stamps.h"

namespace {

constexpr int system_header_code = 0xBB;  // the first of the codes followed by a 16-bit length
constexpr int program_end_code = 0xB9;    // ends a program stream, as between files joined
constexpr int first_video_id = 0xE0;
constexpr int last_video_id = 0xEF;

// Passes over `count` bytes of the file; returns false at its end.
bool skip_bytes(ByteStream& input, long long count) {
  while (count > 0) {
    if (input.cursor == input.limit && !refill(input)) return false;
    const long long here = input.limit - input.cursor;
    const long long taken = std::min(here, count);
    input.cursor += taken;
    count -= taken;
  }
  return true;
}

// Reads a 16-bit field; -1 at the end of the file.
long long read_length(ByteStream& input) {
  const int high = read_byte(input);
  const int low = read_byte(input);
  return high < 0 || low < 0 ? -1 : high << 8 | low;
}

// Reads `count` bytes into `bytes`; returns false at the end of the file.
bool read_bytes(ByteStream& input, unsigned char* bytes, int count) {
  for (int k = 0; k < count; ++k) {
    const int byte = read_byte(input);
    if (byte < 0) return false;
    bytes[k] = static_cast<unsigned char>(byte);
  }
  return true;
}

// pack_header after its code: MPEG-2's 10 bytes, the last holding pack_stuffing_length, or
// MPEG-1's 8; its system_clock_reference, in 27 MHz ticks, goes to `scr`. Returns false at the
// end of the file.
bool read_pack_header(ByteStream& input, long long& scr) {
  unsigned char bytes[10];
  if (!read_bytes(input, bytes, 1)) return false;
  if ((bytes[0] >> 6) != 0x1) {
    // MPEG-1: '0010' and the SCR as a PTS is written, at 90 kHz.
    if (!read_bytes(input, bytes + 1, 7)) return false;
    scr = read_stamp_field(bytes) * system_ticks_per_stamp_tick;
    return true;
  }
  if (!read_bytes(input, bytes + 1, 9)) return false;
  scr = read_mpeg2_scr(bytes);
  return skip_bytes(input, bytes[9] & 0x07);
}

// The time stamps of a PES packet, -1 for each it lacks.
struct PesStamps {
  long long pts = -1;
  long long dts = -1;
};

// The header of a video PES packet after its length field, its stamps to `stamps`; returns the
// bytes it took, or -1 at the end of the file. MPEG-2's begins with the bits '10' and gives its
// own length (PES_header_data_length), PTS_DTS_flags in its second byte; MPEG-1's is stuffing
// bytes 0xFF, an optional STD buffer field ('01', 2 bytes), and a PTS ('0010', 5 bytes), a PTS
// and DTS ('0011', 10 bytes) or 0x0F.
long long read_pes_header(ByteStream& input, PesStamps& stamps) {
  unsigned char field[10];
  int byte = read_byte(input);
  if (byte < 0) return -1;
  if ((byte >> 6) == 0x2) {
    const int flags = read_byte(input) >> 6;
    const int data_length = read_byte(input);
    if (data_length < 0) return -1;
    const int stamp_bytes = flags == 0x3 ? 10 : flags == 0x2 ? 5 : 0;
    const int read = std::min(stamp_bytes, data_length);
    if (!read_bytes(input, field, read) || !skip_bytes(input, data_length - read)) return -1;
    if (read >= 5) stamps.pts = read_stamp_field(field);
    if (read == 10) stamps.dts = read_stamp_field(field + 5);
    return 3 + data_length;
  }
  // Any number of stuffing bytes: muxers write more than the 16 the standard allows.
  long long taken = 1;
  while (byte == 0xFF) {
    byte = read_byte(input);
    ++taken;
  }
  if ((byte >> 6) == 0x1) {
    read_byte(input);  // the rest of the STD buffer field
    byte = read_byte(input);
    taken += 2;
  }
  if (byte < 0) return -1;
  const int more = (byte >> 4) == 0x2 ? 4 : (byte >> 4) == 0x3 ? 9 : 0;
  field[0] = static_cast<unsigned char>(byte);
  if (!read_bytes(input, field + 1, more)) return -1;
  if (more >= 4) stamps.pts = read_stamp_field(field);
  if (more == 9) stamps.dts = read_stamp_field(field + 5);
  return taken + more;
}

// True when the SCR `later` (27 MHz ticks) is before `earlier`, the 33-bit base wrapping.
bool scr_goes_back(long long earlier, long long later) {
  const long long base =
      stamp_difference(earlier / system_ticks_per_stamp_tick, later / system_ticks_per_stamp_tick);
  return base < 0 ||
         (base == 0 && later % system_ticks_per_stamp_tick < earlier % system_ticks_per_stamp_tick);
}

}  // namespace

void check_scr(ProgramStream& ps, long long scr, long long at) {
  if (ps.last_scr >= 0 && scr_goes_back(ps.last_scr, scr)) {
    add_container_note(ps.notes, ContainerNoteKind::scr_backwards, at,
                       "SCR " + std::to_string(scr / system_ticks_per_stamp_tick) + " after " +
                           std::to_string(ps.last_scr / system_ticks_per_stamp_tick));
  }
  ps.last_scr = scr;
}

bool ProgramStream::step() {
  if (segments != nullptr && hand_on_pack_segment(*this)) return true;
  return step_alone();
}

bool ProgramStream::step_alone() {
  ByteStream& input = file;
  if (payload_left > 0) {
    if (input.cursor == input.limit && !refill(input)) return false;
    const std::size_t here = static_cast<std::size_t>(input.limit - input.cursor);
    // Before the first sequence-header code, pieces small enough for what pass_on_video holds
    // back.
    const std::size_t room = video.started ? room_left(video) : largest_early_piece;
    const std::size_t taken = static_cast<std::size_t>(std::min<long long>(
        {payload_left, static_cast<long long>(here), static_cast<long long>(room)}));
    pass_on_video(video, input.cursor, taken);
    input.cursor += taken;
    payload_left -= static_cast<long long>(taken);
    return true;
  }
  // Between packets: the next start code. A damaged length lands anywhere, and the search finds
  // the next code from there.
  const int code = read_next_code(input);
  if (code < 0) return false;
  const long long code_at = position(input) - 4;
  if (code == pack_start_code) {
    long long scr = 0;
    if (!read_pack_header(input, scr)) return false;
    check_scr(*this, scr, code_at);
    return true;
  }
  // A program end code, as between files joined end to end, starts the clock and the stamps
  // anew; it and any code that has no place here are passed over.
  if (code == program_end_code) {
    last_scr = -1;
    reset_stamps = true;
  }
  if (code < system_header_code) return true;
  const long long length = read_length(input);
  if (length < 0) return false;
  const bool is_video = code >= first_video_id && code <= last_video_id;
  if (is_video && (!video_id || *video_id == code)) {
    video_id = code;
    PesStamps pes;
    const long long header = read_pes_header(input, pes);
    if (header < 0) return false;
    if (pes.pts >= 0) add_stamp(*this, pes.pts, pes.dts, code_at);
    payload_left = std::max(0LL, length - header);
    return true;
  }
  // System headers, padding, private, audio and other streams: their bytes are passed over.
  return skip_bytes(input, length);
}

const unsigned char* ProgramStream::lend_block() {
  return segments != nullptr ? lend_pack_segment_block(*this) : nullptr;
}

ProgramStream::ProgramStream(const ContainerModule& of, ByteStream&& input,
                             const ContainerStart& start)
    : ContainerReader(of, std::move(input)) {
  segments.reset(program_segments_for(*this, start));
}

namespace {

// The first pack start code from `from` on whose pack header begins with the marker bits of
// MPEG-2 (`mpeg2`) or MPEG-1; a pack start code with nothing after it, at the end of the file,
// is read as MPEG-2's, as it holds no video either way. The reader starts at the file's first
// byte all the same: its search for start codes passes over what comes before the first pack or
// PES packet, and a PES packet whole before the first pack, as in a file cut inside a pack
// header, is read too.
ProbeResult find_pack(const unsigned char* bytes, std::size_t size, std::size_t from, bool complete,
                      bool mpeg2) {
  const unsigned char* const end = bytes + size;
  // Where the bytes end before the probe can tell: unsure, unless they are all there is.
  const auto cut_short = [complete](std::size_t at) {
    if (complete || at >= probe_window_bytes) return ProbeResult{};
    return ProbeResult{ProbeAnswer::unsure, at, at, 0, 0};
  };
  int zeros = 0;
  for (std::size_t at = from;;) {
    const unsigned char* const value = at < size ? find_prefix(bytes + at, end, zeros) : nullptr;
    // No prefix whole: one that the end of the bytes cuts short may still begin a pack.
    if (value == nullptr) return cut_short(size - static_cast<std::size_t>(at < size ? zeros : 0));
    const auto code_at = static_cast<std::size_t>(value - bytes) - 3;
    if (code_at >= probe_window_bytes) return {};
    if (value == end) return cut_short(code_at);
    if (*value == pack_start_code) {
      if (value + 1 == end) {
        if (complete && mpeg2) return {ProbeAnswer::found, code_at, code_at, 0, 0};
        return cut_short(code_at);
      }
      if (pack_marker(value[1], mpeg2)) {
        return {ProbeAnswer::found, code_at, code_at, 0, 0};
      }
    }
    // The search goes on from the value, which may begin the next prefix.
    at = static_cast<std::size_t>(value - bytes);
    zeros = 0;
  }
}

}  // namespace

// pack_header: '0010' begins MPEG-1's system clock reference.
ProbeResult probe_system_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                bool complete) {
  return find_pack(bytes, size, from, complete, false);
}

// pack_header: '01' begins MPEG-2's system clock reference.
ProbeResult probe_program_stream(const unsigned char* bytes, std::size_t size, std::size_t from,
                                 bool complete) {
  return find_pack(bytes, size, from, complete, true);
}

ByteStream open_program_stream(const ContainerModule& module, ByteStream&& file,
                               const ContainerStart& start) {
  return reader_byte_stream(std::make_unique<ProgramStream>(module, std::move(file), start));
}
