// Fuzzes the header value lookup: the first line is the header name, the
// rest are the raw header lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/mail/header_lookup.h"
#include "platform/system/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto lines = fuzz::splitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines.empty()) return 0;
  const std::string name = lines.front();
  lines.erase(lines.begin());
  try {
    (void)mail::headerValue(lines, name);
    (void)mail::headerValue(lines, "Subject");
    (void)mail::headerValue(lines, "Content-Type");
  } catch (const sys::Error&) {
  }
  return 0;
}
