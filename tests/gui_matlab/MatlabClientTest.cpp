// The Octave client against a real octave-cli: matrices both ways, the
// class and size checks, errors as text, restarts and refused names.
#include "app/MatlabClient.h"
#include "io/matlab/MatlabData.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <filesystem>

namespace {

class MatlabClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    // A skip in SetUp also keeps the test body from running, so a machine without Octave reports
    // skipped tests, not failures.
    if (QStandardPaths::findExecutable(QStringLiteral("octave-cli")).isEmpty())
      GTEST_SKIP() << "octave-cli is not installed (Debian package octave); the Octave round trips are skipped";
    m_Folder = GuiTestRoot() + "/octave";
    std::filesystem::create_directories(m_Folder);
    m_Client.m_TempFolder = m_Folder;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : m_App.m_Messages)
      texts.push_back(m.text);
    return texts;
  }
  // Requests a variable that must be refused and returns the reason. Passing &error sends the text
  // here and not to the application's messages, which lets tests check that those stay untouched.
  std::string Error(const std::string& name) {
    int rows = 0, columns = 0;
    std::vector<double> values;
    std::string error;
    EXPECT_EQ(m_Client.GetMatrix(rows, columns, values, name, &error), 0) << name;
    return error;
  }

  // Declared before the client, so the fake services exist when the client is constructed and
  // outlive it.
  FakeAppServices m_App;
  CMatlabClient m_Client;
  std::string m_Folder;
};

TEST_F(MatlabClientTest, MatricesTravelBothWays) {
  // Matrices are stored column by column. With 5 rows and 2 columns, the first five numbers are
  // column 1; read row by row, column 1 would come out as 1, 3, 5, 20, 40.
  const std::vector<double> x = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50}; // a1..a5, b1..b5
  m_Client.PutMatrix(5, 2, x.data(), "x");
  EXPECT_EQ(m_Client.GetState(), 1);
  m_Client.Execute("y = 2 * x';");
  int rows = 0, columns = 0;
  std::vector<double> y;
  ASSERT_EQ(m_Client.GetMatrix(rows, columns, y, "y", nullptr), 1) << ::testing::PrintToString(Messages());
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 5);
  // The transpose has two rows, so each returned pair is one column: 2 * 1 and 2 * 10, then 2 * 2
  // and 2 * 20, and so on.
  EXPECT_EQ(y, (std::vector<double>{2, 20, 4, 40, 6, 60, 8, 80, 10, 100}));
  m_Client.Execute("first = x(:, 1)';");
  std::vector<double> first;
  ASSERT_EQ(m_Client.GetMatrix(rows, columns, first, "first", nullptr), 1);
  EXPECT_EQ(first, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(Messages().empty());
  // No MAT file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(m_Folder));
}

TEST_F(MatlabClientTest, ClassAndSizeChecks) {
  m_Client.Execute("cube = ones(2, 2, 2); words = 'abc'; none = zeros(0, 0);");
  EXPECT_EQ(Error("cube"), "Matlab variable has too many dimensions.");
  // Text and a missing variable give the same wording, so a caller cannot tell the two apart.
  EXPECT_EQ(Error("words"), "Matlab variable words does not exist or variable is not a matrix.");
  EXPECT_EQ(Error("missing"), "Matlab variable missing does not exist or variable is not a matrix.");
  EXPECT_EQ(Error("none"), "Unable to get Matlab matrix dimensions.");
  // Without an error text the failure is shown.
  int rows = 0, columns = 0;
  std::vector<double> values;
  EXPECT_EQ(m_Client.GetMatrix(rows, columns, values, "cube", nullptr), 0);
  // The single entry also proves that the four Error calls above showed no message.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Matlab variable has too many dimensions."});
}

