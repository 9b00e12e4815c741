// Tests of the buffer model on hand-built MPEG-1 streams whose every figure is worked out by
// hand: 400,000 bit/s (50,000 bytes a second, 2,000 a picture at 25 pictures a second) into a
// buffer of 16,384 bits (2,048 bytes).
#include "stream/buffer_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/analyze_file.h"
#include "stream/start_codes.h"
#include "tests/result_text.h"
#include "tests/stream_builder.h"
#include "tests/threaded_plan.h"

namespace {

// A sequence header of 12 bytes: 176x144, square pels, 25 pictures a second, bit_rate_value
// 1,000 (400,000 bit/s), vbv_buffer_size_value 1 (16,384 bits).
void add_rated_sequence(Bytes& s) {
  add_start_code(s, 0xB3);
  const Bytes fields = pack_bits(
      {{12, 176}, {12, 144}, {4, 1}, {4, 3}, {18, 1000}, {1, 1}, {10, 1}, {1, 0}, {1, 0}, {1, 0}});
  s.insert(s.end(), fields.begin(), fields.end());
}

// An I picture of `size` bytes with the vbv_delay given, filler after its header.
void add_delayed_picture(Bytes& s, int reference, int delay, int size) {
  const std::size_t start = s.size();
  add_start_code(s, 0x00);
  const Bytes fields = pack_bits(
      {{10, static_cast<unsigned>(reference)}, {3, 1}, {16, static_cast<unsigned>(delay)}, {3, 0}});
  s.insert(s.end(), fields.begin(), fields.end());
  s.resize(start + static_cast<std::size_t>(size), 0x5A);
}

// Ten pictures from 12 on, of 2,000 bytes but picture 5 of `size5`, the vbv_delay of picture 6
// `delay6`, every other `delay`; then the end code.
Bytes rated_stream(int delay, int delay6, int size5) {
  Bytes s;
  add_rated_sequence(s);
  for (int k = 0; k < 10; ++k) {
    add_delayed_picture(s, k, k == 6 ? delay6 : delay, k == 5 ? size5 : 2000);
  }
  add_sequence_end(s);
  return s;
}

// The mode, the fewest and most bits held, and the notes of a level-3 scan.
std::string modelled(const Bytes& input, std::size_t block, bool threads) {
  ByteStream stream = memory_byte_stream(input.data(), input.size(), block);
  skip_to_prefix(stream);
  EXPECT_EQ(read_byte(stream), sequence_header_code);
  FileResult result;
  FileObserver unwatched;
  analyze_file(result, stream, unwatched, threads ? threaded_plan(input, block, 3) : ScanPlan{});
  return std::string(buffer_mode_name(result.video.buffer_mode)) + " " +
         std::to_string(result.video.buffer_lowest) + " " +
         std::to_string(result.video.buffer_highest) + describe_notes(result);
}

TEST(buffer_model, constant_and_variable_modes_worked_out_by_hand) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string expected;
  };
  const Case cases[] = {
      // Constant mode, vbv_delay 3,600 (0.04 s) on every picture: picture k's start code ends at
      // 16 + 2,000k and enters at that many bytes over 50,000 a second; picture 0 leaves at
      // 0.00032 + 0.04 s with 16 + 2,000 bytes in (16,128 bits, the most), its data ending at
      // 2,012; each next one leaves 0.04 s later with 2,000 more in, 2,004 bytes held before
      // (16,032 bits) and 4 after (32 bits, the fewest).
      {"constant rate, as encoded", rated_stream(3600, 3600, 2000), "constant 32 16128"},
      // Picture 6's vbv_delay 1,800: its start code enters 0.02 s before it leaves, at 0.26032
      // s, later than picture 5 leaves, 0.24032 s. From 0.20032 s, picture 5's start code, to
      // then, 2,000 bytes enter (266,667 bit/s): by 0.24032 s 1,333.3 of them, to 11,349.3 of
      // its data ending at 12,012: 5,301 bits short.
      {"constant: a picture's bits late", rated_stream(3600, 1800, 2000),
       "constant 0 16128\nnote vbv_underflow warning 5 at 10012: buffer underflow: 5301 bits of "
       "the picture not yet in the buffer when it leaves"},
      // Picture 5 of 4,000 bytes under the same vbv_delay values: its 4,000 and picture 6's start
      // code, up to 14,016, have entered when it leaves; 14,016 - 10,012 (picture 4's end) =
      // 4,004 bytes held, 32,032 bits.
      {"constant: a picture doubled in size", rated_stream(3600, 3600, 4000),
       "constant 32 32032\nnote vbv_overflow warning 5 at 10012: buffer overflow: 32032 bits "
       "held, over its 16384"},
      // Variable mode: the buffer fills at 2,048 bytes, at 0.04096 s, and picture 0 leaves, with
      // 16,384 bits held (the most); each picture after it 0.04 s later, with 2,000 more bytes
      // in (the buffer full at 2,048 past those gone): 36 bytes held after each (288 bits, the
      // fewest), but the last, after which the buffer is empty as after any last picture.
      {"variable rate, as encoded", rated_stream(0xFFFF, 0xFFFF, 2000), "variable 288 16384"},
      // Picture 5 of 2,040 bytes, ending at 12,052: when it leaves 12,048 bytes are in, 32 bits
      // short; the decoder waits for them, and each picture after it leaves with its bits just
      // in, none held after it.
      {"variable: a picture's bits late", rated_stream(0xFFFF, 0xFFFF, 2040),
       "variable 0 16384\nnote vbv_underflow warning 5 at 10012: buffer underflow: 32 bits of the "
       "picture not yet in the buffer when it leaves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t block : {1, 3, 5, 64, 4096}) {
      SCOPED_TRACE("block " + std::to_string(block));
      EXPECT_EQ(modelled(c.stream, block, false), c.expected);
      EXPECT_EQ(modelled(c.stream, block, true), c.expected);
    }
  }
}

