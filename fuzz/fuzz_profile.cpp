// Fuzzes the profile-file reader: parse, read every key found, edit and
// re-parse; and the same bytes read from a real file through profile::load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/profile/document.h"
#include "platform/profile/profile.h"
#include "platform/profile/value.h"
#include "platform/system/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    profile::Document doc = profile::Document::parse(bytes);
    // Names taken from the text itself, so lookups hit real sections and keys.
    std::string section = "MAIN";
    for (const auto& line : fuzz::splitLines(bytes)) {
      if (line.size() > 1 && line.front() == '[') {
        section = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
        continue;
      }
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      (void)doc.readString(section, key, "");
      (void)doc.readInteger(section, key, 7);
      (void)doc.readBool(section, key, false);
      if (const std::string* raw = doc.find(section, key)) {
        (void)profile::cookValue(*raw);
        (void)profile::parseInteger(profile::cookValue(*raw));
      }
    }
    doc.writeString(section, "FuzzKey", "a\r\nb");
    doc.writeInteger("FuzzSection", "Count", -5);
    doc.eraseKey(section, "FuzzKey");
    const std::string text = doc.text();
    (void)profile::Document::parse(text).readString("FuzzSection", "Count", "");

    const std::string path = fuzz::writeScratch("fuzz.ini", bytes);
    (void)profile::load(path);
    (void)profile::readString(path, section, "AgentType", "");
  } catch (const sys::Error&) {
  }
  return 0;
}
