// The per-file pass: the code events of the chosen scan, their accounting, the record it adds.
#include "stream/analyze_file.h"

#include "source/container.h"
#include "stream/accounting.h"
#include "stream/code_scan.h"
#include "stream/display_name.h"
#include "stream/picture_stats.h"

void analyze_file(FileResult& result, ByteStream& stream, FileObserver& writer,
                  const ScanPlan& plan) {
  reset_stream_stats(result);
  result.name = result.file;
  display_name(result.name);
  ScanAccounting accounting;
  accounting.stop = plan.stop;
  CodeScanner scanner;
  scanner.filter = plan.filter;
  // The header bytes of events the accounting has taken, which a block cut short, follow in the
  // blocks read after it.
  scanner.feed.take = [](void* context, long long start, const unsigned char* bytes,
                         std::size_t size) {
    take_block_bytes(*static_cast<ScanAccounting*>(context), start, bytes, size);
  };
  scanner.feed.context = &accounting;
  begin_code_scan(scanner, stream, sequence_header_code);
  CodeEvent event;
  // The first event is the sequence header the stream stands after.
  next_code_event(scanner, stream, event);
  take_code_event(result, accounting, event, writer);
  if (splits_scan(plan)) {
    scan_in_parallel(result, accounting, writer, plan);
  } else {
    for (;;) {
      if (!next_code_event(scanner, stream, event)) {
        take_end_of_stream(result, accounting, position(stream), stream.read_error);
        break;
      }
      if (take_code_event(result, accounting, event, writer)) break;
    }
  }
  finish_accounting(result, accounting, writer);
  // A report that can no longer be written is not finished.
  if (plan.stop != nullptr && *plan.stop) return;
  result.container = container_kind(stream);
  result.program = program_number(stream);
  // A container's bytes are those its reader read; a bare stream's, those the scan passed.
  result.container_bytes = container_bytes(stream, accounting.end);
  // What the source found beside the video's bytes: a container's notes and time stamps.
  take_findings(stream, result.notes, result.stamps);
  writer.end_file(result);
}
