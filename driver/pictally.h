// The program's run over its arguments: long options, switch, file loop, summary and exit status.
#pragma once

#include <string>
#include <vector>

#include "report/report_writer.h"
#include "source/byte_stream.h"
#include "stream/delivery_profile.h"

// What the command line chose for a run: the report level of the switch (1, 2 or 3), the threads
// of a scan, whether containers are read, and whether the notes judge each file (--check, whose
// scan yields slice codes too).
struct RunSettings {
  int report_level = 3;
  int threads = 1;
  bool demux = false;
  bool check = false;
  bool standard_input = true;  // the process had a standard input when the run began
  int program = -1;  // with --demux, the transport stream's program to read; -1 for the first
  const DeliveryProfile* profile = nullptr;  // with --profile, its rules
  // The format shows notes: the buffer model, the notes that cost the scan most, runs only then.
  bool notes = true;
  // The format shows what the pictures show over the file (or notes): else they are counted by
  // type alone.
  bool facts = true;
};

// Writes the usage text to standard error.
void print_usage(Sink& sink);

// The treatment of one opened input, named `argument`: checks that its first start code is a
// sequence header and, if so, analyses it for the writer; otherwise reports that it is not a
// video stream, that it holds no program that --program asked for, or that it could not be
// read.
void analyze_input(const std::string& argument, ByteStream& stream, FileWriter& writer,
                   const RunSettings& run, Sink& sink);

// Runs the analyser on an argument vector whose first entry is the program name, as main
// receives it. Returns the exit status: 0 when every file was analysed without an error message,
// 1 when any error message was written (or, with --check, a note was an error), 2 when the usage
// text was printed for a bad command line.
int run_pictally(std::vector<std::string> arguments);
