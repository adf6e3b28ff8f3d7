// Helpers shared by the fuzz targets: one scratch folder per process and
// splitting fuzzed bytes into lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A folder made once per process (removed at exit).
const std::string& scratchFolder();

// Replaces the file `name` in the scratch folder with `bytes`; returns its path.
std::string writeScratch(const std::string& name, std::string_view bytes);

// The bytes split at LF, a CR before it removed.
std::vector<std::string> splitLines(std::string_view bytes);

std::string readWholeFile(const std::string& path);

}  // namespace fuzz
