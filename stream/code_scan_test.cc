// Tests of the code scan over a transport stream's video read ahead in segments: where a block's
// events were found on the segments' threads, the scan yields the events, header bytes and
// blocks that its own search yields, at the joins between segments and in damaged files too.
#include "stream/code_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "source/container.h"
#include "source/table_section.h"
#include "stream/start_codes.h"
#include "tests/memory_read.h"
#include "tests/run_binary.h"
#include "tests/stream_builder.h"

namespace {

// What a scan of a file's video yields: each event with its header bytes and each block read
// after the first, in the order they come, and the blocks whose events the source had found.
struct Scanned {
  std::string text;
  int listed = 0;
};

// The blocks a scan reads, told to the feed, with the stream they are read from.
struct Blocks {
  const ByteStream* stream;
  Scanned* out;
};

// Scans the video of `file`, read in blocks of `block` bytes, its reader split as `split` says
// (no threads: one thread), from its first sequence header to its end; with `narrowed`, slice
// codes only up to the first picture, after which the source is told, as for an MPEG-1 stream.
Scanned scan(const Bytes& file, SplitRead split, CodeFilter filter, std::size_t block,
             bool narrowed = false) {
  ByteStream stream = demux_memory(file, split, block);
  Scanned out;
  skip_to_prefix(stream);
  if (read_byte(stream) != sequence_header_code) return out;
  Blocks blocks{&stream, &out};
  CodeScanner scanner;
  scanner.filter = filter;
  scanner.feed.take = [](void* context, long long start, const unsigned char* bytes,
                         std::size_t size) {
    Blocks& told = *static_cast<Blocks*>(context);
    unsigned sum = 0;
    for (std::size_t k = 0; k < size; ++k) sum = sum * 31 + bytes[k];
    told.out->text += "block " + std::to_string(start) + " " + std::to_string(size) + " " +
                      std::to_string(sum) + "\n";
    if (told.stream->listed) ++told.out->listed;
  };
  scanner.feed.context = &blocks;
  begin_code_scan(scanner, stream, sequence_header_code);
  CodeEvent event;
  while (next_code_event(scanner, stream, event)) {
    if (narrowed && scanner.filter.slices && event.value == picture_start_code) {
      scanner.filter.slices = false;
      scan_without_slices(stream);
    }
    out.text += "code " + std::to_string(event.at) + " " + std::to_string(event.value);
    for (int k = 0; k < event.have; ++k) out.text += " " + std::to_string(event.after[k]);
    out.text += "\n";
  }
  out.text += "end " + std::to_string(position(stream)) + "\n";
  return out;
}

// The filters of a scan: the analysis's, with slice codes, and with a picture's vbv_delay.
constexpr CodeFilter filters[] = {{false, false}, {true, false}, {false, true}};

// Expects the file's video scanned through segments of each size (in packets), by 2 and 5
// threads, to give what one thread gives, with each filter; the segments' video searched for
// slice codes too or not, and some blocks' events found by the segments. The file's blocks of 7
// packets, unless given, end the video's blocks at the end of a packet.
void expect_as_one_thread(const Bytes& file, int packet, std::initializer_list<int> sizes,
                          std::size_t block = 0) {
  if (block == 0) block = 7 * static_cast<std::size_t>(packet);
  for (const CodeFilter& filter : filters) {
    const Scanned one = scan(file, SplitRead{}, filter, block);
    ASSERT_FALSE(one.text.empty());
    for (const int size : sizes) {
      for (const int threads : {2, 5}) {
        for (const bool slices : {true, false}) {
          // Segments that leave slice codes out serve only a scan that does too.
          if (filter.slices && !slices) continue;
          SCOPED_TRACE("segments of " + std::to_string(size) + " packets, " +
                       std::to_string(threads) + " threads, slices " +
                       (filter.slices ? "" : "not ") + "yielded, " + (slices ? "" : "not ") +
                       "looked for");
          SplitRead split;
          split.threads = threads;
          split.segment_bytes = static_cast<long long>(size) * packet;
          split.slices = slices;
          const Scanned many = scan(file, split, filter, block);
          EXPECT_EQ(many.text, one.text);
          EXPECT_GT(many.listed, 0);
        }
      }
    }
  }
}

Bytes testdata(const char* name) {
  const std::string bytes =
      read_file(std::filesystem::path(PICTALLY_TESTDATA) / "containers" / name);
  return Bytes(bytes.begin(), bytes.end());
}

// A transport packet of `pid` carrying `payload` (at most 184 bytes), the rest of its 188 bytes
// an adaptation field of stuffing; `counter` is the PID's continuity counter, counted on.
void add_packet(Bytes& file, int pid, bool unit_start, const Bytes& payload, int& counter) {
  const std::size_t room = 184 - payload.size();
  file.push_back(0x47);
  file.push_back(static_cast<unsigned char>((unit_start ? 0x40 : 0x00) | pid >> 8));
  file.push_back(static_cast<unsigned char>(pid & 0xFF));
  file.push_back(static_cast<unsigned char>((room > 0 ? 0x30 : 0x10) | counter));
  counter = (counter + 1) & 0x0F;
  if (room > 0) {
    file.push_back(static_cast<unsigned char>(room - 1));
    if (room > 1) file.push_back(0x00);
    if (room > 2) file.insert(file.end(), room - 2, 0xFF);
  }
  file.insert(file.end(), payload.begin(), payload.end());
}

// A table's section after its pointer_field: table_id, `body` from table_id_extension on, and
// its CRC_32.
Bytes section(unsigned char table_id, const Bytes& body) {
  const std::size_t length = body.size() + 4;
  Bytes bytes;
  bytes.reserve(4 + length);
  bytes.push_back(0x00);
  bytes.push_back(table_id);
  bytes.push_back(static_cast<unsigned char>(0xB0 | length >> 8));
  bytes.push_back(static_cast<unsigned char>(length & 0xFF));
  bytes.insert(bytes.end(), body.begin(), body.end());
  const unsigned long crc = section_crc(bytes.data() + 1, bytes.size() - 1);
  for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(crc >> (24 - 8 * k)));
  return bytes;
}

