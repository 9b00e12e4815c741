// The figures of a file's report, worked out from its counts.
#include "stream/file_result.h"

#include <cstdio>

namespace {

// Uncompressed size of `pictures` pictures of the result's size, three bytes per pixel.
long long raw_size(const FileResult& result, long long pictures) {
  return static_cast<long long>(result.width) * result.height * pictures * 3;
}

}  // namespace

void work_out_figures(FileResult& result) {
  FileFigures& figures = result.figures;
  const StreamStats& stats = result.stream_stats;
  figures.raw_bytes = raw_size(result, stats.total_pictures);
  figures.ratio = divide_or_zero(figures.raw_bytes, result.file_bytes);
  figures.average_bytes = divide_or_zero(result.file_bytes, stats.total_pictures);
  for (int t = 0; t < 3; ++t) {
    const TypeStats& type = stats.type_stats[t];
    figures.type_raw[t] = raw_size(result, type.pictures);
    figures.type_average[t] = divide_or_zero(type.bytes, type.pictures);
    figures.type_ratio[t] = divide_or_zero(figures.type_raw[t], type.bytes);
  }
}
