// TfrmModify, "Modify Account Properties": one account in four tabs.
// "Server / Log on" and "Processing Schedule" edit copies that the caller
// stores after OK (fields(), and the schedule texts: edtMins->text(),
// MedtNextDate->displayText(), MedtNextTime->displayText()). The restriction
// list (TRulesPage) and the attached agents change their tables at once,
// whatever button closes the dialog.
// Schedule: the interval box (1..600) and the track bar (0..600) follow each
// other; the calendar, the date in words (lblDateRead, "mmmm dd yyyy") and
// the date box ("mm/dd/yy") follow each other; a date box that cannot be
// read puts today's date everywhere. The year and month buttons move the
// calendar; "<M" does nothing in January, "M>" nothing in December, and a
// step onto a day the target month lacks raises sys::Error ("Invalid
// argument to date encode") with the calendar unchanged.
// Agents: the attachment rows of the account from the attachment cursor
// (LINK_ID order); selecting one moves the cursor there; the attach and
// detach buttons call the main window's operations (attachAgent,
// detachAgent) and list the rows again.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "cfgman/properties/account_values.h"
#include "cfgman/properties/spin_edit.h"
#include "cfgman/rules/rules_page.h"

namespace cfgman {

class TfrmModify : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmModify(QWidget* parent = nullptr);

  // The restriction cursor (detail of the account), the attachment cursor
  // and the account's key.
  void setAccount(xbase::Cursor* rules, xbase::Cursor* agents, const std::string& accountId);
  std::function<void()> attachAgent;
  std::function<void()> detachAgent;

  void setFields(const AccountFields& f);
  AccountFields fields() const;
  // The calendar's date (and with it, once shown, the label and date box).
  void setDate(QDate date);

  QTabWidget* pageControl;
  QWidget* TSserver;
  QWidget* TSschedule;
  TRulesPage* TSrules;
  QWidget* TSagents;

  QLineEdit* edtName;
  QPlainTextEdit* MemoComments;
  QLineEdit* edtAddress;
  QLineEdit* edtSMTPAddress;
  QLineEdit* edtPopAddress;
  QLineEdit* edtUserName;
  QLineEdit* edtPassword;

  TSpinEdit* edtMins;
  QSlider* IntervalTrackBar;
  QCalendarWidget* cal;
  QPushButton *Button3, *Button4, *Button5, *Button6, *Button7;
  QLabel* lblDateRead;
  QLineEdit* MedtNextDate;
  QLineEdit* MedtNextTime;

  QTreeWidget* lstVAttachedAgents;
  QPushButton* btnAttachAgent;
  QPushButton* btnDetatchAgent;

  QPushButton* btnOK;
  QPushButton* btnCancel;

 public Q_SLOTS:
  void FormShow();
  void calChange();
  void MedtNextDateChange();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void IntervalTrackBarChange();
  void edtMinsChange();
  void RefreshAttachedAgents();
  void lstVAttachedAgentsChange();
  void btnAttachAgentClick();
  void btnDetatchAgentClick();
  // The restriction list's handlers (TSrules).
  void RefreshRules() { TSrules->RefreshRules(); }
  void lstVRulesChange() { TSrules->lstVRulesChange(); }
  void btnAddClick() { TSrules->btnAddClick(); }
  void btnRemoveClick() { TSrules->btnRemoveClick(); }
  void btnPropertiesClick() { TSrules->btnPropertiesClick(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildServerTab();
  void buildScheduleTab();
  void buildAgentsTab();
  // Moves the calendar by whole years and months, keeping the day.
  void stepCalendar(int years, int months);

  xbase::Cursor* agents_ = nullptr;
  std::string accountId_;
  bool syncingInterval_ = false;
};

}  // namespace cfgman
