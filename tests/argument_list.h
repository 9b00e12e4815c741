// Argument lists for the tests of the command line: as main receives them, and as a case's name.
#pragma once

#include <string>
#include <vector>

// The program name, then `arguments`.
std::vector<std::string> with_program_name(const std::vector<std::string>& arguments);

// The arguments, each followed by a space, to name a case.
std::string joined(const std::vector<std::string>& arguments);
