// Entry point of pictally.
#include <string>
#include <vector>

#include "driver/pictally.h"

int main(int argc, char** argv) {
  return run_pictally(std::vector<std::string>(argv, argv + argc));
}
