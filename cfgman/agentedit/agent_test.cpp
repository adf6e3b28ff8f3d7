/*
 * Runs the trial run for the entries being edited. Its result, or any std::exception thrown while
 * checking or loading the message, reading the account or running, becomes one AgentTestOutcome.
 */
#include "cfgman/agentedit/agent_test.h"

#include <exception>

#include "agentrun/dry_run_text.h"
#include "platform/mail/message.h"
#include "platform/system/error.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

namespace cfgman {
namespace {

// Builds an outcome without a report: ran and wouldAct stay false. The error text is stored as
// error and, ended by a newline, as report, so the window's text view shows it.
AgentTestOutcome failed(const QString& error) {
  AgentTestOutcome o;
  o.verdict = kNotTestedVerdict;
  o.error = error;
  o.report = error + "\n";
  return o;
}

}  // namespace

AgentTestOutcome testAgentOnMessage(const store::AgentFile& agent, const QString& messagePath,
                                    const AgentTestContext& context) {
  const std::string path = messagePath.toStdString();
  try {
    // A folder can open as a stream and read as an empty message: anything
    // that is not a file is refused before it is read.
    if (!sys::fileExists(path))
      return failed("The message file " + messagePath + " does not exist or is not a file.");
    mail::TmsMessage message;
    message.loadFromFile(path);
    // Without an account function the run gets a default-constructed DryRunAccount.
    const agentrun::DryRunAccount account = context.account ? context.account() : agentrun::DryRunAccount{};
    const std::string program =
        context.programFolder.empty() ? sys::programFolder() : sys::withTrailingSeparator(context.programFolder);
    const agentrun::DryRunReport report = agentrun::dryRunMessageAgent(
        context.agentName.toStdString(), agent, std::move(message), account, program);
    AgentTestOutcome o;
    o.ran = true;
    o.wouldAct = report.wouldAct;
    o.verdict = report.wouldAct ? kWouldActVerdict : kWouldNotActVerdict;
    o.report = QString::fromStdString(agentrun::formatDryRunReport(report));
    return o;
  } catch (const std::exception& e) {
    return failed(QString::fromUtf8(e.what()));
  }
}

}  // namespace cfgman
