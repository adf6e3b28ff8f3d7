// An attachment of an agent to an account: one new row of Agents.dbf with
// UNIQUE_ID = time-stamp key of this moment (one clock reading) and the first
// six characters of the agent name, LINK_ID = the account's UNIQUE_ID and
// AGENT = the agent name. The processor logs the agent's work for the
// account under that UNIQUE_ID. Nothing keeps rows unique. A failure leaves
// no half-written row behind and is raised. A name longer than the AGENT
// column (fitsAttachment false) would be cut, and the processor would look
// for a file that does not exist: callers refuse such names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/xbase/cursor.h"

namespace cfgman {

struct Attachment {
  uint32_t recno = 0;
  std::string uniqueId;
};

// The AGENT column's width in bytes.
inline constexpr std::size_t kAgentColumnWidth = 99;
inline bool fitsAttachment(const std::string& agentName) { return agentName.size() <= kAgentColumnWidth; }

// Appends the row through `agents` (a view of Agents.dbf), which is left on it.
Attachment appendAttachment(xbase::Cursor& agents, const std::string& accountId,
                            const std::string& agentName);

}  // namespace cfgman
