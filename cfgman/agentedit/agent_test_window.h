// TfrmAgentTest, "Agent Test": the outcome of testing an agent on a message
// file. The verdict stands on top (would act / would not act / could not be
// tested), the report below it in a read-only monospaced text view, and a
// "Close" button ends the window.
//
// runAgentTest is what the "Test..." buttons of the agent wizard and the
// agent properties dialog do: ask for the message file through the file
// picker seam (file_picker.h), test the given entries on it and show the
// window through the operator dialog seam. Cancel in the picker ends it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cfgman/agentedit/agent_test.h"
#include "cfgman/agentedit/file_picker.h"

namespace cfgman {

class TfrmAgentTest : public QDialog {
  Q_OBJECT
 public:
  TfrmAgentTest(const AgentTestOutcome& outcome, QWidget* parent = nullptr);

  const AgentTestOutcome& outcome() const { return outcome_; }

  QLabel* lblVerdict;
  QPlainTextEdit* memoReport;
  QPushButton* btnClose;

 private:
  AgentTestOutcome outcome_;
};

// The picker request of the "Test..." buttons.
FilePickRequest messageFileRequest();

void runAgentTest(QWidget* parent, const store::AgentFile& agent, const AgentTestContext& context);

}  // namespace cfgman
