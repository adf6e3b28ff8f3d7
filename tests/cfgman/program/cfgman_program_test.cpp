// The real cfgman program: it starts on a store with a folder and an
// account, builds its tree, closes by itself (start-up check switch) and
// writes its folder settings back; on the offscreen platform, and under a
// real X server (Xvfb) on a store made by karvix-db, where the window it
// drew is looked at.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/fixture_store.h"
#include "platform/system/files.h"

namespace cfgman::testing {
namespace {

QString binDir() {
  const char* bin = std::getenv("KARVIX_BIN_DIR");
  return bin ? QString(bin) : QString();
}

// Runs `program` with `args` in `env`; returns its standard output, with the
// exit checked.
QString runToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  EXPECT_TRUE(p.waitForStarted(60000)) << p.errorString().toStdString();
  EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString() << " did not end";
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QProcessEnvironment programEnv(const FixtureStore& store) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KARVIX_PROFILE_DIR", QString::fromStdString(store.root()));
  env.insert("KARVIX_CFGMAN_QUIT_AFTER_START", "1");
  return env;
}

TEST(CfgmanProgram, StartsBuildsItsTreeAndEndsCleanly) {
  FixtureStore store;
  store.org("ORG1");
  store.folder("G1", "ORG1", "Sales");
  store.account("N1", "G1", "Box One");
  store.writeIni();

  QProcessEnvironment env = programEnv(store);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  const QString out = runToEnd(binDir() + "/cfgman", {}, env);
  EXPECT_TRUE(out.contains("started=1 tree nodes=3")) << out.toStdString();
  for (const char* f : {"/messages/", "/agents/", "/templates/"})
    EXPECT_TRUE(sys::directoryExists(store.root() + f)) << f;
  const std::string ini = kxtest::readFileBytes(store.ini());
  EXPECT_NE(ini.find("Messages=" + store.root() + "/messages/"), std::string::npos) << ini;
}

TEST(CfgmanProgram, ShowsItsTreeUnderAnXServerOnAStoreMadeByTheStoreTool) {
  FixtureStore store;
  store.db = store.root() + "/kdb/";  // the tool's tables, not the fixture's
  const QString db = QString::fromStdString(store.db);
  const QString tool = binDir() + "/karvix-db";
  const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
  runToEnd(tool, {"create", db}, plain);
  const QStringList orgs = runToEnd(tool, {"list", db, "ORGS"}, plain).split('\n');
  ASSERT_GE(orgs.size(), 2);
  const QString org = orgs[1].section('\t', 0, 0);
  runToEnd(tool, {"append", db, "GROUPS", "UNIQUE_ID=G1", "LINK_ID=" + org, "GROUP=Sales"}, plain);
  store.writeIni();

  const QString shot = QString::fromStdString(store.root()) + "/cfgman.png";
  QProcessEnvironment env = programEnv(store);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("KARVIX_CFGMAN_SCREENSHOT", shot);
  const QString out = runToEnd("xvfb-run", {"-a", "-s", "-screen 0 1024x768x24", binDir() + "/cfgman"}, env);
  EXPECT_TRUE(out.contains("started=1 tree nodes=2")) << out.toStdString();

  // The window it drew: a real picture, not a blank area.
  const QImage image(shot);
  ASSERT_FALSE(image.isNull()) << "no screenshot at " << shot.toStdString();
  EXPECT_GE(image.width(), 300);
  EXPECT_GE(image.height(), 200);
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GE(colours.size(), 8) << "the window looks blank";
}

}  // namespace
}  // namespace cfgman::testing
