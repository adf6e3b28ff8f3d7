// mnuPropertiesClick on a fixture store: what the dialog shows of the
// account, what OK stores (read back by dbfread), and that Cancel or an
// entry that cannot be read leaves the row exactly as it was.
#include <QFocusEvent>
#include <QTest>

#include "../support/properties_fixture.h"
#include "tests/support/temp_dir.h"

namespace cfgman::testing {
namespace {

class AccountPropertiesTest : public PropertiesFixture {
 protected:
  std::vector<std::string> account() {
    return dbfRows(store.db + "NODES.DBF",
                   "NODE,NOTES,ADDRESS,SMTPADDRES,POPADDRESS,LOGIN,PASSWORD,FREQVAL,FREQTYPE,"
                   "NEXTDATE,NEXTTIME,"
                   "LASTDATE,LASTTIME");
  }
  std::string nodesBytes() {
    return kxtest::readFileBytes(store.db + "NODES.DBF") +
           kxtest::readFileBytes(store.db + "NODES.FPT");
  }
};

TEST_F(AccountPropertiesTest, ShowsTheAccountAndStoresEveryFieldOnOk) {
  addRule("N1", "Control Restriction", "A", "", "", "Y", "Y");
  start();
  modify = [](TfrmModify& d) {
    EXPECT_EQ(d.windowTitle(), "Modify Account Properties");
    EXPECT_EQ(d.edtName->text(), "Sales Desk");
    EXPECT_EQ(d.MemoComments->toPlainText(), "first line\nsecond line");
    EXPECT_EQ(d.edtAddress->text(), "desk@example.com");
    EXPECT_EQ(d.edtSMTPAddress->text(), "smtp.example.com");
    EXPECT_EQ(d.edtPopAddress->text(), "pop.example.com");
    EXPECT_EQ(d.edtUserName->text(), "desk");
    EXPECT_EQ(d.edtPassword->text(), "pw 1");
    EXPECT_EQ(d.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.edtMins->text(), "15");
    EXPECT_EQ(d.IntervalTrackBar->value(), 15);
    EXPECT_EQ(d.cal->selectedDate(), QDate(2026, 3, 5));
    EXPECT_EQ(d.lblDateRead->text(), "March 05 2026");
    EXPECT_EQ(d.MedtNextDate->text(), "03/05/26");
    EXPECT_EQ(d.MedtNextTime->text(), "01:05PM");
    EXPECT_EQ(d.pageControl->currentWidget(), d.TSserver);
    EXPECT_FALSE(d.TSrules->lblWarning->isVisibleTo(&d));

    d.edtName->setText("Front Desk");
    d.MemoComments->setPlainText("one\ntwo\nthree");
    d.edtAddress->setText("front@example.com");
    d.edtSMTPAddress->setText("smtp2.example.com");
    d.edtPopAddress->setText("pop2.example.com");
    d.edtUserName->setText("front");
    d.edtPassword->setText("pw 2");
    d.edtMins->setText("45");
    d.MedtNextDate->setText("12/31/26");
    d.MedtNextTime->setText("11:59PM");
    return QDialog::Accepted;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(account(), std::vector<std::string>{
                           "Front Desk|one~two~three|front@example.com|smtp2.example.com|"
                           "pop2.example.com|front|pw 2|45|H|2026-12-31|23:59|2026-01-02|08:00"});
  // The tree keeps the old caption until it is rebuilt.
  EXPECT_EQ(frm->treeMain->currentItem()->text(0), "Sales Desk");
  frm->populateGroups();
  EXPECT_EQ(frm->treeMain->topLevelItem(0)->child(0)->child(0)->text(0), "Front Desk");
}

TEST_F(AccountPropertiesTest, CancelKeepsTheRowButNotTheRestrictionAddedMeanwhile) {
  start();
  const std::string before = nodesBytes();
  wizards.push_back([](TfrmRuleWiz& w) {
    w.edtName->setText("Big mail");
    w.controls.cmbCondition->setCurrentIndex(KindSize);
    return QDialog::Accepted;
  });
  modify = [](TfrmModify& d) {
    d.edtName->setText("Changed");
    d.edtMins->setText("99");
    d.btnAddClick();
    return QDialog::Rejected;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(nodesBytes(), before);
  EXPECT_EQ(rules(), std::vector<std::string>{"Big mail|G||100000|Y|Y"});
}

// Whatever cannot be read or stored on OK is reported, and the row (table
// and memo file) stays byte for byte as it was, although every other field
// changed. (The date box cannot hold a date that does not read: it falls
// back to today as soon as it is changed.)
TEST_F(AccountPropertiesTest, AnEntryThatCannotBeReadStoresNothing) {
  struct Case {
    const char* name;
    const char* minutes;
    const char* date;
    const char* time;
    const char* error;
  };
  const Case cases[] = {
      {"empty time", "15", "03/05/26", "", "'  :    ' is not a valid time"},
      {"interval not a number", "ten", "03/05/26", "09:30AM",
       "'ten' is not a valid integer value for field 'FREQVAL'"},
      {"interval too wide for the column", "12345678", "03/05/26", "09:30AM",
       "Field 'FREQVAL' of table 'NODES.DBF': the value 12345678 does not fit the width 6"},
  };
  start();
  const std::string before = nodesBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modify = [&c](TfrmModify& d) {
      d.edtName->setText("Changed");
      d.MemoComments->setPlainText("changed notes");
      d.edtMins->setText(c.minutes);
      d.MedtNextTime->setText(c.time);
      d.MedtNextDate->setText(c.date);
      return QDialog::Accepted;
    };
    frm->mnuPropertiesClick();
    EXPECT_EQ(status.lblLastError->text().toStdString(), c.error);
    EXPECT_EQ(nodesBytes(), before);
  }
  // The cursor was left clean: a later save writes only its own change.
  modify = [](TfrmModify& d) {
    d.edtName->setText("Later");
    return QDialog::Accepted;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(account(), std::vector<std::string>{
                           "Later|first line~second line|desk@example.com|smtp.example.com|"
                           "pop.example.com|desk|pw 1|15|H|2026-03-05|13:05|2026-01-02|08:00"});
}

TEST_F(AccountPropertiesTest, AnEmptyTimeOpensEmptyAndFailsOnOk) {
  addAccount("N2", "No Time", {2026, 3, 5}, "", 10);
  start();
  frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(1));
  const std::string before = nodesBytes();
  QString shown;
  modify = [&](TfrmModify& d) {
    shown = d.MedtNextTime->displayText();
    return QDialog::Accepted;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(shown, "  :    ");
  EXPECT_EQ(status.lblLastError->text(), "'  :    ' is not a valid time");
  EXPECT_EQ(nodesBytes(), before);
}

// Overwrites the stored bytes of a column of a NODES row (0 the first), as
// a damaged row or another program's odd value would leave them.
void patchAccount(const std::string& dbf, size_t row, const std::string& column,
                  const std::string& raw) {
  std::string bytes = kxtest::readFileBytes(dbf);
  const auto u16 = [&bytes](size_t at) {
    return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8;
  };
  size_t offset = 1;  // after the deletion flag
  for (size_t d = 32; bytes[d] != '\x0D'; d += 32) {
    if (std::string(bytes.c_str() + d) == column) {
      bytes.replace(u16(8) + row * u16(10) + offset, raw.size(), raw);
      kxtest::writeFileBytes(dbf, bytes);
      return;
    }
    offset += uint8_t(bytes[d + 16]);
  }
  FAIL() << "no column " << column;
}

// A stored interval or next date that cannot be read is reported, and the
// dialog still opens (on the box's text as stored, and on today's date), so
// that the operator can put the account right; OK then stores good values.
TEST_F(AccountPropertiesTest, AnUnreadableStoredScheduleIsReportedAndCanBePutRight) {
  struct Case {
    const char *column, *raw, *error;
    const char *minutes, *stored;  // shown; stored after OK with an interval of 20
  };
  const Case cases[] = {
      {"NEXTDATE", "2026023X", "'2026023X' is not a valid date", "15", "20|2026-02-10|13:05"},
      {"FREQVAL", "    x5", "'x5' is not a valid number", "x5", "20|2026-03-05|13:05"},
  };
  addAccount("N2", "Second", {2026, 3, 5}, "13:05", 15);
  for (size_t row = 0; row < std::size(cases); ++row)
    patchAccount(store.db + "NODES.DBF", row, cases[row].column, cases[row].raw);
  start();
  clock.set(sys::DateTime::fromParts(2026, 2, 10, 9, 0, 0));
  for (size_t row = 0; row < std::size(cases); ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.column);
    frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(int(row)));
    bool opened = false;
    modify = [&](TfrmModify& d) {
      opened = true;
      EXPECT_EQ(d.edtMins->text().toStdString(), c.minutes);
      EXPECT_EQ(d.cal->selectedDate(), row == 0 ? QDate(2026, 2, 10) : QDate(2026, 3, 5));
      d.edtMins->setText("20");
      return QDialog::Accepted;
    };
    frm->mnuPropertiesClick();
    EXPECT_TRUE(opened);
    EXPECT_NE(status.lblLastError->text().toStdString().find(c.error), std::string::npos)
        << status.lblLastError->text().toStdString();
    EXPECT_EQ(dbfRows(store.db + "NODES.DBF", "FREQVAL,NEXTDATE,NEXTTIME").at(row), c.stored);
  }
}

// The calendar, the date in words and the date box show the stored date,
// also a 31st while today's month is shorter, and today for no date; an
// interval beyond the track bar's end shows as stored, until the box is left.
TEST_F(AccountPropertiesTest, OpensOnTheStoredScheduleWhateverTodayAndTheRanges) {
  addAccount("N2", "Month end", {2026, 1, 31}, "07:00", 900);
  addAccount("N3", "No date", {}, "07:00", 10);
  start();
  clock.set(sys::DateTime::fromParts(2026, 2, 10, 9, 0, 0));
  struct Case {
    int row;
    QDate date;
    const char* words;
    const char* box;
    const char* minutes;
    int track;
    const char* minutesLeft;
  };
  const Case cases[] = {{1, QDate(2026, 1, 31), "January 31 2026", "01/31/26", "900", 600, "600"},
                        {2, QDate(2026, 2, 10), "February 10 2026", "02/10/26", "10", 10, "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(c.row));
    modify = [&c](TfrmModify& d) {
      EXPECT_EQ(d.cal->selectedDate(), c.date);
      EXPECT_EQ(d.lblDateRead->text().toStdString(), c.words);
      EXPECT_EQ(d.MedtNextDate->text().toStdString(), c.box);
      EXPECT_EQ(d.edtMins->text().toStdString(), c.minutes);
      EXPECT_EQ(d.IntervalTrackBar->value(), c.track);
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(d.edtMins, &out);
      EXPECT_EQ(d.edtMins->text().toStdString(), c.minutesLeft);
      return QDialog::Accepted;
    };
    frm->mnuPropertiesClick();
  }
  EXPECT_EQ(dbfRows(store.db + "NODES.DBF", "NODE,FREQVAL,NEXTDATE"),
            (std::vector<std::string>{"Sales Desk|15|2026-03-05", "Month end|600|2026-01-31",
                                      "No date|10|2026-02-10"}));
}

// Whatever moves the account cursor while the dialog is open (a tree
// rebuild after attaching, another selection), OK writes the dialog's own
// account.
TEST_F(AccountPropertiesTest, OkWritesTheAccountTheDialogWasOpenedFor) {
  addAccount("N2", "Other", {2026, 3, 5}, "13:05", 20);
  start();
  modify = [this](TfrmModify& d) {
    frm->treeMain->setCurrentItem(frm->treeMain->topLevelItem(0)->child(0)->child(1));
    d.edtName->setText("Renamed");
    return QDialog::Accepted;
  };
  frm->mnuPropertiesClick();
  EXPECT_EQ(dbfRows(store.db + "NODES.DBF", "UNIQUE_ID,NODE,FREQVAL"),
            (std::vector<std::string>{"N1|Renamed|15", "N2|Other|20"}));
}

TEST_F(AccountPropertiesTest, TheThreeCommandsOpenTheDialogForTheSelectedAccount) {
  start();
  int opened = 0;
  modify = [&](TfrmModify& d) {
    EXPECT_EQ(d.edtName->text(), "Sales Desk");
    ++opened;
    return QDialog::Rejected;
  };
  frm->btnModify->trigger();
  frm->popProperties->trigger();
  frm->Properties1->trigger();
  EXPECT_EQ(opened, 3);
  // On another tab File > Properties is that tab's command.
  frm->pageControlMain->setCurrentWidget(frm->TSagents);
  frm->Properties1->setEnabled(true);
  frm->Properties1->trigger();
  EXPECT_EQ(opened, 3);
}

}  // namespace
}  // namespace cfgman::testing
