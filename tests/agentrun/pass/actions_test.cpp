// Agent actions over a fixture store, with a real SMTP server on loopback:
// what the server received, the action rows and the log.
#include <chrono>
#include <thread>

#include "pass_fixture.h"
#include "platform/system/hook_recorder.h"
#include "tests/support/smtp_server.h"

namespace agentrun::testing {
namespace {

using Lines = std::vector<std::string>;

// Adds helpers for one-account, one-agent setups and for reading back the ACTIONS.DBF rows and log
// lines that the actions leave.
class ActionsFixture : public PassFixture {
 protected:
  // One account served by `smtp`, one agent whose trigger holds for every
  // message with "order" in its subject, and one pending message.
  void setUpAgent(const std::vector<store::Action>& actions, const std::string& smtpServer,
                  const std::string& messageText = message("New ORDER 12")) {
    addAccount("ACME1", "Acme Support", "support@acme.example", smtpServer);
    writeAgent("Agent", store::AgentFile{"MESSAGE", {{"Subject", "contains", "order"}}, actions});
    // The attachment row ties the agent, by its file name without ".agent", to the account through
    // LINK_ID. The key becomes AGENT_ID in any action row the agent writes.
    attach("ACME1", "Agent", "20261211000001Agent");
    dropMessage("ACME1", "a.eml", messageText);
  }
  // ACTION column of each ACTIONS.DBF row, in record order, so a test can compare the whole
  // sequence of recorded actions at once.
  Lines actionTexts() {
    Lines out;
    for (const auto& r : rows("ACTIONS.DBF")) out.push_back(r.at("ACTION"));
    return out;
  }
  // Matches a whole log line after logTexts strips its date-time prefix, so a part of a line never
  // counts.
  bool logHas(const std::string& text) {
    const Lines log = logTexts();
    return std::find(log.begin(), log.end(), text) != log.end();
  }
  // Every call writes the same reply.eml, so a second call replaces the first template. `headers`
  // must end in CRLF because the MIME lines follow it directly.
  std::string templatePath(const std::string& body, const std::string& headers = "Subject: Thanks\r\n") {
    const std::string path = root + "/templates/reply.eml";
    writeWhole(path, headers + "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body);
    return path;
  }
  // Tests read the beep and sound calls it recorded from `events` and the program starts from
  // `starts`. The object outlives TearDown/SetUp, so a loop over cases clears it each time.
  std::unique_ptr<sys::HookRecorder> hooks = std::make_unique<sys::HookRecorder>();
};

// Merge codes traced: FROMNAME is the display name "Sales Desk" from the message's From, SUBJECT
// is "New ORDER 12", and CURRENTNODE is the account name "Acme Support". The received text has \n
// where the template has \r\n.
TEST_F(ActionsFixture, AutoReplyGoesToTheSenderWithItsMergeCodesFilled) {
  kxtest::SmtpServer smtp;
  const std::string tpl = templatePath("Dear <<REPLYHEADER~FROMNAME>>,\r\nWe got: <<REPLYHEADER~SUBJECT>>\r\n"
                                       "-- <<SYSTEM~CURRENTNODE>>\r\n");
  setUpAgent({{"AUTO-REPLY", tpl, ""}}, smtp.hostAndPort());
  start().AgentsMain();

  const auto mail = smtp.received();
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0].mailFrom, "support@acme.example");
  EXPECT_EQ(mail[0].rcptTos, Lines{"sales@example.com"});
  EXPECT_EQ(mail[0].header("X-KarvixAuto-Reply"), "True");
  EXPECT_EQ(mail[0].header("Auto-Submitted"), "auto-replied");
  EXPECT_EQ(mail[0].subject, "Thanks");
  EXPECT_NE(mail[0].header("To").find("Sales Desk"), std::string::npos);
  EXPECT_EQ(mail[0].text, "Dear Sales Desk,\nWe got: New ORDER 12\n-- Acme Support\n");
  EXPECT_EQ(actionTexts(), Lines{"AutoReply Generated, SUBJECT: Thanks"});
  EXPECT_TRUE(logHas("Agent Auto-Replying with Thanks"));
  EXPECT_TRUE(logHas("the newline reads  Dear Sales Desk,"));
}

TEST_F(ActionsFixture, AToLineWithAReplyFieldChoosesTheRecipient) {
  kxtest::SmtpServer smtp;
  const std::string tpl = templatePath("Hello\r\n", "Subject: Thanks\r\nTo: <<REPLYFIELD~Email>>\r\n");
  setUpAgent({{"AUTO-REPLY", tpl, ""}}, smtp.hostAndPort(),
             "From: a@example.com\r\nSubject: order form\r\n\r\nName=Jo\r\nEmail= jo@example.org\r\n");
  start().AgentsMain();
  const auto mail = smtp.received();
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0].rcptTos, Lines{"jo@example.org"});
}