// The video in a transport stream: a PAT naming program 1 at PID 0x1000, its PMT naming MPEG-2
// video at PID 0x100, then one PES packet of the video, `chunk` bytes of it a packet.
Bytes in_transport_packets(const Bytes& video, std::size_t chunk) {
  Bytes file;
  int pat = 0;
  int pmt = 0;
  int pes = 0;
  add_packet(file, 0x0000, true,
             section(0x00, {0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xF0, 0x00}), pat);
  add_packet(file, 0x1000, true,
             section(0x02, {0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x00, 0x02, 0xE1, 0x00,
                            0xF0, 0x00}),
             pmt);
  Bytes payload = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x00, 0x00};
  payload.insert(payload.end(), video.begin(), video.end());
  for (std::size_t at = 0; at < payload.size(); at += chunk) {
    const std::size_t end = std::min(payload.size(), at + chunk);
    add_packet(
        file, 0x100, at == 0,
        Bytes(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(end)),
        pes);
  }
  return file;
}

// A video whose codes fall at every offset of a packet's payload: pictures of 101 to 107 bytes,
// each with a slice and some with user data or a run of zero bytes after it, a GOP every 15 and
// a sequence header every 45, whose header bytes then lie across packets too.
Bytes codes_everywhere() {
  Bytes video;
  add_sequence_header(video, 352, 288);
  for (int i = 0; i < 3000; ++i) {
    if (i % 15 == 0) {
      if (i % 45 == 0) add_sequence_header(video, 352, 288);
      add_gop_header(video);
    }
    add_picture(video, coding_type_of("IBBPBB"[i % 6]), 101 + i % 7);
    add_slice(video, 1 + i % 3, 9 + i % 4);
    if (i % 4 == 1) {
      add_start_code(video, 0xB2);
      video.insert(video.end(), {0x41, 0x42});
    }
    if (i % 5 == 2) video.insert(video.end(), static_cast<std::size_t>(i % 11), 0x00);
  }
  add_sequence_end(video);
  return video;
}

