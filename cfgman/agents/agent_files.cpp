/*
 * Lists, deletes and renames the agent files of the agents folder, where an agent's name is its
 * file name less the ending. Paths come from store::agentFilePath, and renaming checks both names
 * with isAgentFileName before touching the file system.
 */
#include "cfgman/agents/agent_files.h"

#include <QString>
#include <algorithm>

#include "platform/system/error.h"
#include "platform/system/files.h"
#include "store/settings.h"

namespace cfgman {
namespace {

constexpr std::string_view kEnding = ".agent";

bool endsWithAgent(const std::string& file) {
  // The listing matches letters without regard to case; the file of an agent
  // is always opened as name + ".agent", so only that spelling names one.
  return file.size() > kEnding.size() &&
         file.compare(file.size() - kEnding.size(), kEnding.size(), kEnding) == 0;
}

}  // namespace

std::vector<std::string> listAgentNames(const std::string& agentsFolder) {
  if (!sys::directoryExists(agentsFolder))
    throw sys::Error("Unable to list folder '" + agentsFolder + "': No such file or directory");
  std::vector<std::string> names;
  for (const std::string& file : sys::listFiles(agentsFolder, "*.agent"))
    if (endsWithAgent(file)) names.push_back(file.substr(0, file.size() - kEnding.size()));
  // Sorted ignoring case, with byte order as the tiebreak: "Spam" comes before "spam" because "S"
  // is the smaller byte.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;  // names equal but for case keep one order
  });
  return names;
}

void deleteAgentFile(const std::string& agentsFolder, const std::string& name) {
  sys::deleteFile(store::agentFilePath(agentsFolder, name));
}

bool isAgentFileName(const std::string& name) {
  // A name holding a null character is refused too, because the system would end the path at it.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

bool renameAgentFile(const std::string& agentsFolder, const std::string& from,
                     const std::string& to) {
  // Returns before any check, so renaming to the same name succeeds even when the file is absent.
  if (from == to) return true;
  if (!isAgentFileName(from) || !isAgentFileName(to)) return false;
  const std::string source = store::agentFilePath(agentsFolder, from);
  const std::string target = store::agentFilePath(agentsFolder, to);
  // Both existence checks come before the move so that an agent of the new name is never replaced;
  // a refusal by moveFile becomes false instead of being raised.
  if (!sys::fileExists(source) || sys::fileExists(target)) return false;
  try {
    sys::moveFile(source, target);
  } catch (const sys::Error&) {
    return false;
  }
  return true;
}

}  // namespace cfgman
