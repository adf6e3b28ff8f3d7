// Fuzzes the merge codes of auto-reply templates. The input is a template:
// header lines, an empty line, body lines. The message answered is the same
// bytes read as a header block, so REPLYFIELD codes find fuzzed values too.
// No merged value may bring a line break into a header line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "agentrun/merge_codes.h"
#include "fuzz/fuzz_support.h"
#include "platform/mail/header_lookup.h"
#include "platform/system/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto lines = fuzz::splitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::string> headerLines, bodyLines;
  bool inBody = false;
  for (const auto& line : lines) {
    if (!inBody && line.empty()) {
      inBody = true;
      continue;
    }
    (inBody ? bodyLines : headerLines).push_back(line);
  }
  const std::vector<std::string> answeredHeaders = headerLines;
  const std::vector<std::string> answeredBody = bodyLines;
  const agentrun::MergeSource source{
      [&](std::string_view name) { return mail::headerValue(answeredHeaders, name); },
      "Fuzz Sender", "sender@example.com", answeredBody, "Account", "account@example.com"};
  std::size_t logged = 0;
  const agentrun::MergeServices services{
      [&](const std::string& line) { logged += line.size(); },
      [] { return std::string("12/11/2026"); },
      [] { return std::string("12/11/2026 7:00:00 PM"); },
      [](const std::string& format) { return format.substr(0, 64); }};
  const std::vector<std::string> templateHeaders = headerLines;
  try {
    (void)agentrun::ProccessMergeCodes(bodyLines, headerLines, source, services);
  } catch (const sys::Error&) {
    return 0;
  }
  // A merged value never brings a line break into a header line: a line has
  // at most the breaks of its template line.
  const auto breaks = [](const std::string& line) {
    return std::count(line.begin(), line.end(), '\r') + std::count(line.begin(), line.end(), '\n');
  };
  if (headerLines.size() != templateHeaders.size()) {
    std::fprintf(stderr, "merging changed the number of header lines\n");
    std::abort();
  }
  for (std::size_t i = 0; i < headerLines.size(); ++i) {
    if (breaks(headerLines[i]) > breaks(templateHeaders[i])) {
      std::fprintf(stderr, "a merged value put a line break into header line %zu\n", i + 1);
      std::abort();
    }
  }
  return 0;
}