TEST_F(MatlabClientTest, NamesThatAreNotPlainAreNeverEvaluated) {
  // Starts the child, so that there is a process id to compare with at the end.
  m_Client.Execute("marker = 1;");
  const long long pid = m_Client.ProcessId();
  EXPECT_EQ(Error("x; exit"), "Matlab variable name 'x; exit' is not valid.");
  EXPECT_EQ(Error("system('touch /tmp/qel_never')"),
            "Matlab variable name 'system('touch /tmp/qel_never')' is not valid.");
  const double one = 1;
  m_Client.PutMatrix(1, 1, &one, "a b");
  // PutMatrix has no error argument, so its refusal appears as a message. The two refused reads
  // above left none.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to send matrix to Matlab: 'a b' is not a valid variable name"});
  // Had "x; exit" been run, the child would have ended and the id would differ.
  EXPECT_EQ(m_Client.ProcessId(), pid);
  EXPECT_FALSE(std::filesystem::exists("/tmp/qel_never"));
}

TEST_F(MatlabClientTest, ErrorsComeBackAsTextAndTheChildGoesOn) {
  m_Client.Execute("error('boom');");
  // An open loop typed at a prompt would swallow the commands after it until its end. That z still
  // arrives shows that each Execute stands alone.
  m_Client.Execute("for k = 1:3");   // never finished
  m_Client.Execute("z = [1 2 3];");
  int rows = 0, columns = 0;
  std::vector<double> z;
  ASSERT_EQ(m_Client.GetMatrix(rows, columns, z, "z", nullptr), 1);
  EXPECT_EQ(z, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(m_Client.m_Starts, 1);
}

TEST_F(MatlabClientTest, AKilledChildIsStartedOnceMore) {
  // The test itself never sends this assignment, so finding the variable later proves that the
  // startup commands ran in the new child.
  m_Client.m_StartupCommands = [] { return std::string("started = 7;"); };
  m_Client.Execute("w = 5;");
  ASSERT_EQ(m_Client.m_Starts, 1);
  const long long pid = m_Client.ProcessId();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(std::system(("kill -9 " + std::to_string(pid)).c_str()), 0);
  int rows = 0, columns = 0;
  std::vector<double> started;
  // The first call after the kill has to notice the dead child, start another and still deliver
  // its answer.
  ASSERT_EQ(m_Client.GetMatrix(rows, columns, started, "started", nullptr), 1);
  EXPECT_EQ(started, std::vector<double>{7});
  EXPECT_EQ(m_Client.m_Starts, 2);
  EXPECT_NE(m_Client.ProcessId(), pid);
  EXPECT_EQ(m_Client.GetState(), 1);
  // The new child begins with an empty workspace, so w from before the kill is lost.
  EXPECT_EQ(Error("w"), "Matlab variable w does not exist or variable is not a matrix.");
}

TEST_F(MatlabClientTest, TheListingNamesOnlyDoubleMatrices) {
  m_Client.Execute("clear all; alpha = [1 2]; beta = 'text'; gamma = int8(3); delta = 4;");
  // The scalar delta counts as a 1 x 1 matrix, while text and int8 values are left out.
  EXPECT_EQ(ListMatlabMatrices(m_Client), (std::vector<std::string>{"alpha", "delta"}));
  m_Client.Execute("clear all; beta = 'text';");
  EXPECT_TRUE(ListMatlabMatrices(m_Client).empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Matlab workspace contains no matrices.\nPlease load or generate some "
                                                 "data in Matlab and try again."});
}

// Stands outside the fixture so that it also runs where Octave is not installed, the case in which
// the fixture skips its tests.
TEST(MatlabClientMissingTest, AMissingProgramNamesTheOctavePackage) {
  GuiTestRoot();
  FakeAppServices app;
  CMatlabClient client;
  client.m_Program = "qel-no-such-octave";
  client.Execute("x = 1;");
  EXPECT_EQ(client.GetState(), -1);
  // Asserted, not just expected, because the next lines read the first message.
  ASSERT_EQ(app.m_Messages.size(), 1u);
  EXPECT_NE(app.m_Messages[0].text.find("GNU Octave"), std::string::npos);
  EXPECT_NE(app.m_Messages[0].text.find("package octave"), std::string::npos);
}

} // namespace
