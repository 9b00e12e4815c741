// Tests of reading the video out of containers: hand-built system, program and transport
// streams, each read block by block and compared with the elementary stream it was built from.
#include "source/container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/table_section.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

// The elementary stream inside the containers: a sequence header and a few pictures.
Bytes video() {
  Bytes stream = pictures_stream(352, 240, "IPBBPBBI");
  add_sequence_end(stream);
  return stream;
}

// What --demux reads out of `container`, handed out in blocks of `block` bytes, and the kind it
// took the bytes for.
Bytes demuxed(const Bytes& container, std::size_t block, ContainerKind* kind = nullptr) {
  ByteStream stream =
      demux_byte_stream(memory_byte_stream(container.data(), container.size(), block));
  if (kind != nullptr) *kind = container_kind(stream).value_or(ContainerKind::elementary);
  Bytes out;
  for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) {
    out.push_back(static_cast<unsigned char>(byte));
  }
  EXPECT_EQ(position(stream), static_cast<long long>(out.size()));
  return out;
}

Bytes piece(const Bytes& bytes, std::size_t from, std::size_t to) {
  return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// What pass_on_video makes of `payload` handed to it in pieces that end at `cuts`.
Bytes passed_on(const Bytes& payload, const std::vector<std::size_t>& cuts) {
  Bytes block(payload.size() + 4);
  VideoBlock video;
  video.bytes = block.data();
  video.capacity = block.size() + 4;  // room_left keeps the four bytes of a code back
  std::size_t from = 0;
  for (const std::size_t to : cuts) {
    pass_on_video(video, payload.data() + from, to - from);
    from = to;
  }
  pass_on_video(video, payload.data() + from, payload.size() - from);
  block.resize(video.size);
  return block;
}

TEST(container, video_starts_at_its_first_sequence_header_code_wherever_the_payload_is_cut) {
  // Payloads with other codes and near misses before the sequence-header code (0xB3), and where
  // the run of zero bytes before its 0x01 begins (the payload's end when there is none): the
  // video is that run, the code, then what follows it.
  struct Case {
    const char* name;
    Bytes payload;
    std::size_t run_at;
  };
  const Case cases[] = {
      {"a prefix whose value is 0x00 begins the next",
       {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xB3, 0x11},
       3},
      {"a longer zero run", {0x07, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x22, 0x00}, 1},
      {"one zero byte makes no prefix", {0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB3, 0x33}, 3},
      {"another code first", {0x00, 0x00, 0x01, 0xB5, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB3}, 6},
      {"a prefix twice over",
       {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01},
       4},
      {"zeros from the start", {0x00, 0x00, 0x00, 0x01, 0xB3, 0x44}, 0},
      {"none", {0x00, 0x00, 0x01, 0xB5, 0xB3, 0x00, 0x00, 0x01}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes expected = piece(c.payload, c.run_at, c.payload.size());
    // Whole, cut in two anywhere, and a byte at a time.
    std::vector<std::size_t> bytewise;
    for (std::size_t cut = 0; cut <= c.payload.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      EXPECT_EQ(passed_on(c.payload, {cut}), expected);
      bytewise.push_back(cut);
    }
    EXPECT_EQ(passed_on(c.payload, bytewise), expected);
  }
}

// --- Program and system streams ---

// An MPEG-1 pack header: '0010', the system clock reference and mux rate with their markers.
void add_mpeg1_pack(Bytes& s) {
  add_start_code(s, 0xBA);
  s.insert(s.end(), {0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x1B, 0x83});
}

// An MPEG-2 pack header: '01', clock reference, mux rate, and `stuffing` bytes of 0xFF.
void add_mpeg2_pack(Bytes& s, int stuffing) {
  add_start_code(s, 0xBA);
  s.insert(s.end(), {0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3,
                     static_cast<unsigned char>(0xF8 | stuffing)});
  s.insert(s.end(), static_cast<std::size_t>(stuffing), 0xFF);
}

// A PES packet of stream `id` whose header is `header` and whose payload is `payload`.
void add_pes(Bytes& s, unsigned char id, const Bytes& header, const Bytes& payload) {
  add_start_code(s, id);
  const std::size_t length = header.size() + payload.size();
  s.push_back(static_cast<unsigned char>(length >> 8));
  s.push_back(static_cast<unsigned char>(length & 0xFF));
  s.insert(s.end(), header.begin(), header.end());
  s.insert(s.end(), payload.begin(), payload.end());
}

// MPEG-1 PES headers: stuffing, an STD buffer field, and a PTS, a PTS and DTS, or neither (0x0F).
const Bytes mpeg1_plain = {0x0F};
const Bytes mpeg1_full = {0xFF, 0xFF, 0xFF, 0x40, 0x2E, 0x31, 0x00, 0x01,
                          0x00, 0x01, 0x11, 0x00, 0x01, 0x00, 0x01};
const Bytes mpeg1_pts = {0x21, 0x00, 0x01, 0x00, 0x01};
// An MPEG-2 PES header with a PTS and three bytes of stuffing in its header data.
const Bytes mpeg2_header = {0x80, 0x80, 0x08, 0x21, 0x00, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF};

TEST(container, program_and_system_streams_give_their_first_video_stream) {
  const Bytes es = video();
  const Bytes audio(300, 0x00);  // zeros, so that its bytes would make prefixes if read as video
  struct Case {
    const char* name;
    Bytes container;
    ContainerKind kind;
  };
  std::vector<Case> cases;
  {
    Bytes s;  // MPEG-1: system header, padding, audio and a second video stream between packets
    add_mpeg1_pack(s);
    add_pes(s, 0xBB, {}, {0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF});
    add_pes(s, 0xE0, mpeg1_full, piece(es, 0, 50));
    add_pes(s, 0xC0, mpeg1_pts, audio);
    add_pes(s, 0xBE, {}, Bytes(20, 0xFF));
    add_mpeg1_pack(s);
    add_pes(s, 0xE1, mpeg1_plain, Bytes(40, 0x00));
    add_pes(s, 0xE0, mpeg1_pts, piece(es, 50, 333));
    add_pes(s, 0xBD, {}, audio);
    add_pes(s, 0xE0, mpeg1_plain, piece(es, 333, es.size()));
    cases.push_back({"MPEG-1 system stream", s, ContainerKind::system});
  }
  {
    Bytes s;  // MPEG-2: pack stuffing, header data, private streams, a program end code between
              // two files joined end to end
    add_mpeg2_pack(s, 3);
    add_pes(s, 0xE0, mpeg2_header, piece(es, 0, 400));
    add_pes(s, 0xBF, {}, audio);
    add_start_code(s, 0xB9);
    add_mpeg2_pack(s, 0);
    add_pes(s, 0xE0, mpeg2_header, piece(es, 400, es.size()));
    cases.push_back({"MPEG-2 program stream", s, ContainerKind::program});
  }
  {
    Bytes s;  // MPEG-1 with 20 stuffing bytes before each video packet, more than the standard's
              // 16, a start code split between two of them
    Bytes stuffed(20, 0xFF);
    stuffed.push_back(0x0F);
    add_mpeg1_pack(s);
    add_pes(s, 0xE0, stuffed, piece(es, 0, 14));
    add_pes(s, 0xE0, stuffed, piece(es, 14, 333));
    add_pes(s, 0xE0, stuffed, piece(es, 333, es.size()));
    cases.push_back({"MPEG-1 stuffing past 16 bytes", s, ContainerKind::system});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first block decides the kind: it must reach the byte after the pack start code.
    for (std::size_t block : {5, 6, 7, 13, 64, 100000}) {
      SCOPED_TRACE("block " + std::to_string(block));
      ContainerKind kind = ContainerKind::elementary;
      EXPECT_EQ(demuxed(c.container, block, &kind), es);
      EXPECT_EQ(kind, c.kind);
    }
  }
}

TEST(container, a_start_code_split_between_packets_at_every_offset) {
  const Bytes es = video();
  for (std::size_t split = 1; split < 40; ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    Bytes s;
    add_mpeg2_pack(s, 0);
    add_pes(s, 0xE0, mpeg2_header, piece(es, 0, split));
    add_pes(s, 0xE0, mpeg1_plain, piece(es, split, es.size()));
    EXPECT_EQ(demuxed(s, 1000), es);
  }
}

TEST(container, video_before_the_first_sequence_header_is_passed_over) {
  // A recording that starts mid-stream: half a picture, then the sequence header.
  Bytes tail;
  add_picture(tail, 3, 30);
  const Bytes es = video();
  Bytes payload = piece(tail, 3, tail.size());
  payload.insert(payload.end(), es.begin(), es.end());
  Bytes s;
  add_mpeg1_pack(s);
  add_pes(s, 0xE0, mpeg1_plain, payload);
  EXPECT_EQ(demuxed(s, 5), es);
  // Without a sequence header there is no video at all.
  Bytes none;
  add_mpeg1_pack(none);
  add_pes(none, 0xE0, mpeg1_plain, piece(tail, 0, tail.size()));
  EXPECT_EQ(demuxed(none, 6), Bytes{});
}

TEST(container, a_cut_or_damaged_program_stream_gives_what_it_holds) {
  const Bytes es = video();
  Bytes s;
  add_mpeg2_pack(s, 2);
  add_pes(s, 0xE0, mpeg2_header, es);
  // Cut at every byte: never more than the video up to the cut, always a beginning of it.
  for (std::size_t cut = 0; cut <= s.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Bytes out = demuxed(piece(s, 0, cut), 9);
    ASSERT_LE(out.size(), es.size());
    EXPECT_EQ(out, piece(es, 0, out.size()));
  }
  // A length that runs past the end of the file.
  Bytes long_length = s;
  long_length[14 + 4] = 0xFF;
  const Bytes out = demuxed(long_length, 7);
  EXPECT_EQ(out, piece(es, 0, out.size()));
}

// --- Transport streams ---

// A transport packet of `pid` with the payload, padded to 188 bytes by an adaptation field of
// stuffing; `prefix` adds the 4 bytes of a 192-byte packet.
void add_packet(Bytes& s, int pid, bool unit_start, const Bytes& payload, bool prefix = false,
                std::size_t adaptation = 0) {
  if (prefix) s.insert(s.end(), {0x00, 0x00, 0x00, 0x00});
  const std::size_t room = 184 - payload.size();
  const bool field = room > 0 || adaptation > 0;
  s.push_back(0x47);
  s.push_back(static_cast<unsigned char>((unit_start ? 0x40 : 0x00) | (pid >> 8)));
  s.push_back(static_cast<unsigned char>(pid & 0xFF));
  s.push_back(static_cast<unsigned char>((field ? 0x20 : 0x00) | (payload.empty() ? 0 : 0x10)));
  if (field) {
    const std::size_t length = room - 1;  // the length byte itself takes one byte of the room
    s.push_back(static_cast<unsigned char>(length));
    if (length > 0) {
      s.push_back(0x00);  // flags
      s.insert(s.end(), length - 1, 0xFF);
    }
  }
  s.insert(s.end(), payload.begin(), payload.end());
}

// Fills in the CRC_32 of a section, its last four bytes.
Bytes with_crc(Bytes section) {
  const unsigned long crc = section_crc(section.data() + 1, section.size() - 5);
  for (int k = 0; k < 4; ++k) {
    section[section.size() - 4 + static_cast<std::size_t>(k)] =
        static_cast<unsigned char>(crc >> (24 - 8 * k));
  }
  return section;
}

// A PAT naming program 0 (the network PID) and then program 1 at PID 0x100, after its
// pointer_field.
Bytes pat_section() {
  return with_crc({0x00, 0x00, 0xB0, 0x11, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x00,
                   0xE0, 0x10, 0x00, 0x01, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x00});
}

// A PMT of program 1: an audio stream (type 0x03) at 0x101, then MPEG-2 video at 0x102, each
// with a descriptor of `padding` bytes.
Bytes pmt_section(std::size_t padding) {
  Bytes s = {0x00, 0x02, 0xB0, 0x00, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x02, 0xF0, 0x00};
  for (const int pid : {0x101, 0x102}) {
    s.push_back(pid == 0x101 ? 0x03 : 0x02);
    s.push_back(static_cast<unsigned char>(0xE0 | pid >> 8));
    s.push_back(static_cast<unsigned char>(pid & 0xFF));
    s.push_back(static_cast<unsigned char>(0xF0 | (padding + 2) >> 8));
    s.push_back(static_cast<unsigned char>((padding + 2) & 0xFF));
    s.push_back(0x05);
    s.push_back(static_cast<unsigned char>(padding));
    s.insert(s.end(), padding, 0x41);
  }
  s.insert(s.end(), {0x00, 0x00, 0x00, 0x00});  // the CRC
  const std::size_t length = s.size() - 4;      // after section_length, with the CRC
  s[2] = static_cast<unsigned char>(0xB0 | length >> 8);
  s[3] = static_cast<unsigned char>(length & 0xFF);
  return with_crc(s);
}

// The video as PES packets of stream `id` in transport packets of `pid`, `chunk` payload bytes
// a packet, with a PES header at the start of each of `units` parts.
void add_video(Bytes& s, const Bytes& es, std::size_t chunk, int units, bool prefix = false,
               int pid = 0x102, unsigned char id = 0xE0) {
  const std::size_t part = (es.size() + units - 1) / units;
  for (std::size_t from = 0; from < es.size(); from += part) {
    Bytes pes = {0x00, 0x00, 0x01, id, 0x00, 0x00};
    pes.insert(pes.end(), mpeg2_header.begin(), mpeg2_header.end());
    const Bytes body = piece(es, from, std::min(es.size(), from + part));
    pes.insert(pes.end(), body.begin(), body.end());
    for (std::size_t at = 0; at < pes.size(); at += chunk) {
      add_packet(s, pid, at == 0, piece(pes, at, std::min(pes.size(), at + chunk)), prefix);
    }
  }
}

TEST(container, transport_streams_give_the_video_of_the_first_program) {
  const Bytes es = video();
  struct Case {
    const char* name;
    Bytes container;
    Bytes expected;
  };
  std::vector<Case> cases;
  for (const std::size_t chunk : {184, 100, 7, 1}) {
    Bytes s;  // video packets before the PMT is known are lost; here they come after it
    add_packet(s, 0x102, true, Bytes(50, 0x00));
    add_packet(s, 0x000, true, pat_section());
    add_packet(s, 0x100, true, pmt_section(10));
    add_packet(s, 0x101, true, Bytes(184, 0x00));  // audio
    add_packet(s, 0x102, false, {});               // an adaptation field and no payload
    add_video(s, es, chunk, 3);
    cases.push_back({chunk == 184 ? "full packets" : "small payloads", s, es});
  }
  {
    Bytes s;  // a PMT spread over two packets
    add_packet(s, 0x000, true, pat_section());
    const Bytes pmt = pmt_section(100);
    add_packet(s, 0x100, true, piece(pmt, 0, 184));
    add_packet(s, 0x100, false, piece(pmt, 184, pmt.size()));
    add_video(s, es, 184, 1);
    cases.push_back({"PMT over two packets", s, es});
  }
  {
    Bytes s;  // 192-byte packets
    add_packet(s, 0x000, true, pat_section(), true);
    add_packet(s, 0x100, true, pmt_section(10), true);
    add_video(s, es, 150, 2, true);
    cases.push_back({"192-byte packets", s, es});
  }
  {
    Bytes s;  // lost sync: junk between packets, found again at the next run of sync bytes
    add_packet(s, 0x000, true, pat_section());
    add_packet(s, 0x100, true, pmt_section(10));
    Bytes rest;
    add_video(rest, es, 184, 1);
    // Junk, which begins like a packet, goes in before the third video packet: taken for a
    // packet, it swallows most of that one, whose payload is lost; the search for sync bytes
    // then finds the fourth. The PES header took 17 bytes of the first packet's payload.
    const std::size_t lost = 2;
    const Bytes before = piece(rest, 0, lost * 188);
    s.insert(s.end(), before.begin(), before.end());
    s.insert(s.end(), {0x47, 0x12, 0x47, 0x10, 0x33});
    const Bytes after = piece(rest, lost * 188, rest.size());
    s.insert(s.end(), after.begin(), after.end());
    Bytes expected = piece(es, 0, lost * 184 - 17);
    const Bytes kept = piece(es, (lost + 1) * 184 - 17, es.size());
    expected.insert(expected.end(), kept.begin(), kept.end());
    cases.push_back({"lost sync", s, expected});
  }
  {
    Bytes s;  // lost sync in 192-byte packets: junk without sync bytes
    add_packet(s, 0x000, true, pat_section(), true);
    add_packet(s, 0x100, true, pmt_section(10), true);
    Bytes rest;
    add_video(rest, es, 150, 2, true);
    // Three bytes after the fifth packet, which the first block needs for its kind: the search
    // starts a prefix past the byte it tries and finds the next packet whole. Then junk at the
    // end, which leaves blocks of 1,000 bytes a last one of 2, fewer than a prefix. Nothing of
    // the video is lost.
    const Bytes before = piece(rest, 0, 4 * 192);
    s.insert(s.end(), before.begin(), before.end());
    s.insert(s.end(), {0x11, 0x22, 0x33});
    const Bytes after = piece(rest, 4 * 192, rest.size());
    s.insert(s.end(), after.begin(), after.end());
    s.resize(2002, 0x11);
    cases.push_back({"lost sync in 192-byte packets", s, es});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first block decides the kind: it must hold five packets' sync bytes. Later blocks cut
    // packets anywhere.
    for (std::size_t block : {965, 1000, 1001, 4096, 100000}) {
      SCOPED_TRACE("block " + std::to_string(block));
      ContainerKind kind = ContainerKind::elementary;
      const Bytes out = demuxed(c.container, block, &kind);
      EXPECT_EQ(out.size(), c.expected.size());
      EXPECT_EQ(out, c.expected);
      EXPECT_EQ(kind, ContainerKind::transport);
    }
  }
}

TEST(container, a_transport_stream_without_video_or_cut_anywhere_gives_what_it_holds) {
  const Bytes es = video();
  Bytes none;  // the PMT lists audio only
  add_packet(none, 0x000, true, pat_section());
  Bytes pmt = pmt_section(10);
  pmt[13 + 7 + 10] = 0x04;  // the second stream's type: MPEG-2 audio
  add_packet(none, 0x100, true, with_crc(pmt));
  add_video(none, es, 184, 1);
  EXPECT_EQ(demuxed(none, 100000), Bytes{});

  Bytes s;
  add_packet(s, 0x000, true, pat_section());
  add_packet(s, 0x100, true, pmt_section(10));
  add_video(s, es, 60, 4);
  for (std::size_t cut = 5 * 188; cut <= s.size(); cut += 7) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Bytes out = demuxed(piece(s, 0, cut), 1000);
    ASSERT_LE(out.size(), es.size());
    EXPECT_EQ(out, piece(es, 0, out.size()));
  }
  // A last packet cut short gives nothing: the video ends with the packet before it, whose PES
  // packet (of the fourth part, its header 17 bytes) left the last one what 60-byte pieces do.
  const std::size_t last_part = es.size() - 3 * ((es.size() + 3) / 4);
  const std::size_t last_chunk = (17 + last_part) % 60 == 0 ? 60 : (17 + last_part) % 60;
  for (const std::size_t block : {1000, 100000}) {
    EXPECT_EQ(demuxed(piece(s, 0, s.size() - 1), block), piece(es, 0, es.size() - last_chunk));
  }
}

// A PAT (after its pointer_field) of (program_number, PMT PID) pairs, current or not yet.
Bytes pat_of(const std::vector<std::pair<int, int>>& programs, bool current = true) {
  Bytes s = {0x00, 0x00, 0xB0, 0x00, 0x00, 0x01, static_cast<unsigned char>(current ? 0xC1 : 0xC0),
             0x00, 0x00};
  for (const auto& [number, pid] : programs) {
    s.insert(s.end(), {static_cast<unsigned char>(number >> 8),
                       static_cast<unsigned char>(number & 0xFF),
                       static_cast<unsigned char>(0xE0 | pid >> 8),
                       static_cast<unsigned char>(pid & 0xFF)});
  }
  s.insert(s.end(), {0x00, 0x00, 0x00, 0x00});
  s[3] = static_cast<unsigned char>(s.size() - 4);
  return with_crc(s);
}

// A PMT (after its pointer_field) of `program`, of (stream_type, PID) pairs.
Bytes pmt_of(int program, const std::vector<std::pair<int, int>>& streams) {
  Bytes s = {0x00, 0x02, 0xB0, 0x00, static_cast<unsigned char>(program >> 8),
             static_cast<unsigned char>(program & 0xFF), 0xC1, 0x00, 0x00, 0xE1, 0x02, 0xF0, 0x00};
  for (const auto& [type, pid] : streams) {
    s.insert(s.end(), {static_cast<unsigned char>(type), static_cast<unsigned char>(0xE0 | pid >> 8),
                       static_cast<unsigned char>(pid & 0xFF), 0xF0, 0x00});
  }
  s.insert(s.end(), {0x00, 0x00, 0x00, 0x00});
  s[3] = static_cast<unsigned char>(s.size() - 4);
  return with_crc(s);
}

// What --demux reads of `container` for --program=`program` (-1 for the first with video), and
// what the stream says of the program.
struct ProgramRead {
  Bytes video;
  int number = -1;
  bool missing = false;
};
ProgramRead read_program(const Bytes& container, int program) {
  ByteStream stream =
      demux_byte_stream(memory_byte_stream(container.data(), container.size(), 1000), program);
  ProgramRead read;
  for (int byte = read_byte(stream); byte != -1; byte = read_byte(stream)) {
    read.video.push_back(static_cast<unsigned char>(byte));
  }
  read.number = program_number(stream);
  read.missing = program_missing(stream);
  return read;
}

TEST(container, the_video_is_that_of_the_first_program_in_the_pat_with_video) {
  const Bytes es = video();
  const Bytes other = pictures_stream(176, 144, "IPP");  // a second program's video
  const Bytes teletext(150, 0x10);                        // private data, not video
  const Bytes pat = pat_of({{0, 0x010}, {1, 0x100}, {2, 0x110}});
  const Bytes radio = pmt_of(1, {{0x03, 0x101}});
  const Bytes tv = pmt_of(2, {{0x03, 0x111}, {0x02, 0x112}});
  struct Case {
    const char* name;
    Bytes container;
    int program;  // asked for; -1 for the first with video
    Bytes expected;
    int number;  // of the program read; -1 for none
    bool missing;
  };
  std::vector<Case> cases;
  {
    Bytes s;  // a radio service first
    add_packet(s, 0x000, true, pat);
    add_packet(s, 0x100, true, radio);
    add_packet(s, 0x110, true, tv);
    add_packet(s, 0x101, true, Bytes(184, 0x00));
    add_video(s, es, 184, 2, false, 0x112);
    cases.push_back({"a radio service first", s, -1, es, 2, false});
    cases.push_back({"the radio service asked for", s, 1, {}, -1, false});
    cases.push_back({"the television asked for", s, 2, es, 2, false});
    cases.push_back({"a program the PAT lacks", s, 7, {}, -1, true});
  }
  {
    Bytes s;  // the first program's PMT after video of the second, which is read from the start
    add_packet(s, 0x000, true, pat);
    add_packet(s, 0x110, true, tv);
    Bytes rest;
    add_video(rest, es, 184, 2, false, 0x112);
    s.insert(s.end(), rest.begin(), rest.begin() + 2 * 188);
    add_packet(s, 0x100, true, radio);
    s.insert(s.end(), rest.begin() + 2 * 188, rest.end());
    cases.push_back({"a late PMT of the first program", s, -1, es, 2, false});
  }
  {
    Bytes s;  // video before the PAT and the PMT, as in a recording cut anywhere
    Bytes rest;
    add_video(rest, es, 184, 2, false, 0x112);
    s.insert(s.end(), rest.begin(), rest.begin() + 3 * 188);
    add_packet(s, 0x000, true, pat);
    add_packet(s, 0x100, true, radio);
    add_packet(s, 0x110, true, tv);
    s.insert(s.end(), rest.begin() + 3 * 188, rest.end());
    cases.push_back({"video before the tables", s, -1, es, 2, false});
  }
  {
    Bytes s;  // the first program's PMT never comes: after 16 MiB the second is read, from the
              // first packet on
    add_packet(s, 0x000, true, pat);
    add_packet(s, 0x110, true, tv);
    add_video(s, es, 184, 2, false, 0x112);
    Bytes null_packet;
    add_packet(null_packet, 0x1FFF, false, Bytes(184, 0xFF));
    while (s.size() < (std::size_t{16} << 20) + 2 * 188) {
      s.insert(s.end(), null_packet.begin(), null_packet.end());
    }
    cases.push_back({"a PMT that never comes", s, -1, es, 2, false});
    s.resize(s.size() - 4 * 188);
    cases.push_back({"a PMT that never comes, within 16 MiB", s, -1, {}, -1, false});
  }
  {
    Bytes s;  // both with video: the first
    add_packet(s, 0x000, true, pat_of({{1, 0x100}, {2, 0x110}}));
    add_packet(s, 0x110, true, tv);
    add_packet(s, 0x100, true, pmt_of(1, {{0x01, 0x102}}));
    add_video(s, other, 184, 1, false, 0x112);
    add_video(s, es, 184, 1, false, 0x102);
    cases.push_back({"two programs with video", s, -1, es, 1, false});
  }
  {
    Bytes s;  // MPEG-1 video of stream type 0x06, after a private stream that is no video
    add_packet(s, 0x000, true, pat_of({{3, 0x100}}));
    add_packet(s, 0x100, true, pmt_of(3, {{0x06, 0x120}, {0x06, 0x121}}));
    add_video(s, teletext, 184, 1, false, 0x120, 0xBD);
    add_video(s, es, 184, 2, false, 0x121, 0xE0);
    cases.push_back({"video of stream type 0x06", s, -1, es, 3, false});
  }
  {
    Bytes s;  // the same cut mid-GOP: taken at its first unit that begins a sequence
    add_packet(s, 0x000, true, pat_of({{3, 0x100}}));
    add_packet(s, 0x100, true, pmt_of(3, {{0x06, 0x121}}));
    Bytes cut;
    add_picture(cut, 2, 60);
    add_video(s, cut, 184, 1, false, 0x121, 0xE0);
    add_video(s, es, 184, 2, false, 0x121, 0xE0);
    cases.push_back({"video of stream type 0x06 cut mid-GOP", s, -1, es, 3, false});
  }
  {
    Bytes s;  // a stream of type 0x06 is not taken where the program lists MPEG video
    add_packet(s, 0x000, true, pat_of({{3, 0x100}}));
    add_packet(s, 0x100, true, pmt_of(3, {{0x06, 0x121}, {0x02, 0x102}}));
    add_video(s, other, 184, 1, false, 0x121, 0xE0);
    add_video(s, es, 184, 1, false, 0x102);
    cases.push_back({"stream type 0x06 beside video", s, -1, es, 3, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRead read = read_program(c.container, c.program);
    EXPECT_EQ(read.video, c.expected);
    EXPECT_EQ(read.number, c.number);
    EXPECT_EQ(read.missing, c.missing);
  }
  // A file that is no transport stream holds no program that is asked for.
  EXPECT_TRUE(read_program(es, 1).missing);
  EXPECT_FALSE(read_program(es, -1).missing);
}

TEST(container, only_tables_in_force_and_undamaged_are_taken) {
  // The CRC_32 of the tables, on the check string of its definition.
  const std::string check = "123456789";
  EXPECT_EQ(section_crc(reinterpret_cast<const unsigned char*>(check.data()), check.size()),
            0x0376E6E7UL);
  const Bytes es = video();
  const Bytes other = pictures_stream(176, 144, "IPP");
  Bytes damaged_pat = pat_of({{1, 0x200}});
  damaged_pat[6] ^= 0x01;  // the PAT's version, its CRC_32 left as it was
  Bytes damaged_pmt = pmt_of(1, {{0x02, 0x103}});
  damaged_pmt[16] ^= 0x04;  // a bit of the video PID
  Bytes s;
  add_packet(s, 0x000, true, damaged_pat);
  add_packet(s, 0x000, true, pat_of({{1, 0x200}}, false));  // not yet in force
  add_packet(s, 0x200, true, pmt_of(1, {{0x02, 0x103}}));
  add_packet(s, 0x000, true, pat_of({{1, 0x100}}));
  add_packet(s, 0x100, true, damaged_pmt);
  add_packet(s, 0x100, true, pmt_of(2, {{0x02, 0x103}}));  // another program's
  add_video(s, other, 184, 1, false, 0x103);
  add_packet(s, 0x100, true, pmt_of(1, {{0x02, 0x102}}));
  add_video(s, es, 184, 2);
  EXPECT_EQ(demuxed(s, 1000), es);
}

// A transport stream of 188-byte packets made one of 192 (a prefix of 4 bytes before each) or
// 204 (16 bytes of parity after each).
Bytes in_packets_of(const Bytes& ts, std::size_t size) {
  Bytes out;
  for (std::size_t at = 0; at < ts.size(); at += 188) {
    if (size == 192) out.insert(out.end(), {0x12, 0x34, 0x56, 0x78});
    out.insert(out.end(), ts.begin() + static_cast<long>(at), ts.begin() + static_cast<long>(at + 188));
    if (size == 204) out.insert(out.end(), 16, 0x47);
  }
  return out;
}

TEST(container, a_container_is_told_anywhere_in_its_first_mib_and_read_from_its_first_packet) {
  const Bytes es = video();
  Bytes ts;
  add_packet(ts, 0x000, true, pat_section());
  add_packet(ts, 0x100, true, pmt_section(10));
  add_video(ts, es, 184, 3);
  Bytes ps;
  add_mpeg2_pack(ps, 0);
  add_pes(ps, 0xE0, mpeg2_header, piece(es, 0, 400));
  add_mpeg2_pack(ps, 1);
  add_pes(ps, 0xE0, mpeg2_header, piece(es, 400, es.size()));
  Bytes system;
  add_mpeg1_pack(system);
  add_pes(system, 0xE0, mpeg1_plain, es);
  struct Container {
    const char* name;
    Bytes bytes;
    ContainerKind kind;
  };
  const Container kinds[] = {
      {"188-byte packets", ts, ContainerKind::transport},
      {"192-byte packets", in_packets_of(ts, 192), ContainerKind::transport},
      {"204-byte packets", in_packets_of(ts, 204), ContainerKind::transport},
      {"program stream", ps, ContainerKind::program},
      {"system stream", system, ContainerKind::system},
  };
  // What comes before: the end of a packet cut off, bytes that read as video (a sequence header
  // and pictures), and 600,000 bytes of junk.
  Bytes cut_packet = piece(ts, 2 * 188 + 88, 3 * 188);
  struct Lead {
    const char* name;
    Bytes bytes;
  };
  const Lead leads[] = {
      {"the end of a packet", cut_packet},
      {"video", pictures_stream(176, 144, "IPB")},
      {"600,000 bytes", Bytes(600000, 0x11)},
  };
  for (const Container& c : kinds) {
    SCOPED_TRACE(c.name);
    for (const Lead& lead : leads) {
      SCOPED_TRACE(lead.name);
      Bytes file = lead.bytes;
      file.insert(file.end(), c.bytes.begin(), c.bytes.end());
      for (const std::size_t block : {1, 7, 1000, 100000}) {
        if (block == 1 && lead.bytes.size() > 1000) continue;
        SCOPED_TRACE("block " + std::to_string(block));
        ContainerKind kind = ContainerKind::elementary;
        EXPECT_EQ(demuxed(file, block, &kind), es);
        EXPECT_EQ(kind, c.kind);
      }
    }
  }
  // Past the first MiB, a container is no longer looked for.
  Bytes late(probe_window_bytes + 1, 0x11);
  late.insert(late.end(), ts.begin(), ts.end());
  ContainerKind kind = ContainerKind::transport;
  EXPECT_EQ(demuxed(late, 100000, &kind), late);
  EXPECT_EQ(kind, ContainerKind::elementary);
}

TEST(container, every_zero_byte_just_before_the_first_sequence_header_is_video) {
  const Bytes es = video();
  // Other bytes, then the zeros, across two PES packets: a few, and more than a block holds.
  for (const std::size_t zeros : {1, 3, 300, 300000}) {
    SCOPED_TRACE(std::to_string(zeros) + " zeros");
    Bytes first = {0x55, 0x00, 0x66};
    first.insert(first.end(), zeros / 2, 0x00);
    Bytes second(zeros - zeros / 2, 0x00);
    second.insert(second.end(), es.begin(), es.end());
    Bytes expected(zeros, 0x00);
    expected.insert(expected.end(), es.begin(), es.end());
    Bytes ts;
    add_packet(ts, 0x000, true, pat_section());
    add_packet(ts, 0x100, true, pmt_section(10));
    add_video(ts, first, 184, 1);
    add_video(ts, second, 184, 1);
    Bytes ps;
    add_mpeg2_pack(ps, 0);
    for (const Bytes* payload : {&first, &second}) {
      for (std::size_t at = 0; at < payload->size(); at += 60000) {
        add_pes(ps, 0xE0, mpeg2_header, piece(*payload, at, std::min(payload->size(), at + 60000)));
      }
    }
    for (const Bytes* container : {&ts, &ps}) {
      for (const std::size_t block : {1000, 100000}) {
        EXPECT_EQ(demuxed(*container, block), expected);
      }
    }
  }
}

TEST(container, each_kind_of_the_table_is_told_by_its_own_probe_alone) {
  // ffmpeg's muxers made them (testdata/README.md): mpeg an MPEG-1 system stream, vob an MPEG-2
  // program stream, mpegts a transport stream, of 192-byte packets in its m2ts mode.
  struct Case {
    const char* file;
    ContainerKind kind;
    const char* name;
  };
  const Case cases[] = {
      {"containers/bars.mpg", ContainerKind::system, "system"},
      {"containers/bars.vob", ContainerKind::program, "program"},
      {"containers/bars.ts", ContainerKind::transport, "transport"},
      {"containers/mpeg2.m2ts", ContainerKind::transport, "transport"},
      {"bars.m1v", ContainerKind::elementary, "elementary"},
  };
  const std::filesystem::path testdata = PICTALLY_TESTDATA;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ByteStream stream;
    ASSERT_TRUE(open_byte_stream(stream, (testdata / c.file).string().c_str()));
    const ContainerModule& module = *detect_container(stream).module;
    EXPECT_EQ(module.kind, c.kind);
    EXPECT_STREQ(module.name, c.name);
    EXPECT_STREQ(container_name(c.kind), c.name);
    EXPECT_EQ(position(stream), 0);
    // No other container's probe takes the file, so the order of the table decides nothing
    // among them.
    const std::string file = read_file(testdata / c.file);
    const Bytes whole(file.begin(), file.end());
    for (const ContainerModule& other : container_modules) {
      if (other.kind == c.kind || other.kind == ContainerKind::elementary) continue;
      EXPECT_EQ(other.probe(whole.data(), whole.size(), 0, true).answer, ProbeAnswer::none)
          << other.name;
    }
    // The video of a container is read by its reader alone; a bare file stays one that other
    // threads may read at offsets.
    ByteStream video = demux_byte_stream(std::move(stream));
    const std::optional<ContainerKind> kind = container_kind(video);
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, c.kind);
    EXPECT_EQ(regular_file(video) != nullptr, c.kind == ContainerKind::elementary);
    close_byte_stream(video);
  }
}

TEST(container, anything_else_is_read_as_it_is) {
  // Sync bytes that recur only three times are no transport stream.
  for (const Bytes& bytes : {video(), Bytes{}, Bytes{0x47}, Bytes(4 * 188, 0x47)}) {
    ContainerKind kind = ContainerKind::transport;
    EXPECT_EQ(demuxed(bytes, 100000, &kind), bytes);
    EXPECT_EQ(kind, ContainerKind::elementary);
  }
}

}  // namespace
