// A fixture store in a temporary folder for driving the processor without
// windows: the tables, karvix.ini in a profile folder of its own, the
// messages and agents folders, and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agentrun/processor.h"
#include "platform/profile/profile.h"
#include "platform/system/clock.h"
#include "platform/system/datetime.h"
#include "platform/xbase/cursor.h"
#include "store/agentfile.h"
#include "store/schema.h"

namespace agentrun::testing {

namespace fs = std::filesystem;

// Opened in binary mode so CRLF stays as written. A file that cannot be opened reads as an empty
// string.
inline std::string readWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders, then replaces any earlier content in binary mode.
inline void writeWhole(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// The store's table made again in `db` without one of its columns (and that
// column's tag), as another tool might have made it.
inline void remakeWithout(const std::string& db, store::Table table, const std::string& column) {
  xbase::TableDef def = store::tableDef(table);
  std::erase_if(def.fields, [&](const xbase::FieldDef& f) { return f.name == column; });
  std::erase_if(def.tags, [&](const xbase::TagDef& t) { return t.name == column; });
  // Strips the four-character extension (".DBF"). Both letter cases of the table, index and memo
  // files are removed before the table is made again.
  const std::string base = def.fileName.substr(0, def.fileName.size() - 4);
  for (const char* ext : {".DBF", ".CDX", ".FPT", ".dbf", ".cdx", ".fpt"}) fs::remove(db + base + ext);
  xbase::Cursor::create(db, def);
}

class PassFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX part of this writable array, so each test gets a new folder.
    char tmpl[] = "/tmp/karvix-pass-XXXXXX";
    root = mkdtemp(tmpl);
    db = root + "/db/";
    messages = root + "/messages/";
    agents = root + "/agents/";
    program = root + "/program/";
    fs::create_directories(db);
    fs::create_directories(program);
    ::setenv("KARVIX_PROFILE_DIR", (root + "/profile").c_str(), 1);
    ini = root + "/profile/karvix.ini";
    // The folder paths end in '/', so helpers append file and account names to them directly.
    writeWhole(ini, "[Folders]\nMessages=" + messages + "\nAgents=" + agents + "\nDataBase=" + db + "\n");
    store::createStore(db);
  }
  void TearDown() override {
    // The processor is destroyed before its folder is removed. Ending it this way also removes its
    // agentrun.running mark, as the index tests rely on.
    processor.reset();
    fs::remove_all(root);
  }

  void addAccount(const std::string& id, const std::string& name = "Support",
                  const std::string& address = "support@acme.example",
                  const std::string& smtp = "127.0.0.1:1") {
    auto nodes = xbase::Cursor::open(db, "NODES.DBF");
    nodes->insert();
    nodes->setString("UNIQUE_ID", id);
    nodes->setString("NODE", name);
    nodes->setString("ADDRESS", address);
    nodes->setString("SMTPADDRES", smtp);
    nodes->post();
  }
  // Attaches an agent; returns the attachment key.
  std::string attach(const std::string& account, const std::string& agent, const std::string& key) {
    auto rows = xbase::Cursor::open(db, "Agents.dbf");
    rows->insert();
    rows->setString("UNIQUE_ID", key);
    rows->setString("LINK_ID", account);
    rows->setString("AGENT", agent);
    rows->post();
    return key;
  }
  void writeAgent(const std::string& name, const store::AgentFile& agent) {
    fs::create_directories(agents);
    store::writeAgentFile(agents + name + ".agent", agent);
  }
  // An account's incoming messages wait in "Pending", and a pass files them into "In".
  fs::path pending(const std::string& account, const std::string& file) {
    return fs::path(messages) / account / "Pending" / file;
  }
  fs::path filed(const std::string& account, const std::string& file) {
    return fs::path(messages) / account / "In" / file;
  }
  void dropMessage(const std::string& account, const std::string& file, const std::string& content) {
    writeWhole(pending(account, file), content);
  }

  // Replaces any earlier processor. `firstArgument` is the command-line switch, such as "/debug".
  Processor& start(const std::string& firstArgument = "") {
    processor = std::make_unique<Processor>(program);
    processor->startUp(firstArgument, nullptr);
    return *processor;
  }

  // Log lines oldest first, without their date and time prefix.
  std::vector<std::string> logTexts() const {
    std::vector<std::string> out;
    // The log keeps its newest line first (line(0)), so walking it backwards gives oldest first.
    const auto& lines = processor->log().lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      const size_t sep = it->find(" -- ");
      // "12/11/2026 10:20:30 AM -- newest" becomes "newest". Debug lines keep their "DEBUGMESSAGE
      // -- " prefix, and lines with no " -- " (such as ones loaded from an older file) stay whole.
      out.push_back(it->rfind("DEBUGMESSAGE -- ", 0) == 0 || sep == std::string::npos ? *it
                                                                                      : it->substr(sep + 4));
    }
    return out;
  }

  // Rows of a table as column -> value maps, in record order.
  std::vector<std::map<std::string, std::string>> rows(const std::string& table) {
    std::vector<std::map<std::string, std::string>> out;
    auto c = xbase::Cursor::open(db, table);
    for (c->first(); !c->eof(); c->next()) {
      std::map<std::string, std::string> row;
      // Every field, of any type, is read back as its string form.
      for (const auto& f : c->fields()) row[f.name] = c->getString(f.name);
      out.push_back(row);
    }
    return out;
  }

  static std::string message(const std::string& subject, const std::string& date = "Fri, 7 Aug 98 14:03:00 -0700",
                             const std::string& extra = "") {
    return "From: Sales Desk <sales@example.com>\r\nTo: support@acme.example\r\nSubject: " + subject +
           "\r\nDate: " + date + "\r\nMessage-ID: <abc.123@example.com>\r\n" + extra +
           "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHello world\r\nSecond line\r\n";
  }

  std::string root, db, messages, agents, program, ini;
  // Fixed at 2026-12-11 10:20:30, so action keys start "20261211102030", CREATEON is "20261211"
  // and CREATEAT is "10:20".
  sys::ScopedClock clock{sys::DateTime::fromParts(2026, 12, 11, 10, 20, 30)};
  std::unique_ptr<Processor> processor;
};

}  // namespace agentrun::testing
