// TfrmModify: the "Processing Schedule" tab, its interval controls and its
// calendar with the date in words and the date box.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "cfgman/properties/modify_dialog.h"
#include "cfgman/properties/modify_widgets.h"
#include "cfgman/rules/dialog_widgets.h"
#include "platform/system/clock.h"
#include "platform/system/format_datetime.h"
#include "platform/system/parse_datetime.h"

namespace cfgman {
namespace {

// Both conversions go through year, month and day alone, so no time of day is carried over.
sys::DateTime fromQDate(QDate d) { return sys::DateTime::fromDate(d.year(), d.month(), d.day()); }

QDate toQDate(sys::DateTime d) { return QDate(d.year(), d.month(), d.day()); }

QDate today() { return toQDate(sys::now()); }

QString format(const char* pattern, QDate d) {
  return QString::fromStdString(sys::formatDateTime(pattern, fromQDate(d)));
}

}  // namespace

void TfrmModify::buildScheduleTab() {
  TSschedule = tabPage(
      pageControl, "Processing Schedule",
      {"These settings control how often this POP3 mailbox will be \"polled\"or checked and the "
       "next date and time it is scheduled to be checked."});
  auto* l = static_cast<QVBoxLayout*>(TSschedule->layout());

  auto* every = new QHBoxLayout;
  every->addWidget(new QLabel("This account is processed every:", TSschedule));
  // The box accepts 1..600 while the track bar below reaches 0; a slide to 0 puts 1 in the box.
  edtMins = new TSpinEdit(1, 600, TSschedule);
  edtMins->setObjectName("edtMins");
  every->addWidget(edtMins);
  every->addWidget(new QLabel("Minutes", TSschedule));
  every->addStretch(1);
  l->addLayout(every);
  IntervalTrackBar = new QSlider(Qt::Horizontal, TSschedule);
  IntervalTrackBar->setObjectName("IntervalTrackBar");
  IntervalTrackBar->setRange(0, 600);
  IntervalTrackBar->setTickInterval(15);
  IntervalTrackBar->setTickPosition(QSlider::TicksBelow);
  l->addWidget(IntervalTrackBar);

  l->addWidget(new QLabel("This account will next be processed at:", TSschedule));
  auto* grid = new QGridLayout;
  cal = new QCalendarWidget(TSschedule);
  cal->setObjectName("cal");
  cal->setFirstDayOfWeek(Qt::Sunday);
  grid->addWidget(cal, 0, 0, 1, 5);
  Button4 = new QPushButton("<<Y", TSschedule);
  Button5 = new QPushButton("<M", TSschedule);
  Button7 = new QPushButton("Today", TSschedule);
  Button6 = new QPushButton("M>", TSschedule);
  Button3 = new QPushButton("Y>>", TSschedule);
  int column = 0;
  // With autoDefault off, a calendar button that has focus does not take Enter away from the
  // dialog's default button.
  for (QPushButton* b : {Button4, Button5, Button7, Button6, Button3}) {
    b->setAutoDefault(false);
    grid->addWidget(b, 1, column++);
  }
  l->addLayout(grid);
  lblDateRead = boldLabel(TSschedule, "");
  lblDateRead->setObjectName("lblDateRead");
  l->addWidget(lblDateRead);
  auto* boxes = new QHBoxLayout;
  MedtNextDate = new QLineEdit(TSschedule);
  MedtNextDate->setObjectName("MedtNextDate");
  // Each 9 requires a digit and blanks show as spaces, so an unfinished date keeps spaces in
  // displayText and fails to parse.
  MedtNextDate->setInputMask("99/99/99; ");
  MedtNextTime = new QLineEdit(TSschedule);
  MedtNextTime->setObjectName("MedtNextTime");
  MedtNextTime->setInputMask("09:99>AA; ");
  boxes->addWidget(MedtNextDate);
  boxes->addWidget(MedtNextTime);
  boxes->addStretch(1);
  l->addLayout(boxes);
  l->addStretch(1);

  connect(edtMins, &TSpinEdit::changed, this, &TfrmModify::edtMinsChange);
  connect(IntervalTrackBar, &QSlider::valueChanged, this, &TfrmModify::IntervalTrackBarChange);
  connect(cal, &QCalendarWidget::selectionChanged, this, &TfrmModify::calChange);
  connect(MedtNextDate, &QLineEdit::textChanged, this, &TfrmModify::MedtNextDateChange);
  connect(Button3, &QPushButton::clicked, this, &TfrmModify::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TfrmModify::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TfrmModify::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TfrmModify::Button6Click);
  connect(Button7, &QPushButton::clicked, this, &TfrmModify::Button7Click);
}

void TfrmModify::IntervalTrackBarChange() {
  // While edtMinsChange moves the track bar, its valueChanged echo is ignored, so text being
  // typed, such as "abc" (read as 1), is not replaced by "1".
  if (syncingInterval_) return;
  // setValue clamps, so the track bar's 0 becomes 1 in the box, which in turn moves the track bar
  // to 1.
  edtMins->setValue(IntervalTrackBar->value());
}

// The track bar follows the box without feeding back into it, so a stored
// interval above the track bar's end stays in the box as it is.
void TfrmModify::edtMinsChange() {
  syncingInterval_ = true;
  IntervalTrackBar->setValue(edtMins->value());
  syncingInterval_ = false;
}

void TfrmModify::setDate(QDate date) {
  cal->setSelectedDate(date);
  // calChange is called directly because selecting the date already shown emits no
  // selectionChanged, and the label and box would keep their old text.
  calChange();
}

void TfrmModify::calChange() {
  const QDate d = cal->selectedDate();
  lblDateRead->setText(format("mmmm dd yyyy", d));
  MedtNextDate->setText(format("mm/dd/yy", d));
}

void TfrmModify::MedtNextDateChange() {
  sys::DateTime d;
  // A readable date only moves the calendar; the calendar's own change then rewrites the label and
  // the box.
  if (sys::tryStrToDate(MedtNextDate->displayText().toStdString(), d)) {
    cal->setSelectedDate(toQDate(d));
    return;
  }
  cal->setSelectedDate(today());
  // Called directly so the unreadable text is replaced even when today is already selected.
  calChange();
}

void TfrmModify::stepCalendar(int years, int months) {
  const QDate d = cal->selectedDate();
  // Raises for a day the target month does not have; the calendar keeps
  // its date then.
  const sys::DateTime target =
      sys::DateTime::fromDate(d.year() + years, d.month() + months, d.day());
  cal->setSelectedDate(toQDate(target));
}

void TfrmModify::Button3Click() { stepCalendar(1, 0); }

void TfrmModify::Button4Click() { stepCalendar(-1, 0); }

void TfrmModify::Button5Click() {
  // The guard keeps the target month at 1 or more, so no step crosses into another year.
  if (cal->selectedDate().month() > 1) stepCalendar(0, -1);
}

void TfrmModify::Button6Click() {
  if (cal->selectedDate().month() < 12) stepCalendar(0, 1);
}

void TfrmModify::Button7Click() {
  // As in setDate, calChange refreshes the texts when today is already the selected date.
  cal->setSelectedDate(today());
  calChange();
}

}  // namespace cfgman