// The Auto-Submitted header in the incoming message suppresses the reply. The skipped reply writes
// no action row, and the script action after it still runs.
TEST_F(ActionsFixture, AutomaticMessagesGetNoAutoReply) {
  kxtest::SmtpServer smtp;
  const std::string tpl = templatePath("Hello\r\n");
  setUpAgent({{"AUTO-REPLY", tpl, ""}, {"RUN AN KARVIXSCRIPT", "after.kxs", ""}}, smtp.hostAndPort(),
             message("order", "Fri, 7 Aug 98 14:03:00 -0700", "Auto-Submitted: auto-replied\r\n"));
  start().AgentsMain();
  EXPECT_TRUE(smtp.received().empty());
  EXPECT_EQ(actionTexts(), Lines{"Ran karvix-Script: after.kxs"});
  EXPECT_TRUE(logHas("Agent Auto-Reply skipped: the message is itself an automatic reply -- order"));
}

// First's missing template ends First's list, so its REMOVE action never runs. Second therefore
// still runs, first.kxs does not, and the failure gives one beep.
TEST_F(ActionsFixture, AMissingTemplateEndsTheActionList) {
  addAccount("ACME1");
  writeAgent("First", store::AgentFile{"MESSAGE", {{"Subject", "contains", "order"}},
                                       {{"AUTO-REPLY", "/nowhere/reply.eml", ""},
                                        {"REMOVE FROM FURTHER AGENT PROCESSING", "", ""},
                                        {"RUN AN KARVIXSCRIPT", "first.kxs", ""}}});
  writeAgent("Second", store::AgentFile{"MESSAGE", {{"Subject", "contains", "order"}},
                                        {{"RUN AN KARVIXSCRIPT", "second.kxs", ""}}});
  attach("ACME1", "First", "K1");
  attach("ACME1", "Second", "K2");
  dropMessage("ACME1", "a.eml", message("order"));
  start().AgentsMain();
  EXPECT_EQ(actionTexts(), Lines{"Ran karvix-Script: second.kxs"});
  EXPECT_TRUE(logHas("Unable to load outgoing mail message for auto-reply -- /nowhere/reply.eml"));
  EXPECT_EQ(hooks->events, Lines{"beep"});
}

// Each forward changes the message it passes on, so every later send wraps the text of the one
// before it. The pending file on disk is not touched.
TEST_F(ActionsFixture, TwoForwardsAndARedirectCarryEachOthersLines) {
  kxtest::SmtpServer smtp;
  setUpAgent({{"FORWARD TO", "boss@example.com", "Please look"},
              {"FORWARD TO", "deputy@example.com", ""},
              {"REDIRECT TO", "archive@example.com", ""}},
             smtp.hostAndPort());
  start().AgentsMain();
  const auto mail = smtp.received();
  ASSERT_EQ(mail.size(), 3u);
  const std::string hyphens(50, '-');

  EXPECT_EQ(mail[0].mailFrom, "support@acme.example");
  EXPECT_EQ(mail[0].rcptTos, Lines{"boss@example.com"});
  EXPECT_EQ(mail[0].header("X-KarvixForward"), "True");
  EXPECT_EQ(mail[0].text, "Forwarded Message:  Originally from: Sales Desk sales@example.com\n" + hyphens +
                              "\nPlease look\nHello world\nSecond line\n");

  // The second forward sends the changed message: its sender is the account already.
  EXPECT_EQ(mail[1].rcptTos, Lines{"deputy@example.com"});
  // The header line now names the account, because the first forward made the account the sender
  // of the changed message.
  EXPECT_EQ(mail[1].text, "Forwarded Message:  Originally from: Acme Support support@acme.example\n" +
                              hyphens + "\n" + mail[0].text);

  EXPECT_EQ(mail[2].rcptTos, Lines{"archive@example.com"});
  EXPECT_EQ(mail[2].header("X-KarvixRedirect"), "True");
  EXPECT_EQ(mail[2].text, "Processed by Karvix Account: Acme Support\nOriginally To: support@acme.example\n"
                          "Message Redirected To: archive@example.com\n" +
                              hyphens + "\n" + mail[1].text);

  EXPECT_EQ(actionTexts(), (Lines{"Message Forwarded to: boss@example.com",
                                  "Message Forwarded to: deputy@example.com",
                                  "Message Redirected to: archive@example.com"}));
  EXPECT_TRUE(logHas("Agent Forwarding New ORDER 12"));
  EXPECT_TRUE(logHas("Agent redirecting New ORDER 12"));
  // The filed copy is the pending file, unchanged.
  EXPECT_EQ(readWhole(filed("ACME1", "a.eml")), message("New ORDER 12"));
}

