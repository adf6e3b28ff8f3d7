// Testing the agent being edited on a message file, without acting: the
// entries as they stand in the dialog (not the saved file) go through the
// processor's own trial run (agentrun/dry_run.h) for the account chosen by
// the caller, and the outcome is the plain-text report with its verdict.
// Nothing is sent, started, written to a table or to the log. A message
// file or an account that cannot be read gives an outcome with the error
// instead of a report; no exception leaves testAgentOnMessage.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "agentrun/dry_run.h"
#include "store/agentfile.h"

namespace cfgman {

// What the dialogs get from their caller for a test.
struct AgentTestContext {
  QString agentName;  // shown in the report; the wizard uses the name typed so far
  // The account whose values the SYSTEM merge codes use (the one selected in
  // the main window's tree), read when a test runs; empty: no account.
  std::function<agentrun::DryRunAccount()> account;
  // The processor's program folder (ends with "/"); empty: this program's.
  std::string programFolder;
};

struct AgentTestOutcome {
  bool ran = false;       // false: `error` says why there is no report
  bool wouldAct = false;  // the agent would act on the message
  QString verdict;        // one line for the top of the window
  QString report;         // the report, or the error when the test could not run
  QString error;
};

inline constexpr const char* kWouldActVerdict = "Verdict: the agent WOULD ACT on this message.";
inline constexpr const char* kWouldNotActVerdict = "Verdict: the agent would NOT act on this message.";
inline constexpr const char* kNotTestedVerdict = "The agent could not be tested on this message.";

AgentTestOutcome testAgentOnMessage(const store::AgentFile& agent, const QString& messagePath,
                                    const AgentTestContext& context);

}  // namespace cfgman
