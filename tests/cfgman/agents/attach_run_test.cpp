// An agent attached in the window is the one the real processor runs: one
// "agentrun /SINGLEPASS" over a pending message of the account logs the
// agent's action under the attachment's key.
#include <sys/wait.h>

#include "agents_fixture.h"
#include "store/agentfile.h"

namespace cfgman::testing {
namespace {

using AttachRunTest = AgentsFixture;

TEST_F(AttachRunTest, TheProcessorLogsTheAttachedAgentUnderTheAttachmentKey) {
  store::writeAgentFile(
      agents() + "Order desk.agent",
      store::AgentFile{
          "MESSAGE", {{"Subject", "contains", "order"}}, {{"DELAY THE AGENT", "0", ""}}});
  agentFile("Unattached.agent");
  frm->show();
  frm->treeMain->setCurrentItem(accountNode(1));
  answerPicker("Order desk");
  frm->AttachAgent1->trigger();
  ASSERT_EQ(pythonRows("Agents.dbf", "UNIQUE_ID"), "20261213093005Order\n");

  sys::forceDirectories(store.root() + "/messages/ACCT02/Pending/");
  kxtest::writeFileBytes(
      store.root() + "/messages/ACCT02/Pending/m1.eml",
      "From: Buyer <buyer@example.com>\r\nTo: support@example.com\r\nSubject: New order 17\r\n"
      "Date: Fri, 11 Dec 2026 08:00:00 +0000\r\n\r\nPlease send.\r\n");
  const std::string program = store.root() + "/program/";
  sys::forceDirectories(program);
  const std::string cmd = "KARVIX_PROGRAM_DIR='" + program + "' QT_QPA_PLATFORM=offscreen '" +
                          std::getenv("KARVIX_BIN_DIR") + "/agentrun' /SINGLEPASS >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << kxtest::readFileBytes(program + "agentrun.log");

  EXPECT_EQ(pythonRows("ACTIONS.DBF", "AGENT_ID,ACTION"),
            "20261213093005Order|Agent Delayed for 0 seconds\n");
  EXPECT_TRUE(sys::fileExists(store.root() + "/messages/ACCT02/In/m1.eml"));
}

}  // namespace
}  // namespace cfgman::testing
