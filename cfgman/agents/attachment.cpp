/*
 * Adds one attachment row to Agents.dbf and returns its record number and key.
 */
#include "cfgman/agents/attachment.h"

#include "platform/system/clock.h"
#include "store/keys.h"

namespace cfgman {

Attachment appendAttachment(xbase::Cursor& agents, const std::string& accountId,
                            const std::string& agentName) {
  const sys::DateTime when = sys::now();
  agents.appendRow([&] {
    agents.setString("UNIQUE_ID", store::timeStampKey(when, agentName, 6));
    agents.setString("LINK_ID", accountId);
    agents.setString("AGENT", agentName);
  });
  // Both values are read after appendRow, which leaves the cursor on the new row, so the key is
  // the one as stored in the row.
  return Attachment{agents.recno(), agents.getString("UNIQUE_ID")};
}

}  // namespace cfgman
