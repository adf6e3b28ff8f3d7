// Fuzzes the agent file reader and writer: the bytes are an agent definition
// file. What was read is written back over the same file (keys updated in
// place, as the Configuration Manager saves) and must read back the same,
// up to what a profile value cannot hold (line breaks, outer blanks, quotes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/profile/value.h"
#include "platform/system/error.h"
#include "store/agentfile.h"

namespace {

// A value as a second reading gives it back: a value is one line (line
// breaks are written as blanks), loses surrounding blanks and a pair of
// quotes around it, as every profile value does.
std::string reread(const std::string& value) {
  std::string v = value;
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  const auto b = v.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return profile::cookValue(std::string_view(v).substr(b, v.find_last_not_of(" \t") + 1 - b));
}

// Only MESSAGE agents have their entries written; other types keep the
// entries of the file as they were.
store::AgentFile reread(const store::AgentFile& a) {
  store::AgentFile r;
  r.agentType = reread(a.agentType);
  std::string type = a.agentType;
  for (char& c : type) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (type != "MESSAGE") {
    r.triggers = a.triggers;
    r.actions = a.actions;
    return r;
  }
  for (const auto& t : a.triggers) r.triggers.push_back({reread(t.field), reread(t.condition), reread(t.value)});
  for (const auto& x : a.actions) r.actions.push_back({reread(x.keyword), reread(x.param), reread(x.param2)});
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz::writeScratch("Fuzz.agent", std::string_view(reinterpret_cast<const char*>(data), size));
  store::AgentFile agent;
  try {
    agent = store::readAgentFile(path);
  } catch (const sys::Error&) {
    return 0;
  }
  try {
    store::writeAgentFile(path, agent);
    const store::AgentFile again = store::readAgentFile(path);
    const store::AgentFile expected = reread(agent);
    if (again.agentType != expected.agentType || again.triggers != expected.triggers ||
        again.actions != expected.actions) {
      std::fprintf(stderr, "the agent read back differs from the agent written\n");
      std::abort();
    }
  } catch (const sys::Error& e) {
    std::fprintf(stderr, "writing back an agent that was read failed: %s\n", e.what());
    std::abort();
  }
  return 0;
}
