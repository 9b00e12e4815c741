// Argument lists for the tests of the command line.
#include "tests/argument_list.h"

std::vector<std::string> with_program_name(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"pictally"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}