TEST(code_scan, a_transport_streams_video_in_segments_scans_as_on_one_thread) {
  constexpr struct {
    const char* name;
    int packet;
  } samples[] = {
      {"bars.ts", 188},        {"mpeg2.m2ts", 192}, {"dvd.ts", 188},
      {"radio_first.ts", 188}, {"zeros.ts", 188},
  };
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.name);
    expect_as_one_thread(testdata(sample.name), sample.packet, {1, 3, 64});
  }
}

TEST(code_scan, codes_and_header_bytes_across_the_joins_of_segments) {
  // Segments of one and two packets: every packet's end is a join between two segments' video,
  // and the codes and zero runs fall across it at every offset; the file's blocks of 7 packets
  // join segments inside a block, and blocks of 1000 bytes cut packets, which makes the video's
  // blocks end where they are full.
  const Bytes video = codes_everywhere();
  for (const std::size_t chunk : {184, 173}) {
    SCOPED_TRACE("payloads of " + std::to_string(chunk));
    const Bytes file = in_transport_packets(video, chunk);
    for (const std::size_t block : {7 * 188, 1000}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      expect_as_one_thread(file, 188, {1, 2, 5}, block);
    }
  }
}

TEST(code_scan, segments_read_once_the_scan_yields_no_slice_codes_leave_them_out) {
  // The scan yields slice codes up to the first picture and then no more, as for MPEG-1: the
  // segments read before keep theirs, those after look for none. The first picture comes after
  // 2,000 slices, some 100 packets.
  Bytes video;
  add_sequence_header(video, 352, 288);
  for (int i = 0; i < 2000; ++i) add_slice(video, 1 + i % 5, 9);
  const Bytes rest = codes_everywhere();
  video.insert(video.end(), rest.begin(), rest.end());
  const Bytes file = in_transport_packets(video, 184);
  const CodeFilter slices{true, false};
  const Scanned one = scan(file, SplitRead{}, slices, 7 * 188, true);
  for (const int size : {1, 4}) {
    SplitRead split;
    split.threads = 3;
    split.segment_bytes = size * 188;
    split.slices = true;
    const Scanned many = scan(file, split, slices, 7 * 188, true);
    EXPECT_EQ(many.text, one.text);
    EXPECT_GT(many.listed, 0);
  }
}

TEST(code_scan, a_segment_with_more_codes_than_it_keeps_is_searched_on_from_there) {
  // Sequence error codes, 4 bytes each, which every scan yields: 11,776 of them in a segment of
  // 256 packets, past the 8,192 a segment keeps, the rest found by the file's reader.
  Bytes video;
  add_sequence_header(video, 352, 288);
  for (int i = 0; i < 40000; ++i) add_start_code(video, 0xB4);
  expect_as_one_thread(in_transport_packets(video, 184), 188, {256});
}

TEST(code_scan, a_file_cut_or_a_byte_put_in_at_every_offset_of_a_packet) {
  // Segments of 2 and 5 packets: the cut ends the file within a few packets of a segment's
  // start, and past a stray byte the packets leave the segments' grid until the file's reader
  // finds them again.
  const Bytes file = in_transport_packets(codes_everywhere(), 184);
  const std::size_t middle = file.size() / 2 / 188 * 188;
  for (std::size_t at = middle; at < middle + 188; ++at) {
    SCOPED_TRACE(at);
    Bytes put_in = file;
    put_in.insert(put_in.begin() + static_cast<long>(at), 0x47);
    for (const Bytes& damaged :
         {Bytes(file.begin(), file.begin() + static_cast<long>(at)), put_in}) {
      const Scanned one = scan(damaged, SplitRead{}, CodeFilter{}, 7 * 188);
      for (const int size : {2, 5}) {
        SplitRead split;
        split.threads = 3;
        split.segment_bytes = size * 188;
        const Scanned many = scan(damaged, split, CodeFilter{}, 7 * 188);
        EXPECT_EQ(many.text, one.text);
        EXPECT_GT(many.listed, 0);
      }
    }
  }
}

}  // namespace
