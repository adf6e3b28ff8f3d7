// The main window on a fixture store with one folder and the account "Sales
// Desk" (N1) selected in the tree, for tests of the account properties
// dialog and its restriction list. Modal dialogs are routed to test
// functions by class (a dialog without one is cancelled); the clock stands
// at 4 March 2026 13:05:06; the beep is recorded. Tables are read back by
// dbfread under /usr/bin/python3, as another xBase program sees them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cfgman/agents/agent_picker.h"
#include "cfgman/properties/modify_dialog.h"
#include "cfgman/rules/rule_properties.h"
#include "cfgman/rules/rule_wizard.h"
#include "platform/system/clock.h"
#include "started_window.h"

namespace cfgman::testing {

// Rows of a table as dbfread reads them (deleted rows left out), each the
// named columns joined by "|"; dates as yyyy-mm-dd, empty dates as "None".
inline std::vector<std::string> dbfRows(const std::string& path, const std::string& columns) {
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "for r in dbfread.DBF(sys.argv[1], encoding='utf-8', char_decode_errors='strict'):\n"
      "  print('|'.join(str(r[c]).replace(chr(10), '~') for c in sys.argv[2].split(',')))\" '" +
      path + "' " + columns + " 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

class PropertiesFixture : public ::testing::Test, protected WindowTestParts {
 protected:
  void SetUp() override {
    store.org("ORG1");
    store.folder("G1", "ORG1", "Sales");
    addAccount("N1", "Sales Desk", {2026, 3, 5}, "13:05", 15);
  }
  // Starts the main window and selects the first account of the folder.
  void start() {
    startWindow();
    ASSERT_TRUE(frm->started());
    frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(0));
    hooks.events.clear();
    dialogs.fill = [this](QDialog& d) { return route(d); };
  }
  void TearDown() override {
    if (frm) frm->close();
    frm.reset();
  }

  void addAccount(const std::string& id, const std::string& name, xbase::Cursor::Date next,
                  const std::string& nextTime, int freq) {
    auto c = xbase::Cursor::open(store.db, "NODES.DBF");
    c->insert();
    const std::pair<const char*, std::string> texts[] = {{"UNIQUE_ID", id},
                                                         {"LINK_ID", "G1"},
                                                         {"NODE", name},
                                                         {"NOTES", "first line\nsecond line"},
                                                         {"ADDRESS", "desk@example.com"},
                                                         {"LOGIN", "desk"},
                                                         {"PASSWORD", "pw 1"},
                                                         {"POPADDRESS", "pop.example.com"},
                                                         {"SMTPADDRES", "smtp.example.com"},
                                                         {"NEXTTIME", nextTime},
                                                         {"FREQTYPE", "H"},
                                                         {"LASTTIME", "08:00"}};
    for (const auto& [k, v] : texts) c->setString(k, v);
    c->setInt("FREQVAL", freq);
    if (!next.empty()) c->setDate("NEXTDATE", next);
    c->setDate("LASTDATE", {2026, 1, 2});
    c->post();
  }
  uint32_t addRule(const std::string& account, const std::string& name, const std::string& cond,
                   const std::string& v1, const std::string& v2, const std::string& act1,
                   const std::string& act2) {
    return store.add("rules.dbf", {{"UNIQUE_ID", "R" + name.substr(0, 6)},
                                   {"LINK_ID", account},
                                   {"RULE", name},
                                   {"COND", cond},
                                   {"CONDVAL1", v1},
                                   {"CONDVAL2", v2},
                                   {"ACT1", act1},
                                   {"ACT2", act2}});
  }

  int route(QDialog& d) {
    if (auto* m = dynamic_cast<TfrmModify*>(&d)) {
      m->show();
      const int r = modify ? modify(*m) : QDialog::Rejected;
      m->hide();
      return r;
    }
    if (auto* w = dynamic_cast<TfrmRuleWiz*>(&d)) return next(wizards, *w);
    if (auto* a = dynamic_cast<TfrmAgents*>(&d)) return next(pickers, *a);
    if (auto* p = dynamic_cast<TfrmRuleProp*>(&d)) {
      p->show();
      const int r = next(properties, *p);
      p->hide();
      return r;
    }
    return QDialog::Rejected;
  }
  template <class T>
  static int next(std::deque<std::function<int(T&)>>& queue, T& dialog) {
    if (queue.empty()) return QDialog::Rejected;
    auto f = queue.front();
    queue.pop_front();
    return f(dialog);
  }

  std::vector<std::string> rules(
      const std::string& cols = "RULE,COND,CONDVAL1,CONDVAL2,ACT1,ACT2") {
    return dbfRows(store.db + "rules.dbf", cols);
  }
  QStringList listed(const QTreeWidget* list) {
    QStringList s;
    for (int i = 0; i < list->topLevelItemCount(); ++i) s << list->topLevelItem(i)->text(0);
    return s;
  }
  static void select(QTreeWidget* list, int row) { list->topLevelItem(row)->setSelected(true); }

  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 3, 4, 13, 5, 6)};
  std::function<int(TfrmModify&)> modify;
  std::deque<std::function<int(TfrmRuleWiz&)>> wizards;
  std::deque<std::function<int(TfrmRuleProp&)>> properties;
  std::deque<std::function<int(TfrmAgents&)>> pickers;
};

}  // namespace cfgman::testing
