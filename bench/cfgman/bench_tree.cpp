// The account tree of the Configuration Manager: populateGroups over 100
// folders x 100 accounts x 3 attachments (30,000 attachment nodes), beside
// two reads of the same rows in the same run:
//   - the floor: the three tables walked in record order by plain cursors,
//     reading the caption column of every row;
//   - the tree's own reads: the detail cursors walked as the tree walks them
//     (folders of the organisation, accounts of each folder, attachments of
//     each account), without any widget (buildAccountTree).
// populateGroups is those reads plus the QTreeWidget; its cost over the
// detail reads is what the widgets add. Runs on the offscreen platform. The
// store is built once and kept in the bench work folder (tree-store/).
//
//   bench_cfgman_tree [rounds]     (default 5; the median is printed)
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cfgman/accounts/account_tree.h"
#include "cfgman/accounts/main_window.h"
#include "cfgman/status/application.h"
#include "platform/xbase/cursor.h"
#include "store/schema.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFolders = 100, kAccounts = 100, kAttachments = 3;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string id(char kind, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%07d", kind, n);
  return buf;
}

// The store, built once: one organisation, its folders, accounts and
// attachments, each table appended in an order unlike its tag order (the
// folders of accounts and accounts of attachments interleave) as a store
// that grew over time is.
std::string cachedStore() {
  const char* chosen = std::getenv("KARVIX_BENCH_DIR");
  const std::string root = std::string(chosen && *chosen ? chosen : KARVIX_BENCH_WORK) + "/tree-store/";
  const std::string db = root + "db/";
  if (fs::exists(root + "complete")) return root;
  fs::remove_all(root);
  fs::create_directories(db);
  std::printf("building the store in %s (once) ...\n", root.c_str());
  std::fflush(stdout);
  store::createStore(db);
  store::openTable(db, store::Table::Orgs, xbase::OpenMode::Exclusive)->zap();
  auto orgs = xbase::Cursor::open(db, "ORGS.DBF");
  orgs->insert();
  orgs->setString("UNIQUE_ID", "ORG1");
  orgs->setString("ORG", "Org");
  orgs->post();
  auto groups = xbase::Cursor::open(db, "GROUPS.DBF");
  for (int g = 0; g < kFolders; ++g) {
    groups->insert();
    groups->setString("UNIQUE_ID", id('G', g));
    groups->setString("LINK_ID", "ORG1");
    groups->setString("GROUP", "Folder " + std::to_string(g));
    groups->post();
  }
  auto nodes = xbase::Cursor::open(db, "NODES.DBF");
  for (int a = 0; a < kAccounts; ++a)
    for (int g = 0; g < kFolders; ++g) {
      const int n = g * kAccounts + a;
      nodes->insert();
      nodes->setString("UNIQUE_ID", id('N', n));
      nodes->setString("LINK_ID", id('G', g));
      nodes->setString("NODE", "Account " + std::to_string(n));
      nodes->post();
    }
  auto agents = xbase::Cursor::open(db, "Agents.dbf");
  for (int k = 0; k < kAttachments; ++k)
    for (int n = 0; n < kFolders * kAccounts; ++n) {
      agents->insert();
      agents->setString("UNIQUE_ID", id('A', k * kFolders * kAccounts + n));
      agents->setString("LINK_ID", id('N', n));
      agents->setString("AGENT", "agent " + std::to_string(k));
      agents->post();
    }
  std::ofstream(root + "complete") << "done\n";
  return root;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Walks a table in record order reading `column`; returns the row count.
long plainWalk(const std::string& db, const char* table, const char* column) {
  auto c = xbase::Cursor::open(db, table);
  long rows = 0;
  size_t bytes = 0;
  for (c->first(); !c->eof(); c->next(), ++rows) bytes += c->getString(column).size();
  return bytes ? rows : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string root = cachedStore();
  const std::string db = root + "db/";
  setenv("KARVIX_PROFILE_DIR", root.c_str(), 1);
  std::ofstream(root + "karvix.ini") << "[Folders]\nMessages=" << root << "messages/\nAgents=" << root
                                     << "agents/\nTemplates=" << root << "templates/\nDataBase=" << db << "\n";

  cfgman::Application app(argc, argv);
  cfgman::TfrmMain frm;
  frm.animationPause = nullptr;
  frm.FormCreate();
  if (!frm.started()) {
    std::fprintf(stderr, "the main window did not start on %s\n", db.c_str());
    return 1;
  }

  std::vector<double> floorT, readsT, treeT;
  long rows = 0;
  int nodes = 0;
  for (int r = 0; r < rounds; ++r) {
    double t0 = now();
    rows = plainWalk(db, "GROUPS.DBF", "GROUP") + plainWalk(db, "NODES.DBF", "NODE") +
           plainWalk(db, "Agents.dbf", "AGENT");
    floorT.push_back(now() - t0);

    t0 = now();
    const cfgman::TreeItem tree = cfgman::buildAccountTree(frm.tables());
    readsT.push_back(now() - t0);

    t0 = now();
    frm.populateGroups();
    treeT.push_back(now() - t0);

    nodes = 0;
    for (QTreeWidgetItemIterator it(frm.treeMain); *it; ++it) ++nodes;
    (void)tree;
  }
  const double fl = median(floorT), rd = median(readsT), tr = median(treeT);
  std::printf("%d folders x %d accounts x %d attachments: %ld rows, %d tree nodes; median of %d rounds\n",
              kFolders, kAccounts, kAttachments, rows, nodes, rounds);
  std::printf("  plain record-order reads (floor)   %8.1f ms\n", fl * 1e3);
  std::printf("  the tree's detail-cursor reads     %8.1f ms   %.2f x floor\n", rd * 1e3, rd / fl);
  std::printf("  populateGroups (reads + widgets)   %8.1f ms   %.2f x floor, %.2f x its reads\n", tr * 1e3,
              tr / fl, tr / rd);
  frm.close();
  return 0;
}
