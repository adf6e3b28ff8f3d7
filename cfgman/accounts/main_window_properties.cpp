// The main window's account properties command: the properties dialog of
// the current account with its schedule, restrictions and attached agents.
// The server and schedule texts are converted before the row is touched, so
// an entry that cannot be read leaves the account row as it was.
#include <QCoreApplication>
#include <functional>

#include "cfgman/accounts/main_window.h"
#include "cfgman/properties/modify_dialog.h"
#include "cfgman/status/operator_dialogs.h"
#include "platform/system/clock.h"
#include "platform/system/format_datetime.h"
#include "platform/system/parse_datetime.h"

namespace cfgman {

void TfrmMain::connectPropertiesArea() {
  connect(btnModify, &QAction::triggered, this, &TfrmMain::mnuPropertiesClick);
  connect(popProperties, &QAction::triggered, this, &TfrmMain::mnuPropertiesClick);
  // File > Properties belongs to the tab in front; this is the accounts'.
  connect(Properties1, &QAction::triggered, this, [this] {
    if (pageControlMain->currentWidget() == TSaccounts) mnuPropertiesClick();
  });
}

void TfrmMain::mnuPropertiesClick() {
  if (!tables_.isOpen()) return;
  xbase::Cursor& nodes = *tables_.TableNodes2;
  const uint32_t account = nodes.recno();
  if (account == 0) return;

  TfrmModify dlg(this);
  dlg.setAccount(tables_.TableRules.get(), tables_.TableAgents2.get(),
                 nodes.getString("UNIQUE_ID"));
  // Attach and detach rebuild the tree, and the tree's selection moves the
  // account cursor; the dialog's account is made the current one for them,
  // and stays it afterwards and for OK.
  const auto forAccount = [this, &nodes, account](void (TfrmMain::*operation)()) {
    return [this, &nodes, account, operation] {
      nodes.go(account);
      (this->*operation)();
      nodes.go(account);
    };
  };
  dlg.attachAgent = forAccount(&TfrmMain::mnuAttachClick);
  dlg.detachAgent = forAccount(&TfrmMain::mnuDetachClick);
  dlg.setFields(readAccountFields(nodes));

  // A stored schedule value that cannot be read (a damaged row, another
  // program's odd value) is reported and its control opens on the text as
  // stored, today's date or empty, so the account can still be put right.
  const auto readOrReport = [this](const std::function<void()>& read) {
    try {
      read();
    } catch (const std::exception& e) {
      AppException(QString::fromUtf8(e.what()));
    }
  };
  dlg.edtMins->setText(QString::fromStdString(nodes.getString("FREQVAL")));
  readOrReport([&] { dlg.edtMins->setText(QString::number(nodes.getInt("FREQVAL"))); });
  // An account without a next date opens on today's date.
  sys::DateTime date = sys::now();
  readOrReport([&] {
    const xbase::Cursor::Date next = nodes.getDate("NEXTDATE");
    if (!next.empty()) date = sys::DateTime::fromDate(next.year, next.month, next.day);
  });
  dlg.setDate(QDate(date.year(), date.month(), date.day()));
  // An unreadable time leaves the box empty for the operator to fill.
  readOrReport([&] {
    const std::string nextTime = nodes.getString("NEXTTIME");
    if (!nextTime.empty())
      dlg.MedtNextTime->setText(
          QString::fromStdString(sys::formatDateTime("hh:nnampm", sys::strToTime(nextTime))));
  });
  dlg.RefreshAttachedAgents();

  if (dialogs().runModal(dlg) != QDialog::Accepted) return;
  try {
    const AccountSchedule schedule = convertSchedule(dlg.edtMins->text().toStdString(),
                                                     dlg.MedtNextDate->displayText().toStdString(),
                                                     dlg.MedtNextTime->displayText().toStdString());
    nodes.go(account);
    storeAccount(nodes, dlg.fields(), schedule);
  } catch (const std::exception& e) {
    AppException(QString::fromUtf8(e.what()));
    return;
  }
  tables_.TableNodes->refresh();
}

}  // namespace cfgman
