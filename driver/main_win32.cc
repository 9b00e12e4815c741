// Entry point of pictally on Windows: arguments in UTF-16, turned into UTF-8, and output in UTF-8
// on a console whose code page is given back on every way out.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/pictally.h"
#include "platform/platform.h"

// Pictally expands wildcards itself, by its own rules: the C runtime must leave them alone.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The console's output code page before the program changed it; 0 when it has none.
UINT previous_code_page = 0;

void restore_code_page() {
  if (previous_code_page != 0) SetConsoleOutputCP(previous_code_page);
}

// Ctrl+C, Ctrl+Break and a closed console end the program by the system's default handling, once
// the code page is given back.
BOOL WINAPI on_console_event(DWORD) {
  restore_code_page();
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Reports hold the same bytes on every platform: names are printed as UTF-8.
  previous_code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  std::atexit(restore_code_page);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_name(std::filesystem::path(argv[i])));
  return run_pictally(std::move(arguments));
}
