// The log operation and the error handler feeding the status window, and the
// application object handing escaped errors to the handler.
#include <QEvent>
#include <gtest/gtest.h>

#include <memory>

#include "../support/cfgman_app.h"
#include "../support/scripted_dialogs.h"
#include "cfgman/status/status_feed.h"
#include "cfgman/status/status_window.h"
#include "platform/system/clock.h"
#include "platform/system/error.h"
#include "platform/system/hook_recorder.h"

namespace cfgman::testing {
namespace {

// Drives StatusFeed against a TfrmStatus window and checks where log lines and errors end up: the
// window, the status-bar callback, the beep hook or an operator message. The fixture links the
// feed to the window and collects every status-bar text in statusTexts. Member order matters: the
// application object exists before any widget, and the clock and recorders are in place before the
// window and feed are built. One test runs the feed with no window, then with one attached, then
// after that window is destroyed. The last test throws from an event handler to check that the
// application object hands the escaped error to onException.
class FeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feed.setStatusWindow(&w);
    feed.onStatusText = [this](const QString& t) { statusTexts << t; };
  }
  Application& application = app();  // before any widget
  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 3, 4, 13, 5, 6)};
  ScriptedDialogs dialogs;
  sys::HookRecorder hooks;
  TfrmStatus w;
  StatusFeed feed;
  QStringList statusTexts;
};

TEST_F(FeedTest, LogLinesCollectNewestFirstWhileHidden) {
  feed.SendtoLog("Opening tables", 0);
  // Advancing 61 seconds puts the second line's timestamp one minute and one second after the
  // first, as the expected strings show.
  clock.advanceSeconds(61);
  feed.SendtoLog("Building tree", 3);
  EXPECT_FALSE(w.isVisible());
  // The later entry heads the list even though the window was never shown, and the second argument
  // to SendtoLog does not appear in the text.
  EXPECT_EQ(w.logLines(), (QStringList{"3/4/2026 1:06:07 PM -- Building tree",
                                       "3/4/2026 1:05:06 PM -- Opening tables"}));
  EXPECT_EQ(w.lblLastPMessage->text(), "3/4/2026 1:06:07 PM Building tree");
  EXPECT_EQ(statusTexts, (QStringList{"Opening tables", "Building tree"}));
  // Plain log lines never beep.
  EXPECT_TRUE(hooks.events.empty());
  w.show();
  // Lines collected while the window was hidden are still there once it is shown.
  EXPECT_EQ(w.logLines().size(), 2);
}

TEST_F(FeedTest, TwoErrorsCountAndStackNewestOnTop) {
  feed.SendtoLog("Ready", 0);
  feed.AppException("'x' is not a valid date");
  clock.advanceSeconds(1);
  feed.AppException("Unable to create directory");
  EXPECT_EQ(feed.errorCount(), 2);
  EXPECT_EQ(w.lblNumErrors->text(), "2");
  EXPECT_EQ(w.lblLastError->text(), "Unable to create directory");
  EXPECT_EQ(w.logLines(), (QStringList{"3/4/2026 1:05:07 PM -- Error-Unable to create directory",
                                       "3/4/2026 1:05:06 PM -- Error-'x' is not a valid date",
                                       "3/4/2026 1:05:06 PM -- Ready"}));
  // Each error raises the count, beeps once, adds an "Error-" line to the log and shows the
  // window, which opens 440 high.
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"beep", "beep"}));
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.state().height, 440);
  // Errors are not processor status lines.
  EXPECT_EQ(w.lblLastPMessage->text(), "3/4/2026 1:05:06 PM Ready");
  EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST(FeedWithoutWindow, ErrorBeforeOrAfterTheWindowIsAMessageBoxAndStillCounts) {
  app();
  ScriptedDialogs dialogs;
  sys::HookRecorder hooks;
  StatusFeed feed;
  feed.SendtoLog("early", 0);  // nowhere to go but the status bar
  feed.AppException("Unable to open settings");
  // With no window attached, an error reaches the operator as a message and does not beep.
  EXPECT_EQ(dialogs.asked, QStringList{"message|Unable to open settings"});
  EXPECT_TRUE(hooks.events.empty());
  auto w = std::make_unique<TfrmStatus>();
  feed.setStatusWindow(w.get());
  feed.AppException("later");
  // The count includes the error from before the window was attached, but the log only holds the
  // later one.
  EXPECT_EQ(w->lblNumErrors->text(), "2");
  EXPECT_EQ(w->logLines().size(), 1);
  // At the program's end the status window goes before the main window.
  w.reset();
  dialogs.asked.clear();
  feed.SendtoLog("closing", 0);
  feed.AppException("Unable to write to karvix.ini");
  EXPECT_EQ(dialogs.asked, QStringList{"message|Unable to write to karvix.ini"});
  // Once the window is destroyed, errors fall back to a message again, and the count still covers
  // all three errors.
  EXPECT_EQ(feed.errorCount(), 3);
}

class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    // Only the User event type throws; every other event takes the normal path.
    if (e->type() == QEvent::User) throw sys::Error("Table is locked");
    return QObject::event(e);
  }
};

TEST(ApplicationObject, ErrorEscapingAHandlerReachesTheHandlerOnce) {
  Application& a = app();
  QStringList seen;
  a.onException = [&](const QString& m) { seen << m; };
  Thrower t;
  QEvent e(QEvent::User);
  // The handler never returns, so sendEvent reports false, and the error goes to onException
  // instead of leaving sendEvent.
  EXPECT_FALSE(QCoreApplication::sendEvent(&t, &e));
  // The lambda captures the local list by reference and the application object is shared, so the
  // hook is cleared before the list goes away.
  a.onException = nullptr;
  EXPECT_EQ(seen, QStringList{"Table is locked"});
}

}  // namespace
}  // namespace cfgman::testing
