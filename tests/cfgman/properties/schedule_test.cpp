// The schedule tab of the account properties dialog on its own: the
// interval box and track bar, the calendar buttons, the date box and the
// date in words. Button clicks go through the application object, so an
// error reaches its error handler as in the program.
#include <gtest/gtest.h>
#include <QFocusEvent>
#include <QTest>

#include "../support/cfgman_app.h"
#include "cfgman/properties/modify_dialog.h"
#include "platform/system/clock.h"

namespace cfgman::testing {
namespace {

class ScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application.onException = [this](const QString& m) { errors << m; };
    dlg.show();
  }
  void TearDown() override { application.onException = nullptr; }
  void leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
  }

  Application& application = app();
  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 3, 4, 13, 5, 6)};
  TfrmModify dlg;
  QStringList errors;
};

TEST_F(ScheduleTest, IntervalBoxAndTrackBarFollowEachOther) {
  EXPECT_EQ(dlg.IntervalTrackBar->maximum(), 600);
  EXPECT_EQ(dlg.IntervalTrackBar->tickInterval(), 15);
  struct Case {
    const char* typed;
    int track;
    const char* afterLeaving;
  };
  // The box keeps what was typed until it loses the focus.
  const Case cases[] = {
      {"900", 600, "600"}, {"45", 45, "45"}, {"0", 1, "1"}, {"ten", 1, "1"}, {"", 1, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dlg.edtMins->setText(c.typed);
    EXPECT_EQ(dlg.edtMins->text(), c.typed);
    EXPECT_EQ(dlg.IntervalTrackBar->value(), c.track);
    leave(dlg.edtMins);
    EXPECT_EQ(dlg.edtMins->text(), c.afterLeaving);
    EXPECT_EQ(dlg.IntervalTrackBar->value(), c.track);
  }
  const std::pair<int, const char*> moves[] = {{300, "300"}, {0, "1"}, {600, "600"}};
  for (const auto& [position, text] : moves) {
    dlg.IntervalTrackBar->setValue(position);
    EXPECT_EQ(dlg.edtMins->text(), text);
  }
  EXPECT_EQ(dlg.IntervalTrackBar->value(), 600);
  dlg.IntervalTrackBar->setValue(0);
  EXPECT_EQ(dlg.IntervalTrackBar->value(), 1);
}

TEST_F(ScheduleTest, CalendarButtonsMoveByYearsAndMonths) {
  struct Case {
    QDate from;
    QPushButton* TfrmModify::*button;
    QDate to;
    const char* error;
  };
  const Case cases[] = {
      {QDate(2026, 1, 15), &TfrmModify::Button5, QDate(2026, 1, 15), ""},    // "<M" in January
      {QDate(2026, 12, 15), &TfrmModify::Button6, QDate(2026, 12, 15), ""},  // "M>" in December
      {QDate(2026, 3, 15), &TfrmModify::Button5, QDate(2026, 2, 15), ""},
      {QDate(2026, 3, 15), &TfrmModify::Button6, QDate(2026, 4, 15), ""},
      {QDate(2026, 3, 15), &TfrmModify::Button4, QDate(2025, 3, 15), ""},
      {QDate(2026, 3, 15), &TfrmModify::Button3, QDate(2027, 3, 15), ""},
      {QDate(2026, 3, 31), &TfrmModify::Button5, QDate(2026, 3, 31),
       "Invalid argument to date encode"},
      {QDate(2028, 2, 29), &TfrmModify::Button3, QDate(2028, 2, 29),
       "Invalid argument to date encode"},
      {QDate(2027, 8, 9), &TfrmModify::Button7, QDate(2026, 3, 4), ""},  // "Today"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((dlg.*c.button)->text().toStdString() + " from " +
                 c.from.toString().toStdString());
    errors.clear();
    dlg.setDate(c.from);
    QTest::mouseClick(dlg.*c.button, Qt::LeftButton);
    EXPECT_EQ(dlg.cal->selectedDate(), c.to);
    EXPECT_EQ(dlg.MedtNextDate->text(), c.to.toString("MM/dd/yy"));
    EXPECT_EQ(dlg.lblDateRead->text(), c.to.toString("MMMM dd yyyy"));
    EXPECT_EQ(errors.join(""), c.error);
  }
  EXPECT_EQ(dlg.cal->firstDayOfWeek(), Qt::Sunday);
}

TEST_F(ScheduleTest, DateBoxMovesTheCalendarOrFallsBackToToday) {
  dlg.MedtNextDate->setText("07/04/26");
  EXPECT_EQ(dlg.cal->selectedDate(), QDate(2026, 7, 4));
  EXPECT_EQ(dlg.lblDateRead->text(), "July 04 2026");
  // A text that is no date (a month 0, or a character deleted) gives today.
  for (const char* broken : {"00/04/26", "07/  /26"}) {
    SCOPED_TRACE(broken);
    dlg.MedtNextDate->setText("07/04/26");
    dlg.MedtNextDate->setText(broken);
    EXPECT_EQ(dlg.cal->selectedDate(), QDate(2026, 3, 4));
    EXPECT_EQ(dlg.MedtNextDate->text(), "03/04/26");
    EXPECT_EQ(dlg.lblDateRead->text(), "March 04 2026");
  }
  // Picking a day in the calendar writes it into the box and the label.
  dlg.cal->setSelectedDate(QDate(2026, 3, 20));
  EXPECT_EQ(dlg.MedtNextDate->text(), "03/20/26");
  EXPECT_EQ(dlg.lblDateRead->text(), "March 20 2026");
}

}  // namespace
}  // namespace cfgman::testing