TEST(buffer_model, notes_past_the_most_are_counted_with_the_last_one_s_offset) {
  // Variable mode, 150 pictures of 2,040 bytes: 40 bytes a picture more than enter in 0.04 s.
  // The buffer fills at 2,048 bytes, 4 short of picture 0's end (32 bits); the decoder waits for
  // each, and each after it leaves 40 bytes short (320 bits). The most bits held, just before a
  // picture leaves, are picture 0's 2,052 bytes with the header's once waited for: 16,416.
  // Picture k starts at 12 + 2,040k: the first 100 notes are kept, and one more counts the other
  // 50, the last at picture 149's.
  Bytes s;
  add_rated_sequence(s);
  for (int k = 0; k < 150; ++k) add_delayed_picture(s, k % 1024, 0xFFFF, 2040);
  add_sequence_end(s);
  std::string expected = "variable 0 16416";
  for (int k = 0; k < 100; ++k) {
    expected += "\nnote vbv_underflow warning " + std::to_string(k) + " at " +
                std::to_string(12 + 2040 * k) + ": buffer underflow: " + (k == 0 ? "32" : "320") +
                " bits of the picture not yet in the buffer when it leaves";
  }
  expected += "\nnote vbv_underflow warning -1 at " + std::to_string(12 + 2040 * 149) +
              ": 50 more like these, the last here";
  EXPECT_EQ(modelled(s, 4096, false), expected);
  EXPECT_EQ(modelled(s, 4096, true), expected);
}

TEST(buffer_model, no_model_without_a_rate) {
  // MPEG-1's variable rate 0x3FFFF: nothing to fill the buffer at. Three pictures of 100 bytes
  // after the header's 12, and no end code.
  EXPECT_EQ(
      modelled(pictures_stream(352, 240, "IPB"), 64, false),
      " -1 -1\nnote no_end_code warning 2 at 312: no sequence-end code after the last picture");
}

}  // namespace