// Each way a send can fail gives one log line with the failure's text and
// the subject, the action row stays, and the next action runs.
TEST_F(ActionsFixture, SendFailuresAreLoggedAndTheNextActionRuns) {
  // One way a send can fail, the action that meets it, the row it still records, and text that the
  // error log line must contain.
  struct Case {
    const char* title;
    kxtest::SmtpServer::Options server;  // unused when `dead`
    bool dead;                           // nobody listens on the port
    store::Action send;
    const char* recorded;
    const char* failure;  // part of the log line
  };
  // Loopback port 1 refuses the connection. A mute server never answers, so the send times out.
  // The `refuse` list gets 550 at RCPT, and `deferData` gets 451 at DATA.
  const Case cases[] = {
      {"refused connection", {}, true, {"REDIRECT TO", "x@example.com", ""},
       "Message Redirected to: x@example.com", "Could not connect to the SMTP server 127.0.0.1:1"},
      {"server that never answers", {.mute = true}, false, {"FORWARD TO", "boss@example.com", ""},
       "Message Forwarded to: boss@example.com", "Timed out: the SMTP server "},
      {"5xx on RCPT", {.refuse = {"nobody@example.com"}}, false, {"FORWARD TO", "nobody@example.com", ""},
       "Message Forwarded to: nobody@example.com", "refused the recipient nobody@example.com: 550"},
      {"4xx on DATA", {.deferData = true}, false, {"REDIRECT TO", "x@example.com", ""},
       "Message Redirected to: x@example.com", "refused the message: 451 4.3.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // TearDown and SetUp give each case a new temporary store and clock, and drop the processor of
    // the case before.
    TearDown();
    SetUp();
    hooks->events.clear();
    // Made after SetUp, so each case has its own server, which ends with the iteration.
    std::unique_ptr<kxtest::SmtpServer> smtp;
    if (!c.dead) smtp = std::make_unique<kxtest::SmtpServer>(c.server);
    setUpAgent({c.send, {"PLAY SOUND", "/sounds/ding.wav", ""}}, smtp ? smtp->hostAndPort() : "127.0.0.1:1");
    Processor& p = start();
    // Set after start() and before the pass: the 500 ms limits keep the mute-server case short.
    p.agentSMTP.setConnectTimeout(std::chrono::milliseconds(500));
    p.agentSMTP.setTimeout(std::chrono::milliseconds(500));
    p.AgentsMain();

    // The failed send still records its row, and PLAY SOUND after it runs and is recorded.
    EXPECT_EQ(actionTexts(), (Lines{c.recorded, "Played Sound: /sounds/ding.wav"}));
    EXPECT_EQ(hooks->events, Lines{"sound /sounds/ding.wav"});
    if (smtp) {
      EXPECT_TRUE(smtp->received().empty());
    }
    const Lines log = logTexts();
    // rfind with position 0 is a prefix test: it finds the line that starts with the send error.
    const auto err = std::find_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("ERROR -- Could not send outgoing mail ", 0) == 0;
    });
    ASSERT_NE(err, log.end());
    EXPECT_NE(err->find(c.failure), std::string::npos) << *err;
    const std::string subject = " Subject: New ORDER 12";
    // The line must end with the subject. std::min keeps substr in range when the line is shorter
    // than the subject.
    EXPECT_EQ(err->substr(err->size() - std::min(err->size(), subject.size())), subject) << *err;
    // Exactly one ERROR line per case: a failure is reported once, not once for each step.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("ERROR -- ", 0) == 0; }),
              1);
    // The message is filed all the same.
    EXPECT_EQ(readWhole(filed("ACME1", "a.eml")), message("New ORDER 12"));
  }
}

