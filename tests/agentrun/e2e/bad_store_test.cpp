// Damaged stores under the real programs: "agentrun /SINGLEPASS" reports the
// damage in its log naming the file and files what it can, leaving what it
// cannot file in Pending; "karvix-db check" names the fault; where the fault
// is the index's, "karvix-db reindex" repairs it and the next pass files the
// rest.
#include <unistd.h>

#include <functional>

#include "../pass/pass_fixture.h"
#include "run_program.h"

namespace agentrun::testing {
namespace {

void patch(const std::string& path, long offset, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(offset);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

struct Damage {
  const char* name;
  std::function<void(const std::string& db)> apply;
  const char* checkSays;  // in the output of "karvix-db check"
  const char* logSays;    // in the processor's log
  bool stopsFiling;       // nothing can be filed until the damage is mended
  bool reindexRepairs;    // "karvix-db reindex" mends it
};

class BadStore : public PassFixture, public ::testing::WithParamInterface<Damage> {};

TEST_P(BadStore, ReportedNamingTheFileAndNothingIsLost) {
  const Damage& c = GetParam();
  for (const char* account : {"ACME1", "ACME2"}) {
    addAccount(account);
    attach(account, "Recorder", std::string("K") + account);
    dropMessage(account, "a.eml", message("order one"));
    dropMessage(account, "b.eml", message("order two", "Sat, 8 Aug 98 10:00:00 +0000"));
  }
  writeAgent("Recorder", store::AgentFile{"MESSAGE", {{"Subject", "contains", "order"}},
                                         {{"RUN AN KARVIXSCRIPT", "seen.kxs", ""}}});
  {
    auto nodes = xbase::Cursor::open(db, "NODES.DBF");
    for (nodes->first(); !nodes->eof(); nodes->next()) {
      nodes->edit();
      nodes->setString("NOTES", "Notes of " + nodes->getString("UNIQUE_ID") + std::string(600, '.'));
      nodes->post();
    }
  }
  c.apply(db);
  // The damage is what a run that was stopped leaves behind, with its mark.
  writeWhole(db + "agentrun.running", "");

  kxtest::CommandResult check = runProgram("karvix-db", {"check", db});
  EXPECT_EQ(check.code, 1) << check.output;
  EXPECT_NE(check.output.find(c.checkSays), std::string::npos) << check.output;

  runAgentrun("/SINGLEPASS", program);
  const std::string log = readWhole(program + "agentrun.log");
  EXPECT_NE(log.find(c.logSays), std::string::npos) << log;
  // Every message is either filed whole or still in Pending.
  size_t filedCount = 0;
  for (const char* account : {"ACME1", "ACME2"})
    for (const char* file : {"a.eml", "b.eml"}) {
      EXPECT_NE(fs::exists(filed(account, file)), fs::exists(pending(account, file))) << account << "/" << file;
      filedCount += fs::exists(filed(account, file));
    }
  EXPECT_EQ(filedCount, c.stopsFiling ? 0u : 4u) << log;

  if (!c.reindexRepairs) return;
  kxtest::CommandResult reindex = runProgram("karvix-db", {"reindex", db});
  EXPECT_EQ(reindex.code, 0) << reindex.output;
  check = runProgram("karvix-db", {"check", db});
  EXPECT_EQ(check.code, 0) << check.output;
  runAgentrun("/SINGLEPASS", program);
  for (const char* account : {"ACME1", "ACME2"})
    for (const char* file : {"a.eml", "b.eml"}) {
      EXPECT_TRUE(fs::exists(filed(account, file))) << account << "/" << file;
      EXPECT_FALSE(fs::exists(pending(account, file))) << account << "/" << file;
    }
  EXPECT_EQ(rows("received.dbf").size(), 4u);
  EXPECT_EQ(rows("ACTIONS.DBF").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadStore,
    ::testing::Values(
        Damage{"header_claims_more_rows", [](const std::string& db) { patch(db + "ACTIONS.DBF", 4, le32(40)); },
               "ACTIONS.DBF: Table 'ACTIONS.DBF' is damaged: the header claims 40 rows",
               " -- Error-Table 'ACTIONS.DBF' is damaged: the header claims 40 rows", true, false},
        Damage{"memo_file_cut_short",
               [](const std::string& db) { ::truncate((db + "NODES.FPT").c_str(), 700); },
               "NODES.DBF: Row 1: Memo file 'NODES.FPT'", "Processing message", false, false},
        // The processor mends the index of a table it writes itself.
        Damage{"index_node_overwritten",
               [](const std::string& db) {
                 const std::string path = db + "RECEIVED.CDX";
                 patch(path, long(fs::file_size(path)) - 512, std::string(512, '\xEE'));
               },
               "RECEIVED.DBF: Tag 'FROM' of 'RECEIVED.CDX'", " The index of RECEIVED.DBF was rebuilt: ", false,
               false},
        // A rebuild of the index that was stopped before it made every tag.
        Damage{"index_tags_missing",
               [](const std::string& db) {
                 xbase::Cursor::open(db, "RECEIVED.DBF", xbase::OpenMode::Exclusive)->reindex({});
               },
               "RECEIVED.DBF: Tag 'MESSAGE_ID' is missing from the index",
               " The index of RECEIVED.DBF was rebuilt: Tag 'MESSAGE_ID' is missing from the index", false, false},
        Damage{"index_file_missing", [](const std::string& db) { fs::remove(db + "Agents.cdx"); },
               "Agents.dbf: Index file 'Agents.cdx' of table 'Agents.dbf' is missing",
               " -- Error-Index file 'Agents.cdx' of table 'Agents.dbf' is missing", true, true},
        // A tag the processor does not use does not hold it up.
        Damage{"unused_index_node_overwritten",
               [](const std::string& db) {
                 const std::string path = db + "Agents.cdx";
                 patch(path, long(fs::file_size(path)) - 512, std::string(512, '\xEE'));
               },
               "Agents.dbf: Tag 'AGENT' of 'Agents.cdx'", "Processing message", false, true},
        Damage{"column_missing", [](const std::string& db) { remakeWithout(db, store::Table::Received, "FROM"); },
               "RECEIVED.DBF: Column 'FROM' (type C) is missing",
               " -- Error-Field 'FROM' not found in table 'RECEIVED.DBF'", true, false},
        Damage{"table_file_missing", [](const std::string& db) { fs::remove(db + "PENDING.DBF"); },
               "PENDING.DBF: The table file is missing", " -- Error-Table 'PENDING.DBF' not found", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace agentrun::testing
