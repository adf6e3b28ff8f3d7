// The agent files of the agents folder as the Agents tab sees them: an agent
// is named by its file name without ".agent". Listing fails (sys::Error) when
// the folder is missing; deleting raises the system's refusal. Renaming never
// replaces another agent, never leaves the folder and reports failure by its
// result.
#pragma once

#include <string>
#include <vector>

namespace cfgman {

// Names of the files ending in ".agent" (in that spelling: the only one an
// agent file is opened by), ordered by name ignoring case.
std::vector<std::string> listAgentNames(const std::string& agentsFolder);

// Deletes the file of the agent; raises sys::Error when it cannot.
void deleteAgentFile(const std::string& agentsFolder, const std::string& name);

// Whether a text can name an agent file inside the agents folder: not empty,
// no folder separator, not "." or "..".
bool isAgentFileName(const std::string& name);

// Renames the agent's file. False (and nothing changed) when the new name
// cannot name an agent file, the agent's file is missing, an agent of the
// new name exists, or the system refuses. Renaming to the same name is a
// success that changes nothing.
bool renameAgentFile(const std::string& agentsFolder, const std::string& from,
                     const std::string& to);

}  // namespace cfgman
