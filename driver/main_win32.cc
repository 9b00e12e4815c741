// Entry point of pictally on Windows: arguments in UTF-16, turned into UTF-8, and output in UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "driver/pictally.h"
#include "platform/platform.h"

// Pictally expands wildcards itself, by its own rules: the C runtime must leave them alone.
extern "C" {
int _dowildcard = 0;
}

int wmain(int argc, wchar_t** argv) {
  // Reports hold the same bytes on every platform: names are printed as UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8_name(std::filesystem::path(argv[i])));
  return run_pictally(std::move(arguments));
}
