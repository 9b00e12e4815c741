// The per-file pass: the code events of the chosen scan, their accounting, the record it adds.
#include "stream/analyze_file.h"

#include "source/container.h"
#include "stream/accounting.h"
#include "stream/code_scan.h"
#include "stream/delivery_profile.h"
#include "stream/display_name.h"
#include "stream/end_notes.h"
#include "stream/picture_stats.h"

namespace {

// Reads a regular file at an offset, for the notes on its end.
long long read_file_again(void* source, unsigned char* buffer, std::size_t size, long long offset,
                          std::string& error) {
  return read_input(*static_cast<const InputFile*>(source), buffer, size, offset, error);
}

}  // namespace

void analyze_file(FileResult& result, ByteStream& stream, FileObserver& writer,
                  const ScanPlan& plan) {
  reset_stream_stats(result);
  result.name = result.file;
  display_name(result.name);
  ScanAccounting accounting;
  accounting.stop = plan.stop;
  accounting.facts = plan.facts || plan.notes;
  accounting.watch.on = plan.notes;
  // A container's time stamps come as its video is read: those of the block read so far now,
  // the others with each block.
  const std::optional<ContainerKind> kind = container_kind(stream);
  if (kind.has_value() && *kind != ContainerKind::elementary) {
    accounting.stamps_from = &stream;
    take_stamps(stream, accounting.stamps.pending);
  }
  // A delivery profile runs the buffer model at its rate and buffer, and its faults are errors.
  if (!plan.notes) accounting.buffer.mode = BufferMode::none;
  if (plan.profile != nullptr) {
    accounting.buffer.given_rate = plan.profile->rate;
    accounting.buffer.given_size = plan.profile->buffer;
    accounting.watch.strict_buffer = true;
  }
  InputFile* const file = regular_file(stream);
  // The notes look at the last picture's bytes once the scan has ended: read again where the
  // stream is a regular file, else its last slice codes followed as the blocks pass, from the
  // block the stream stands in on.
  accounting.watch.keep = plan.notes && !splits_scan(plan) && file == nullptr;
  follow_block(accounting.watch, position(stream), stream.cursor,
               static_cast<std::size_t>(stream.limit - stream.cursor));
  // Slice codes matter only to the rows of MPEG-2 pictures, which the sequence extension before
  // the first picture tells: where they are asked for, the scan runs on one thread without them
  // up to the first picture, then goes on with them in MPEG-2 alone. So an MPEG-1 stream costs
  // no more than without them.
  ScanPlan rest = plan;
  rest.filter.slices = false;
  // The buffer model, at levels 2 and 3 where notes are shown, reads each picture's vbv_delay;
  // level 1 reads no further than the bytes it consumes.
  rest.filter.delays = result.level != 1 && plan.notes;
  CodeScanner scanner;
  scanner.filter = rest.filter;
  // The header bytes of events the accounting has taken, which a block cut short, follow in the
  // blocks read after it.
  scanner.feed.take = [](void* context, long long start, const unsigned char* bytes,
                         std::size_t size) {
    take_block_bytes(*static_cast<ScanAccounting*>(context), start, bytes, size);
  };
  scanner.feed.context = &accounting;
  // Slice codes go to the accounting as they are found, not through the loop below.
  struct Taker {
    FileResult& result;
    ScanAccounting& accounting;
  } taker{result, accounting};
  // The feed is told of none before the first event is taken, nor after the scan has ended.
  scanner.slices.take = [](void* context, const CodeEvent& event) {
    Taker& taker = *static_cast<Taker*>(context);
    take_slice_event(taker.result, taker.accounting, event);
  };
  scanner.slices.context = &taker;
  begin_code_scan(scanner, stream, sequence_header_code);
  CodeEvent event;
  // The first event is the sequence header the stream stands after.
  next_code_event(scanner, stream, event);
  bool ended = take_code_event(result, accounting, event, writer);
  // The next event of the one-thread scan taken; true once the scan has ended.
  const auto step = [&] {
    if (next_code_event(scanner, stream, event)) {
      return take_code_event(result, accounting, event, writer);
    }
    take_end_of_stream(result, accounting, position(stream), stream.read_error);
    return true;
  };
  while (plan.filter.slices && !ended && result.stream_stats.total_pictures == 0) ended = step();
  rest.filter.slices = plan.filter.slices && result.facts.mpeg == 2;
  scanner.filter = rest.filter;
  // A source that looks for codes ahead of the scan leaves out what it no longer yields.
  if (plan.filter.slices && !rest.filter.slices) scan_without_slices(stream);
  watch_slices(accounting.watch, rest.filter.slices);
  if (!ended && splits_scan(plan)) {
    scan_in_parallel(result, accounting, writer, rest);
  } else {
    while (!ended) ended = step();
  }
  finish_accounting(result, accounting, writer);
  // A report that can no longer be written is not finished.
  if (plan.stop != nullptr && *plan.stop) return;
  ReadAgain again;
  if (splits_scan(plan)) {
    again.read_at = plan.read_at;
    again.source = plan.source;
  } else if (file != nullptr) {
    again.read_at = read_file_again;
    again.source = file;
  }
  if (file != nullptr) again.size = input_size(*file);
  if (plan.notes) note_stream_end(result, accounting.watch, again, accounting.end);
  if (plan.profile != nullptr) check_profile(result, accounting.watch, *plan.profile);
  result.container = container_kind(stream);
  result.program = program_number(stream);
  // A container's bytes are those its reader read; a bare stream's, those the scan passed.
  result.container_bytes = container_bytes(stream, accounting.end);
  // What the source found beside the video's bytes: a container's notes and time stamps.
  take_findings(stream, result.notes, result.stamps);
  writer.end_file(result);
}
