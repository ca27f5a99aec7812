// An input opened as a DLS bank (as "zanit-cli info" opens it), then
// every sample loaded.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zanit::fuzz::OpenAndLoad(zanit::fuzz::WriteInput("input.dls", data, size));
  return 0;
}
