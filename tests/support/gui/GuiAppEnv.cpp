#include "tests/support/gui/GuiAppEnv.h"

#include "app/QelApplication.h"

#include <QDir>
#include <QKeyEvent>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<CQelApplication> g_qtApp;
std::string g_root;
int g_argc = 1;
char g_arg0[] = "qel_gui_test";
char* g_argv[] = {g_arg0, nullptr};
// The Qt application must go before the program's static objects do.
class GuiEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    if (!g_qtApp)
      return;
    g_qtApp.reset();
    QDir(QString::fromStdString(g_root)).removeRecursively();
  }
};
const auto* g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Every test starts with no modifier key held. Qt takes the keyboard's
// modifiers from the last key event it was given, and QTest's release of a
// modifier still carries that modifier: after a Shift+key click Qt believes
// Shift is down until the next key, so a later test's selectColumn() or
// click would extend a range instead of choosing one.
class KeyboardStateReset : public ::testing::EmptyTestEventListener {
public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (!g_qtApp || QGuiApplication::keyboardModifiers() == Qt::NoModifier)
      return;
    // A release as if from the keyboard, so Qt takes in its modifiers (none).
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QObject sink;
    g_qtApp->notify(&sink, &release);
  }
};
const bool g_keyboardStateReset = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new KeyboardStateReset);
  return true;
}();
} // namespace

const std::string& GuiTestRoot() {
  if (!g_qtApp) {
    char pattern[] = "/tmp/qel-gui-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    g_root = dir ? dir : "/tmp";
    setenv("HOME", g_root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_root + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    QDir().mkpath(QString::fromStdString(g_root + "/run"));
    QFile::setPermissions(QString::fromStdString(g_root + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_qtApp = std::make_unique<CQelApplication>(g_argc, g_argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(g_root + "/config"));
  }
  return g_root;
}

bool UseOffscreenScreens(const std::string& configFile) {
  if (g_qtApp)
    return false;
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configFile).c_str(), 1);
  return true;
}

std::string GuiTestSettingsFile() { return GuiTestRoot() + "/config/Qel Technologies/Qel.ini"; }

void ResetGuiTestFolders() {
  const std::string& root = GuiTestRoot();
  QDir(QString::fromStdString(root + "/config")).removeRecursively();
  QDir(QString::fromStdString(root + "/data")).removeRecursively();
  // The documents folder, where slides and workbooks go, is the test's too:
  // a presentation an earlier test began would gain this test's slides.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.startsWith(QString::fromStdString(root + "/")))
    QDir(documents).removeRecursively();
}

std::string GuiTestOutputDir() {
  const char* env = std::getenv("QEL_TEST_OUTPUT_DIR");
  std::string dir = env && *env ? env : QEL_TEST_OUTPUT_DIR;
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

void SaveWindowWithFloating(QWidget& window, QWidget& floating, const std::string& name) {
  QPixmap picture = window.grab();
  QPainter painter(&picture);
  painter.drawPixmap(floating.frameGeometry().topLeft() - window.frameGeometry().topLeft(), floating.grab());
  painter.end();
  picture.save(QString::fromStdString(GuiTestOutputDir() + "/" + name));
}
