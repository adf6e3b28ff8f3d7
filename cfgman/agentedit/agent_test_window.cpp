/*
 * runAgentTest joins the file picker, testAgentOnMessage and TfrmAgentTest in that order. The
 * window only displays its own copy of the outcome and hands that copy back through outcome().
 */
#include "cfgman/agentedit/agent_test_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "cfgman/status/operator_dialogs.h"

namespace cfgman {

TfrmAgentTest::TfrmAgentTest(const AgentTestOutcome& outcome, QWidget* parent)
    : QDialog(parent), outcome_(outcome) {
  setObjectName("frmAgentTest");
  setWindowTitle("Agent Test");
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);

  lblVerdict = new QLabel(outcome_.verdict, this);
  lblVerdict->setObjectName("lblVerdict");
  lblVerdict->setWordWrap(true);
  QFont bold = lblVerdict->font();
  bold.setBold(true);
  lblVerdict->setFont(bold);
  layout->addWidget(lblVerdict);

  memoReport = new QPlainTextEdit(this);
  memoReport->setObjectName("memoReport");
  memoReport->setReadOnly(true);
  // With no wrapping and a fixed-width font, each report line stays on one screen line and its
  // characters line up.
  memoReport->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memoReport->setPlainText(outcome_.report);
  layout->addWidget(memoReport, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnClose = new QPushButton("Close", this);
  btnClose->setDefault(true);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

FilePickRequest messageFileRequest() {
  // The file dialog does not preselect the wildcard file name. The empty folder leaves the
  // system's start folder, and the mode stays Open for one existing file.
  return FilePickRequest{"Mail Messages|*.eml|All Files|*.*", "eml", "*.eml", ""};
}

void runAgentTest(QWidget* parent, const store::AgentFile& agent, const AgentTestContext& context) {
  const std::optional<QString> file = pickFile(parent, messageFileRequest());
  if (!file) return;
  // The window lives on the stack and is gone once runModal returns.
  TfrmAgentTest window(testAgentOnMessage(agent, *file, context), parent);
  dialogs().runModal(window);
}

}  // namespace cfgman