// Only 2 and 99999999 lead to a wait, and the latter is capped at kLongestDelay. 0 and -5 record
// rows without waiting. "soon" records a FAILED row and ends the list, so never.kxs never runs.
TEST_F(ActionsFixture, DelaysAreBoundedAndABadNumberEndsTheList) {
  std::vector<int> waits;
  setUpAgent({{"DELAY THE AGENT", "0", ""},
              {"DELAY THE AGENT", "-5", ""},
              {"DELAY THE AGENT", "2", ""},
              {"DELAY THE AGENT", "99999999", ""},
              {"DELAY THE AGENT", "soon", ""},
              {"RUN AN KARVIXSCRIPT", "never.kxs", ""}},
             "127.0.0.1:1");
  Processor& p = start();
  // Replacing the wait records the seconds asked for instead of sleeping. It is set after start()
  // and before the pass.
  p.waitSeconds = [&](int s) { waits.push_back(s); };
  p.AgentsMain();
  EXPECT_EQ(waits, (std::vector<int>{2, Processor::kLongestDelay}));
  EXPECT_EQ(actionTexts(), (Lines{"Agent Delayed for 0 seconds", "Agent Delayed for -5 seconds",
                                  "Agent Delayed for 2 seconds", "Agent Delayed for 99999999 seconds",
                                  "FAILED to Delay for soon seconds"}));
}

// CLOSE only sets closeRequested. PRINT and RESTART record no rows, and the script after them
// still runs.
TEST_F(ActionsFixture, CloseIsRecordedAndTheRestOfTheListStillRuns) {
  setUpAgent({{"CLOSE KARVIX", "", ""}, {"PRINT", "", ""}, {"RESTART THE COMPUTER", "", ""},
              {"RUN AN KARVIXSCRIPT", "after.kxs", ""}},
             "127.0.0.1:1");
  Processor& p = start();
  p.AgentsMain();
  EXPECT_TRUE(p.closeRequested());
  EXPECT_EQ(actionTexts(), (Lines{"Close Karvix", "Ran karvix-Script: after.kxs"}));
  EXPECT_TRUE(fs::exists(filed("ACME1", "a.eml")));  // the pass ran to its end
}

TEST_F(ActionsFixture, LaunchStartsTheProgramWithoutAShellAndASafeFileName) {
  // A message id with characters that could leave the folder or reach a shell.
  setUpAgent({{"LAUNCH PROGRAM", "/usr/bin/handler --mode \"two words\" ;rm", ""}}, "127.0.0.1:1",
             "Message-ID: <../../x|y?z:\"w\"/$(id)@example.com>\r\nSubject: order\r\n\r\nbody\r\n");
  start().AgentsMain();
  ASSERT_EQ(hooks->starts.size(), 1u);
  // Traced: the characters < / | ? : " $ ( ) > of the Message-ID each become '-'. Letters, dots
  // and @ stay, so no slash is left to climb out of temp/.
  const std::string file = program + "temp/-..-..-x-y-z--w----id-@example.com-.eml";
  EXPECT_EQ(hooks->starts[0].program, "/usr/bin/handler");
  // The action text is split on spaces, and the quotes group "two words". ";rm" arrives as a plain
  // argument, and the saved message's path is added last.
  EXPECT_EQ(hooks->starts[0].args, (Lines{"--mode", "two words", ";rm", file}));
  EXPECT_NE(readWhole(file).find("body"), std::string::npos);
  EXPECT_EQ(actionTexts(), Lines{"Launched Program /usr/bin/handler --mode \"two words\" ;rm " + file});
}

TEST_F(ActionsFixture, ALaunchedScriptGetsTheSavedMessage) {
  const std::string out = root + "/args.txt";
  const std::string script = root + "/handler.sh";
  // The script prints each argument on a line, then appends the file named by the last one. It
  // writes to a .tmp file and renames it, so `out` appears only once it is complete.
  writeWhole(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + out + ".tmp\n" +
                         "for a; do last=$a; done\ncat \"$last\" >> " + out + ".tmp\nmv " + out + ".tmp " + out + "\n");
  fs::permissions(script, fs::perms::owner_all);
  // "$(touch" and the path after it reach the script as two literal arguments. The pwned file
  // exists only if a shell expanded them.
  setUpAgent({{"FORWARD TO", "x@example.com", "Changed first"},
              {"LAUNCH PROGRAM", script + " $(touch " + root + "/pwned)", ""}},
             "127.0.0.1:1");
  hooks.reset();  // this test starts the real program
  start().AgentsMain();
  // The program runs on its own; wait for what it wrote (bounded).
  for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const std::string written = readWhole(out);
  const std::string file = program + "temp/-abc.123@example.com-.eml";
  const std::string args = "$(touch\n" + root + "/pwned)\n" + file + "\n";
  EXPECT_EQ(written.substr(0, args.size()), args);
  EXPECT_NE(written.find("Changed first"), std::string::npos);  // the message as the forward changed it
  EXPECT_FALSE(fs::exists(root + "/pwned"));
}

}  // namespace
}  // namespace agentrun::testing
