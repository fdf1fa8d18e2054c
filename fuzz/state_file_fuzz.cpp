// The virtual printer's state file on any bytes: a complete state or
// StateFileError, and a state read writes back to text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "simulator/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelunord::simulator;
  std::string once;
  try {
    once = SerializeState(ParseState(std::string_view(reinterpret_cast<const char*>(data), size)));
  } catch (const StateFileError&) {
    return 0;
  }
  if (SerializeState(ParseState(once)) != once) std::abort();
  return 0;
}
