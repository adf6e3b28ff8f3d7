// The main window on a fixture store with one folder and two accounts, for
// the Agents tab and attach/detach tests: agent files in the agents folder,
// the agent picker answered through the scripted dialogs, the list's
// captions, and the rows of a table as another xBase reader (dbfread)
// reports them.
#pragma once

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/started_window.h"
#include "cfgman/agentedit/new_agent_wizard.h"
#include "cfgman/agents/agent_picker.h"
#include "platform/system/clock.h"

namespace cfgman::testing {

class AgentsFixture : public ::testing::Test, protected WindowTestParts {
 protected:
  void SetUp() override {
    store.org("ORG1");
    store.folder("G1", "ORG1", "Sales");
    for (const char* id : {"ACCT01", "ACCT02"})
      store.account(id, "G1", std::string("Account ") + id);
    startWindow();
    ASSERT_TRUE(frm->started());
  }
  void TearDown() override { frm->close(); }

  std::string agents() const { return store.root() + "/agents/"; }
  void agentFile(const std::string& file) {
    kxtest::writeFileBytes(agents() + file, "[MAIN]\nAgentType=MESSAGE\n");
  }
  bool agentExists(const std::string& name) const {
    return sys::fileExists(agents() + name + ".agent");
  }

  QStringList captions() const {
    QStringList out;
    for (int i = 0; i < frm->lstVAgents->topLevelItemCount(); ++i)
      out << frm->lstVAgents->topLevelItem(i)->text(0);
    return out;
  }
  QTreeWidgetItem* agentItem(const QString& caption) const {
    const auto found = frm->lstVAgents->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  void selectAgent(const QString& caption) { frm->lstVAgents->setCurrentItem(agentItem(caption)); }

  // The picker answered with OK after choosing `agent` (none: no choice),
  // or with Cancel; the names it offered are kept.
  void answerPicker(std::optional<QString> agent, int result = QDialog::Accepted) {
    dialogs.fill = [this, agent, result](QDialog& d) {
      auto& picker = dynamic_cast<TfrmAgents&>(d);
      offered.clear();
      for (int i = 0; i < picker.lstAgents->count(); ++i)
        offered << picker.lstAgents->item(i)->text();
      if (agent) picker.lstAgents->findItems(*agent, Qt::MatchExactly).first()->setSelected(true);
      return result;
    };
  }

  QTreeWidgetItem* accountNode(int i) const {
    return frm->treeMain->topLevelItem(0)->child(0)->child(i);
  }
  static QStringList children(const QTreeWidgetItem* n) {
    QStringList out;
    for (int i = 0; i < n->childCount(); ++i) out << n->child(i)->text(0);
    return out;
  }

  // Rows of a table, "COL|COL|..." per row, as dbfread reads them (rows
  // marked deleted are left out).
  std::string pythonRows(const std::string& table, const std::string& columns) const {
    const char* python = std::getenv("KARVIX_PYTHON");
    const std::string cmd =
        std::string(python ? python : "/usr/bin/python3") +
        " -c 'import sys, dbfread\n"
        "for r in dbfread.DBF(sys.argv[1], ignorecase=True, load=True):\n"
        "    print(\"|\".join(str(r[c] or \"\").strip() for c in sys.argv[2].split(\",\")))' '" +
        store.db + table + "' '" + columns + "' 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
    return out;
  }

  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 12, 13, 9, 30, 5)};
  QStringList offered;
};

}  // namespace cfgman::testing
