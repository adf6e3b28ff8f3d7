// Fuzzes the agent file reader: the bytes are an agent definition file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/system/error.h"
#include "store/agentfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz::writeScratch("Fuzz.agent", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const store::AgentFile agent = store::readAgentFile(path);
    (void)agent;
  } catch (const sys::Error&) {
  }
  return 0;
}
