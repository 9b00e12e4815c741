// What --demux takes out of a file in memory, on one thread or read ahead in segments, as text.
#include "tests/split_demux.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/memory_read.h"
#include "tests/run_binary.h"

namespace {

// Drains a demuxed stream into bytes and text that can be compared whole, and checks split
// readings against a reading on one thread. demux writes a line for each block as it arrives, but
// gathers the stamp lines apart and adds them after the blocks, then the notes and totals.
// expect_as_one_thread takes one unsplit reading as its measure and holds each pairing of segment
// size and thread count to it.
std::string stamp_text(const TimeStamp& stamp) {
  return std::to_string(stamp.offset) + " " + std::to_string(stamp.pts) + " " +
         std::to_string(stamp.dts) + " " + std::to_string(stamp.file_offset) +
         (stamp.reset ? " reset\n" : "\n");
}

}  // namespace

Demuxed demux(const Bytes& file, SplitRead split, std::size_t block) {
  ByteStream stream = demux_memory(file, split, block);
  Demuxed out;
  std::vector<TimeStamp> stamps;
  std::string stamp_lines;
  for (;;) {
    // Taken before the refill, this is where the coming block begins, the lowest offset its stamps
    // may have.
    const long long start = position(stream);
    if (stream.cursor == stream.limit && !refill(stream)) break;
    out.video.insert(out.video.end(), stream.cursor, stream.limit);
    // The blocks as they come, and the file's bytes read for each: what the analysis reports
    // where it stops before the end.
    out.findings += "block " + std::to_string(stream.limit - stream.cursor) + " read " +
                    std::to_string(container_bytes(stream, -1)) + "\n";
    // Marks the whole block as used, so that the next pass refills.
    stream.cursor = stream.limit;
    stamps.clear();
    take_stamps(stream, stamps);
    // Stamps may come before their block, never after it.
    for (const TimeStamp& stamp : stamps) {
      EXPECT_GE(stamp.offset, start) << "a stamp handed over late";
      stamp_lines += stamp_text(stamp);
    }
  }
  std::vector<Note> notes;
  stamps.clear();
  // The end of the stream may still release stamps; these are listed but not checked for lateness.
  take_findings(stream, notes, stamps);
  for (const TimeStamp& stamp : stamps) stamp_lines += stamp_text(stamp);
  out.findings += stamp_lines;
  for (const Note& note : notes) {
    out.findings += note.kind + " " + std::to_string(note.offset) + " " + note.text + "\n";
  }
  out.findings += "read " + std::to_string(container_bytes(stream, -1)) + " program " +
                  std::to_string(program_number(stream)) + "\n";
  // The count stays out of `findings`, since it may differ between readings that must otherwise
  // match. It remains 0 when the source is not a ContainerReader.
  if (const auto* reader = dynamic_cast<const ContainerReader*>(stream.source.get())) {
    out.segments_taken = reader->segments_taken;
  }
  return out;
}

long long expect_as_one_thread(const Bytes& file, int unit, std::initializer_list<int> sizes,
                               std::initializer_list<int> threads, std::size_t block) {
  const Demuxed one = demux(file, SplitRead{}, block);
  // Two empty videos would compare equal, so the measure itself must hold something.
  EXPECT_FALSE(one.video.empty());
  long long taken = 0;
  for (const int size : sizes) {
    for (const int count : threads) {
      SCOPED_TRACE("segments of " + std::to_string(size) + " units of " + std::to_string(unit) +
                   " bytes, " + std::to_string(count) + " threads");
      SplitRead split;
      split.threads = count;
      split.segment_bytes = static_cast<long long>(size) * unit;
      const Demuxed split_read = demux(file, split, block);
      EXPECT_EQ(split_read.findings, one.findings);
      EXPECT_TRUE(split_read.video == one.video);
      taken += split_read.segments_taken;
    }
  }
  // The sum lets a caller check that segments were really read ahead: 0 means that no split
  // reading took one.
  return taken;
}

Bytes container_testdata(const char* name) {
  const std::string bytes =
      read_file(std::filesystem::path(PICTALLY_TESTDATA) / "containers" / name);
  return Bytes(bytes.begin(), bytes.end());
}
