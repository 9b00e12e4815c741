// A writer of CSV over a run: its header line when the run begins, then a writer for each file.
#pragma once

#include <memory>

#include "report/report_writer.h"

// Writes `header` when the run begins, and makes a writer of type File for each file.
template <typename File, void (*header)(Sink&)>
struct CsvRunWriter : FileWriterMaker<File> {
  using FileWriterMaker<File>::FileWriterMaker;
  void begin_run() override {
    Sink sink = this->run_sink();
    header(sink);
  }
};

// A writer of rows that come as the scan goes, a row a picture or a GOP: written as they come,
// never held back, for a file ahead of its turn would hold all of them.
template <typename File, void (*header)(Sink&)>
struct CsvRowsWriter : CsvRunWriter<File, header> {
  using CsvRunWriter<File, header>::CsvRunWriter;
  bool side_by_side() const override { return false; }
};
