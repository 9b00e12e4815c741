// The least that reading a file on threads costs on this machine, for the benchmark to set the
// scans against: the file cut into segments of about 1 MiB handed out in file order, each read by
// one of the threads in pieces of 128 KiB with positional reads, as pictally reads its segments.
// With `payload`, each 188-byte transport packet's payload on the video's PID is also copied into
// the segment's own buffer, one of 16 in flight, as --demux copies it before searching it.
// Nothing is searched or counted. Prints a checksum of what it touched.
//
// Usage: read_floor read|payload FILE [THREADS, default the processors, at most 8]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "source/transport_reader.h"

namespace {

constexpr long long packet_bytes = transport_packet_bytes;
constexpr long long segment_bytes = packet_bytes * 64 * 87;  // as --demux cuts a transport stream
constexpr long long piece_bytes = (128 << 10) / packet_bytes * packet_bytes;
constexpr std::size_t segments_in_flight = 16;

// The PID of the first packet that starts a PES packet of a video stream, or -1.
int video_pid(int file) {
  std::vector<unsigned char> bytes(1 << 20);
  const ssize_t got = pread(file, bytes.data(), bytes.size(), 0);
  for (ssize_t at = 0; at + packet_bytes <= got; at += packet_bytes) {
    const unsigned char* packet = bytes.data() + at;
    if (packet[0] != transport_sync_byte || (packet[1] & unit_start_bit) == 0) continue;
    const int start = payload_offset(packet);
    if (start + 4 > packet_bytes) continue;
    const unsigned char* pes = packet + start;
    if (pes[0] == 0 && pes[1] == 0 && pes[2] == 1 && pes[3] >= first_video_id &&
        pes[3] <= last_video_id) {
      return pid_at(packet + 1);
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: read_floor read|payload FILE [THREADS]\n");
    return 2;
  }
  const bool payload = std::string(argv[1]) == "payload";
  const int file = open(argv[2], O_RDONLY);
  if (file < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const int threads = argc > 3
                          ? std::max(1, std::atoi(argv[3]))
                          : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  const int pid = payload ? video_pid(file) : -1;
  if (payload && pid < 0) {
    std::fprintf(stderr, "read_floor: no video PES packet in the first MiB of %s\n", argv[2]);
    return 1;
  }
  const long long size = lseek(file, 0, SEEK_END);
  const long long count = (size + segment_bytes - 1) / segment_bytes;
  std::vector<std::vector<unsigned char>> ring(payload ? segments_in_flight : 0,
                                               std::vector<unsigned char>(segment_bytes));
  std::atomic<long long> next{0};
  std::atomic<unsigned long long> sum{0};
  auto work = [&] {
    std::vector<unsigned char> piece(piece_bytes);
    unsigned long long touched = 0;
    for (long long index; (index = next++) < count;) {
      unsigned char* const video = payload ? ring[index % segments_in_flight].data() : nullptr;
      std::size_t filled = 0;
      const long long end = std::min(size, (index + 1) * segment_bytes);
      for (long long at = index * segment_bytes; at < end;) {
        const auto wanted = static_cast<std::size_t>(std::min(piece_bytes, end - at));
        const ssize_t got = pread(file, piece.data(), wanted, at);
        if (got <= 0) break;
        if (!payload) {
          // One byte a page, so that the reads are not left untouched.
          for (ssize_t k = 0; k < got; k += 4096) touched += piece[static_cast<std::size_t>(k)];
        } else {
          for (ssize_t k = 0; k + packet_bytes <= got; k += packet_bytes) {
            const unsigned char* packet = piece.data() + k;
            if (pid_at(packet + 1) != pid) continue;
            const int start = payload_offset(packet);
            if (start == 4) {
              // No adaptation field, as nearly every video packet: a copy of known size.
              std::memcpy(video + filled, packet + 4, packet_bytes - 4);
              filled += packet_bytes - 4;
            } else if (start < packet_bytes) {
              const auto bytes = static_cast<std::size_t>(packet_bytes - start);
              std::memcpy(video + filled, packet + start, bytes);
              filled += bytes;
            }
          }
        }
        at += got;
      }
      if (payload && filled != 0) touched += video[filled - 1];
    }
    sum += touched;
  };
  std::vector<std::thread> others;
  for (int i = 1; i < threads; ++i) others.emplace_back(work);
  work();
  for (std::thread& thread : others) thread.join();
  std::printf("%llu\n", sum.load());
  close(file);
  return 0;
}
