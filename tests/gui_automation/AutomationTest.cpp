// Another program opens, reads, analyses, saves and closes a document
// through Qel's automation objects, and gets every fault back as an error.
#include "tests/gui_automation/AutomationFixture.h"
#include "document/ReaderKind.h"
#include "io/ReaderOptions.h"
#include "tests/io/NeuralynxFiles.h"
#include "tests/io/NevFiles.h"
#include "tests/io/Spike2Files.h"
#include "tests/support/FifoGuard.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <QDBusVariant>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

QString Code(int code) { return QStringLiteral("Qel.Error.Code%1").arg(code); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

TEST_F(AutomationTest, OpenReadAnalyseSaveAndClose) {
  StartQel();
  const std::string templateName = WriteDefaultTemplate(0);
  CQelDoc fixture;
  ASSERT_EQ(fixture.OnOpenDocument(m_Recording, ReaderKind::None, ImportOptions()), 1);

  CallResult opened = App(QStringLiteral("OpenDocument"), {Q(m_Recording)});
  ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
  const QString doc = PathValue(opened);
  EXPECT_TRUE(doc.startsWith(QStringLiteral("/Document/"))) << doc.toStdString();
  // The same file again is the same document.
  EXPECT_EQ(PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)})), doc);
  EXPECT_EQ(PathValue(App(QStringLiteral("GetActiveDocument"))), doc);

  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 2);
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarCount"), {QStringLiteral("event")}).value.toInt(), 3);
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarCount"), {QStringLiteral("all")}).value.toInt(),
            static_cast<int>(fixture.m_AllVars.size()));
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarName"), {0, QStringLiteral("neuron")}).value.toString(),
            Q(fixture.m_Neurons[0]->m_Name));
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarName"), {2, QStringLiteral("event")}).value.toString(),
            QStringLiteral("Ev3"));
  EXPECT_DOUBLE_EQ(Doc(doc, QStringLiteral("GetTimestampFrequency")).value.toDouble(), 1000.0);
  EXPECT_DOUBLE_EQ(Doc(doc, QStringLiteral("GetDocStartTime")).value.toDouble(),
                   fixture.TicksToSeconds(fixture.m_StartTick));
  EXPECT_DOUBLE_EQ(Doc(doc, QStringLiteral("GetDocEndTime")).value.toDouble(),
                   fixture.TicksToSeconds(fixture.m_EndTick));
  EXPECT_EQ(Doc(doc, QStringLiteral("GetDocPath")).value.toString(), Q(m_Recording));
  EXPECT_EQ(Doc(doc, QStringLiteral("GetDocTitle")).value.toString(), QStringLiteral("rec.qel"));
  EXPECT_EQ(Doc(doc, QStringLiteral("GetDocComment")).value.toString(), Q(fixture.m_Comment));
  // Variables have no objects of their own.
  EXPECT_EQ(PathValue(Doc(doc, QStringLiteral("GetVar"), {0, QStringLiteral("neuron")})), QStringLiteral("/"));
  EXPECT_EQ(PathValue(Doc(doc, QStringLiteral("GetVarByName"), {QStringLiteral("steady")})), QStringLiteral("/"));
  EXPECT_EQ(PathValue(Doc(doc, QStringLiteral("GetVarByName"), {QStringLiteral("nobody")})), QStringLiteral("/"));
  EXPECT_EQ(PathValue(Doc(doc, QStringLiteral("GetVariable"), {0})), QStringLiteral("/"));

  // The analysis runs in a graph window of the active document.
  CallResult applied = App(QStringLiteral("ApplyTemplate"), {Q(templateName)});
  ASSERT_TRUE(applied.ok()) << applied.message.toStdString();
  EXPECT_NE(applied.value.toInt(), 0);

  Doc(doc, QStringLiteral("SetDocEndTime"), {12.5});
  EXPECT_DOUBLE_EQ(Doc(doc, QStringLiteral("GetDocEndTime")).value.toDouble(), 12.5);
  // No time of the document (once taken as the largest tick, 0 s or -5 s):
  // refused with the value named, and the end stays.
  const struct {
    double seconds;
    const char* text;
  } badEnds[] = {{1e12, "Doc.SetDocEndTime(2147483647): parameter value is invalid.\n1e+12 s"},
                 {std::nan(""), "Doc.SetDocEndTime(0): parameter value is invalid.\nnan s"},
                 {-5.0, "Doc.SetDocEndTime(-5): parameter value is invalid.\n-5 s"}};
  for (const auto& bad : badEnds) {
    const CallResult r = Doc(doc, QStringLiteral("SetDocEndTime"), {bad.seconds});
    EXPECT_EQ(r.error, Code(2050)) << bad.text;
    EXPECT_EQ(r.message.toStdString(), std::string(bad.text) + " is not a time of the document: a time is a number "
                                                               "from 0 to 2147483.647000 s.");
    EXPECT_DOUBLE_EQ(Doc(doc, QStringLiteral("GetDocEndTime")).value.toDouble(), 12.5) << bad.text;
  }
  const std::string copy = m_Root + "/files/copy.qel";
  EXPECT_NE(Doc(doc, QStringLiteral("SaveDocumentAs"), {Q(copy)}).value.toInt(), 0);
  CQelDoc back;
  ASSERT_EQ(back.OnOpenDocument(copy, ReaderKind::None, ImportOptions()), 1);
  EXPECT_EQ(back.m_Neurons.size(), 2u);
  EXPECT_EQ(back.m_Events.size(), 3u);
  EXPECT_EQ(back.m_EndTick, 12500);
  EXPECT_EQ(back.m_Neurons[0]->m_Timestamps, fixture.m_Neurons[0]->m_Timestamps);

  ASSERT_TRUE(Doc(doc, QStringLiteral("CloseDocument")).ok());
  // Every method of the closed document says so, in its own words.
  struct Case {
    const char* method;
    QVariantList args;
    const char* text;
  };
  const Case cases[] = {
      {"GetTimestampFrequency", {}, "Doc.GetTimestampFrequency()"},
      {"GetDocTitle", {}, "Doc.GetDocTitle()"},
      {"GetDocPath", {}, "Doc.GetDocPath()"},
      {"GetDocEndTime", {}, "Doc.GetDocEndTime()"},
      {"SetDocEndTime", {7.9}, "Doc.SetDocEndTime(7)"},
      {"GetDocComment", {}, "Doc.GetDocComment()"},
      {"CloseDocument", {}, "Doc.CloseDocument()"},
      {"GetVarCount", {QStringLiteral("neuron")}, "Doc.GetVarCount(\"neuron\")"},
      {"GetVariable", {4}, "Doc.GetVariable(4)"},
      {"GetDocStartTime", {}, "Doc.GetDocStartTime()"},
      {"SaveDocument", {}, "Doc.SaveDocument()"},
      {"SaveDocumentAs", {QStringLiteral("/tmp/x.qel")}, "Doc.SaveDocumentAs(\"/tmp/x.qel\")"},
      {"GetVarByName", {QStringLiteral("steady")}, "Doc.GetVarByName(\"steady\")"},
      {"GetVarName", {1, QStringLiteral("event")}, "Doc.GetVarName(1, \"event\")"},
      {"GetVar", {1, QStringLiteral("wave")}, "Doc.GetVar(1, \"wave\")"},
  };
  for (const Case& c : cases) {
    const CallResult r = Doc(doc, QString::fromLatin1(c.method), c.args);
    EXPECT_EQ(r.error, Code(2049)) << c.method;
    EXPECT_EQ(r.message.toStdString(), std::string(c.text) + ": invalid document (document has been closed).");
  }
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/x.qel")));
  // A later document gets a path of its own.
  const QString again = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  EXPECT_NE(again, doc);
  EXPECT_EQ(Doc(again, QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 2);
}

TEST_F(AutomationTest, AnotherProgramCallsThroughGdbus) {
  StartQel();
  const QString doc = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  ASSERT_FALSE(doc.isEmpty());
  QProcess gdbus;
  gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                        kService, QStringLiteral("--object-path"), doc, QStringLiteral("--method"),
                                        QStringLiteral("Qel.Document.GetVarName"), QStringLiteral("2"),
                                        QStringLiteral("event")});
  ASSERT_TRUE(gdbus.waitForFinished(kChildLimitMs)) << "gdbus did not get its answer within " << ChildLimitText();
  EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
  EXPECT_EQ(gdbus.readAllStandardOutput().trimmed().toStdString(), "('Ev3',)");
}

TEST_F(AutomationTest, EveryFaultIsAnErrorAndQelKeepsAnswering) {
  StartQel();
  const QString rec = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  const QString quiet = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Quiet)}));
  const std::string missing = m_Root + "/files/none.qel";
  const std::string corrupt = m_Root + "/files/corrupt.qel";
  {
    QFile f(Q(corrupt));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QEL1 this is not a recording");
  }
  const std::string words = "Use 'neuron', 'neuronorevent', 'event', 'interval',\n"
                            "    'wave', 'popvector', 'continuous', 'marker' or 'all'.";
  struct Case {
    QString path, interface, method;
    QVariantList args;
    int code;
    std::string text;
  };
  const QString app = QStringLiteral("/Application");
  const QString appIf = QStringLiteral("Qel.Application");
  const QString docIf = QStringLiteral("Qel.Document");
  const std::vector<Case> cases = {
      {rec, docIf, "GetVarCount", {QStringLiteral("Neuron")}, 2050,
       "Doc.GetVarCount(\"Neuron\"): parameter value is invalid.\n" + words},
      {rec, docIf, "GetVarName", {0, QStringLiteral("popvectors")}, 2050,
       "Doc.GetVarName(0, \"popvectors\"): second parameter value is invalid.\n" + words},
      {rec, docIf, "GetVar", {0, QStringLiteral("")}, 2050,
       "Doc.GetVar(0, \"\"): second parameter value is invalid.\n" + words},
      {quiet, docIf, "GetVarName", {0, QStringLiteral("event")}, 2049,
       "Doc.GetVarName(0, \"event\"): 'event' variable list is empty"},
      {quiet, docIf, "GetVar", {0, QStringLiteral("marker")}, 2049,
       "Doc.GetVar(0, \"marker\"): 'marker' variable list is empty"},
      {rec, docIf, "GetVarName", {3, QStringLiteral("event")}, 2049,
       "Doc.GetVarName(3, \"event\"): invalid first argument -- var_index 3 is out of range. Expected values are "
       "from 0 to 2"},
      {rec, docIf, "GetVar", {-1, QStringLiteral("neuron")}, 2049,
       "Doc.GetVar(-1, \"neuron\"): invalid first argument -- var_index -1 is out of range. Expected values are "
       "from 0 to 1"},
      {rec, docIf, "GetVariable", {-1}, 2051, ""},
      {app, appIf, "NewDocument", {0.0}, 1026,
       "Qel.NewDocument() -- invalid timestamp_frequency (should be a positive number)."},
      {app, appIf, "NewDocument", {-1.0}, 1026,
       "Qel.NewDocument() -- invalid timestamp_frequency (should be a positive number)."},
      {app, appIf, "MergeFiles", {QStringLiteral("+"), 1.0}, 1027, "Qel.MergeFiles() -- invalid file_list."},
      {app, appIf, "MergeFiles", {QStringLiteral(""), 1.0}, 1027, "Qel.MergeFiles() -- invalid file_list."},
      {app, appIf, "MergeFiles", {QStringLiteral(" + ++ "), 1.0}, 1027, "Qel.MergeFiles() -- invalid file_list."},
      {app, appIf, "MergeFiles", {Q(m_Recording), 0.0}, 1027,
       "Qel.MergeFiles() -- invalid gap_between_files (should be a positive number)."},
      {app, appIf, "MergeFiles", {Q(m_Recording + " + " + missing), 1.0}, 1027,
       "Qel.MergeFiles() -- Unable to open file '" + missing + "'. No such file or directory."},
      {app, appIf, "OpenDocument", {Q(missing)}, 1024,
       "Qel.OpenDocument() -- failed to open '" + missing + "'. File does not exist."},
      {app, appIf, "OpenDocument", {Q(corrupt)}, 1001, ""},
  };
  for (const Case& c : cases) {
    const CallResult r = Call(c.path, c.interface, c.method, c.args);
    EXPECT_EQ(r.error, Code(c.code)) << c.method.toStdString() << " " << r.message.toStdString();
    if (!c.text.empty())
      EXPECT_EQ(r.message.toStdString(), c.text);
    else
      EXPECT_FALSE(r.message.isEmpty());
  }
  EXPECT_EQ(Doc(rec, QStringLiteral("GetVariable"), {-1}).message.toStdString(),
            "Doc.GetVariable(-1) -- invalid variable index.\nValid variable index values for document 'rec.qel' "
            "are from 0 to " +
                std::to_string(Doc(rec, QStringLiteral("GetVarCount"), {QStringLiteral("all")}).value.toInt() - 1) +
                ".");

  // What the bus itself refuses: wrong argument types, unknown members,
  // interfaces and objects.
  const std::vector<std::pair<QString, CallResult>> refused = {
      {"wrong type", Doc(rec, QStringLiteral("GetVarCount"), {42})},
      {"too few", Doc(rec, QStringLiteral("GetVarName"), {0})},
      {"unknown method", Doc(rec, QStringLiteral("Explode"))},
      {"unknown interface", Call(rec, QStringLiteral("Qel.Nothing"), QStringLiteral("GetDocTitle"))},
      {"never existed", Doc(QStringLiteral("/Document/999999"), QStringLiteral("GetDocTitle"))},
  };
  for (const auto& [what, r] : refused)
    EXPECT_FALSE(r.ok()) << what.toStdString();

  // Version is read-only; Qel still answers after all of that.
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
  EXPECT_FALSE(SetProperty(QStringLiteral("Version"), 1).ok());
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
  EXPECT_EQ(GetProperty(QStringLiteral("CloseAfterScript")).value.toInt(), 1);
  EXPECT_EQ(Doc(rec, QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 2);
  EXPECT_EQ(m_Qel.state(), QProcess::Running);
}

TEST_F(AutomationTest, NewAndMergedDocuments) {
  StartQel();
  const CallResult made = App(QStringLiteral("NewDocument"), {40000.0});
  ASSERT_TRUE(made.ok()) << made.message.toStdString();
  const QString fresh = PathValue(made);
  EXPECT_DOUBLE_EQ(Doc(fresh, QStringLiteral("GetTimestampFrequency")).value.toDouble(), 40000.0);
  EXPECT_EQ(Doc(fresh, QStringLiteral("GetDocPath")).value.toString(), QString());
  // Never saved: nothing to save to.
  EXPECT_EQ(Doc(fresh, QStringLiteral("SaveDocument")).value.toInt(), 0);

  const CallResult merged =
      App(QStringLiteral("MergeFiles"), {Q("  " + m_Recording + " + " + m_Quiet + "  "), 2.0});
  ASSERT_TRUE(merged.ok()) << merged.message.toStdString();
  const QString both = PathValue(merged);
  EXPECT_NE(both, fresh);
  // Variables of the same name join; the second file follows the first
  // after the gap.
  EXPECT_EQ(Doc(both, QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 2);
  EXPECT_EQ(Doc(both, QStringLiteral("GetVarCount"), {QStringLiteral("event")}).value.toInt(), 3);
  EXPECT_GT(Doc(both, QStringLiteral("GetDocEndTime")).value.toDouble(), 20.0);

  const CallResult single = App(QStringLiteral("MergeFiles"), {Q(m_Quiet), 1.0});
  ASSERT_TRUE(single.ok()) << single.message.toStdString();
  EXPECT_EQ(Doc(PathValue(single), QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 2);
  // Closed without the question about unsaved changes.
  for (const QString& doc : {fresh, both, PathValue(single)})
    EXPECT_TRUE(Doc(doc, QStringLiteral("CloseDocument")).ok());
  EXPECT_EQ(App(QStringLiteral("GetActiveDocument")).error, QStringLiteral("Qel.Error.Code1025"));
}

TEST_F(AutomationTest, ReleaseClosesQelOnlyWhenCloseAfterScriptIsSet) {
  StartQel();
  ASSERT_TRUE(SetProperty(QStringLiteral("CloseAfterScript"), 0).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  EXPECT_FALSE(m_Qel.waitForFinished(1500));
  // Left to the user for good: a later client's release closes nothing.
  ASSERT_TRUE(SetProperty(QStringLiteral("CloseAfterScript"), 1).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  EXPECT_FALSE(m_Qel.waitForFinished(1500));
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
}

// CloseAfterScript takes whole numbers, also as text, and truth values; any other value is
// refused with the reason, which names what it was given in the caller's words (a list of texts,
// not the bus library's class), and the flag stays as it was. The object's
// members are described and called as before.
TEST_F(AutomationTest, CloseAfterScriptRefusesWhatIsNoWholeNumberWithTheReason) {
  StartQel();
  const auto set = [](const QVariant& value) {
    return Call(QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Set"),
                {QStringLiteral("Qel.Application"), QStringLiteral("CloseAfterScript"),
                 QVariant::fromValue(QDBusVariant(value))});
  };
  const std::string takes = "CloseAfterScript takes a whole number: 0 leaves Velmora open when its clients let go, "
                            "any other number lets it close then.";
  struct Case {
    QVariant value;
    std::string why; // empty: taken
    int flag;        // the flag afterwards
  };
  const Case cases[] = {
      {QVariant(QStringLiteral("abc")), takes + " It was given the text 'abc'.", 1},
      {QVariant(QStringLiteral("0")), "", 0},
      {QVariant(QStringLiteral("1x")), takes + " It was given the text '1x'.", 0},
      {QVariant(1.5), takes + " It was given 1.5.", 0},
      {QVariant(qlonglong(1) << 40), takes + " 1099511627776 is beyond its range (-2147483648 to 2147483647).", 0},
      {QVariant(true), "", 1},
      {QVariant(0.0), "", 0},
      {QVariant(true), "", 1},
      {QVariant(qlonglong(0)), "", 0},
      {QVariant(7), "", 7},
      // Values of other kinds are named as the caller's script names them.
      {QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}), takes + " It was given a list of texts.", 7},
      {QVariant::fromValue(QList<int>{0, 1}), takes + " It was given a list of numbers.", 7},
      {QVariant(QByteArray("01")), takes + " It was given a list of bytes.", 7},
      {QVariant(QVariantMap{{QStringLiteral("flag"), 0}}), takes + " It was given a dictionary.", 7},
      {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/Application"))), takes + " It was given an object path.",
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toString().toStdString());
    const CallResult r = set(c.value);
    if (c.why.empty()) {
      EXPECT_TRUE(r.ok()) << r.message.toStdString();
    } else {
      EXPECT_EQ(r.error, QStringLiteral("Qel.Error.Code1001"));
      EXPECT_EQ(r.message.toStdString(), c.why);
    }
    EXPECT_EQ(GetProperty(QStringLiteral("CloseAfterScript")).value.toInt(), c.flag);
  }
  const CallResult described = Call(QStringLiteral("/Application"), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                    QStringLiteral("Introspect"));
  ASSERT_TRUE(described.ok()) << described.message.toStdString();
  const QString xml = described.value.toString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"CloseAfterScript\" type=\"i\" access=\"readwrite\"/>")))
      << xml.toStdString();
  EXPECT_TRUE(xml.contains(QStringLiteral("<method name=\"Echo\">"))) << xml.toStdString();
  EXPECT_FALSE(SetProperty(QStringLiteral("Version"), 1).ok());
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
}

TEST_F(AutomationTest, ReleaseWithCloseAfterScriptEndsQel) {
  StartQel();
  EXPECT_EQ(GetProperty(QStringLiteral("CloseAfterScript")).value.toInt(), 1);
  ASSERT_TRUE(App(QStringLiteral("Sleep"), {-5}).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  ASSERT_TRUE(m_Qel.waitForFinished(kChildLimitMs)) << "Qel did not close within " << ChildLimitText();
  EXPECT_EQ(m_Qel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(m_Qel.exitCode(), 0);
  // Closed the ordinary way: the options were written.
  QFile ini(Q(m_Root + "/config/Qel Technologies/Qel.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray written = ini.readAll();
  EXPECT_TRUE(written.contains("[Window%20Size]") && written.contains("Rect=")) << written.toStdString();
}

// A client that merged files (the merged document is modified) and lets go
// with CloseAfterScript 1 ends the run: the documents are the client's,
// nobody is asked whether to keep them.
TEST_F(AutomationTest, ReleaseWithAModifiedDocumentEndsQelWithoutTheQuestion) {
  StartQel(0, true);
  const CallResult merged = App(QStringLiteral("MergeFiles"), {Q(m_Recording + "+" + m_Quiet), 1.0});
  ASSERT_TRUE(merged.ok()) << merged.message.toStdString();
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  ASSERT_TRUE(m_Qel.waitForFinished(kChildLimitMs))
      << "Qel did not close within " << ChildLimitText() << "; its log: " << QelLog();
  EXPECT_EQ(m_Qel.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(m_Qel.exitCode(), 0);
  const std::string log = m_Log + m_Qel.readAllStandardError().toStdString();
  EXPECT_EQ(log.find("Save changes"), std::string::npos) << log;
}

// The log's last lines at the end of a run, whatever its reader does: a
// reader that takes 2 KB a second (a count of reads of 256 bytes, each
// after the other's pause) gets every line of a 24-file merge's report, or
// the count of what it missed; one that takes nothing until Qel has ended
// gets what fitted and the count of the rest; one that went away holds
// nothing. At the last release and at SIGTERM alike.
TEST_F(AutomationTest, TheLogsLastLinesReachAReaderAtAnyPaceOrAreCounted) {
  constexpr int kFiles = 24;
  // Each file's part of the report: 22 lines that name it.
  constexpr int kReportLines = kFiles * 22;
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = m_Root + "/files/rep" + std::to_string(i) + ".qel";
    WriteRepeatedTicks(path, 1);
    list += (list.empty() ? "" : "+") + path;
  }
  enum class Reader { Slow, Stalled, Absent };
  enum class End { Release, Sigterm };
  struct Case {
    const char* name;
    Reader reader;
    End end;
  };
  const Case cases[] = {
      {"a slow reader, release", Reader::Slow, End::Release},
      {"a slow reader, SIGTERM", Reader::Slow, End::Sigterm},
      {"a stalled reader, release", Reader::Stalled, End::Release},
      {"a stalled reader, SIGTERM", Reader::Stalled, End::Sigterm},
      {"no reader, release", Reader::Absent, End::Release},
      {"no reader, SIGTERM", Reader::Absent, End::Sigterm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // A pipe of four pages: the report is several times what it holds.
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 16384), 0);
    StartQel(0, false, ends[1]);
    ::close(ends[1]);
    std::string log;
    std::mutex mutex;
    std::condition_variable asked;
    bool endAsked = false;
    // Takes nothing until the end is asked, then 256 bytes a read with a
    // pause of an eighth of a second after each, to the end of the log.
    std::thread slow;
    if (c.reader == Reader::Slow)
      slow = std::thread([&] {
        {
          std::unique_lock<std::mutex> lock(mutex);
          asked.wait(lock, [&] { return endAsked; });
        }
        char bytes[256];
        for (;;) {
          const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
          if (n <= 0)
            break;
          log.append(bytes, static_cast<size_t>(n));
          std::this_thread::sleep_for(std::chrono::milliseconds(125));
        }
      });
    const CallResult merged = App(QStringLiteral("MergeFiles"), {Q(list), 1.0});
    EXPECT_TRUE(merged.ok()) << merged.message.toStdString();
    if (merged.ok()) {
      EXPECT_TRUE(Doc(PathValue(merged), QStringLiteral("CloseDocument")).ok());
    }
    if (c.reader == Reader::Absent)
      ::close(ends[0]);
    {
      std::lock_guard<std::mutex> lock(mutex);
      endAsked = true;
    }
    asked.notify_all();
    if (c.end == End::Release)
      EXPECT_TRUE(App(QStringLiteral("Release")).ok());
    else
      EXPECT_EQ(::kill(static_cast<pid_t>(m_Qel.processId()), SIGTERM), 0);
    // However long a reader that moves takes: the test waits for the end.
    const bool ended = m_Qel.waitForFinished(-1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(m_Qel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_Qel.exitCode(), 0);
    if (slow.joinable())
      slow.join();
    if (c.reader == Reader::Stalled) {
      char bytes[4096];
      for (;;) {
        const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
        if (n <= 0)
          break;
        log.append(bytes, static_cast<size_t>(n));
      }
    }
    if (c.reader != Reader::Absent) {
      ::close(ends[0]);
      // The report's lines that came, and the lines the log says it left out.
      int received = 0;
      long long told = 0;
      size_t at = 0;
      while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
          end = log.size();
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        long long n = 0;
        if (std::sscanf(line.c_str(), "Velmora: %lld line", &n) == 1 && line.find(" left out here") != std::string::npos)
          told += n;
        else if (line.rfind("Velmora: rep", 0) == 0 && line.find(".qel: ") != std::string::npos)
          ++received;
      }
      EXPECT_TRUE(received == kReportLines || (told > 0 && received + told >= kReportLines))
          << received << " of " << kReportLines << " report lines came, " << told
          << " lines told left out; the log's end: " << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
      if (c.reader == Reader::Stalled) {
        EXPECT_GT(told, 0) << "a reader that took nothing until the end hears what it missed";
      }
    }
    m_Log.clear();
  }
}

// A Qel started for automation whose folder for temporary files cannot be
// made (TMPDIR is read-only; for root, which writes there, a file) says so
// in the log and serves its clients: no box holds its start.
TEST_F(AutomationTest, AnUnusableTmpdirIsSaidInTheLogAndTheStartGoesOn) {
  const std::string tmp = m_Root + "/readonly-tmp";
  if (::geteuid() == 0) {
    QFile file(Q(tmp));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  } else {
    ASSERT_TRUE(QDir().mkpath(Q(tmp)));
    ASSERT_TRUE(QFile::setPermissions(Q(tmp), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  m_MoreEnvironment = {{QStringLiteral("TMPDIR"), Q(tmp)}};
  StartQel(0, true);
  const std::string said = "Velmora: Unable to create directory for temporary Velmora files '" + tmp + "/Qel-XXXXXX'";
  const std::string log = QelLogWith(said);
  EXPECT_NE(log.find(said), std::string::npos) << log;
  const CallResult version = GetProperty(QStringLiteral("Version"));
  EXPECT_EQ(version.value.toInt(), 3266) << version.error.toStdString() << " " << version.message.toStdString()
                                         << "; " << ChildState(m_Qel);
  QFile::setPermissions(Q(tmp), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The README tells a caller what an answer means: failures are errors,
// notes go to the error output, and relative paths are refused.
TEST(AutomationReadme, SaysWhatAnAnswerMeans) {
  QFile readme(QStringLiteral(QEL_README));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const std::string text = readme.readAll().toStdString();
  const size_t begin = text.find("\n## Automation\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string section = text.substr(begin, text.find("\n## ", begin + 1) - begin);
  // Words wrap anywhere in the paragraph: every run of blanks is one space.
  std::string flat;
  for (char c : section) {
    const bool blank = c == '\n' || c == ' ';
    if (!blank)
      flat += c;
    else if (!flat.empty() && flat.back() != ' ')
      flat += ' ';
  }
  EXPECT_EQ(flat.find("even where the call would have answered 0"), std::string::npos) << flat;
  for (const char* says : {"answers error `Qel.Error.Code1001` with the reason", "never fails the call",
                           "standard error", "a relative path is refused", "first 200 characters"})
    EXPECT_NE(flat.find(says), std::string::npos) << says;
}

TEST_F(AutomationTest, TheReadmeExampleRunsAsAShellScriptWithCallsSecondsApart) {
  QFile readme(QStringLiteral(QEL_README));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype section = text.indexOf(QStringLiteral("\n## Automation\n"));
  ASSERT_GE(section, 0);
  // The section's first indented block, as a reader would paste it.
  QStringList block;
  for (const QString& line : text.mid(section).split(QLatin1Char('\n'))) {
    if (line.startsWith(QStringLiteral("    ")))
      block << line.mid(4);
    else if (!block.isEmpty())
      break;
  }
  ASSERT_FALSE(block.isEmpty());
  QString example = block.join(QLatin1Char('\n'));
  ASSERT_TRUE(example.contains(QStringLiteral("/path/to/recording.qel")));
  example.replace(QStringLiteral("/path/to/recording.qel"), Q("'" + m_Recording + "'"));

  StartQel();
  // Each gdbus is a bus connection of its own that ends with its call; the
  // next one comes 3 s later.
  int exitCode = 0;
  const QByteArray out = RunShell(
      QStringLiteral("set -eo pipefail\ngdbus() { sleep 3; command gdbus \"$@\"; }\n") + example, &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out.toStdString(), "(2,)\n()\n");
  // Its last call was Release(): Qel closes at once.
  ASSERT_TRUE(m_Qel.waitForFinished(kChildLimitMs)) << "Qel did not close within " << ChildLimitText();
  EXPECT_EQ(m_Qel.exitCode(), 0);
}

TEST_F(AutomationTest, SingleGdbusCallsKeepQelUntilTheGracePeriodAfterTheLast) {
  // The grace is long beside the script's pauses, so that a gdbus started
  // late on a busy machine still finds Qel there.
  StartQel(30);
  const QString script = QStringLiteral("set -eo pipefail\n"
                                        "call() { gdbus call --session --dest Qel.Application \"$@\"; }\n"
                                        "doc=$(call --object-path /Application --method "
                                        "Qel.Application.OpenDocument '%1' | cut -d\"'\" -f2)\n"
                                        "sleep 3\n"
                                        "gdbus introspect --session --dest Qel.Application --object-path "
                                        "/Application > /dev/null\n"
                                        "sleep 3\n"
                                        "call --object-path \"$doc\" --method Qel.Document.GetVarName 2 event\n"
                                        "sleep 3\n"
                                        "call --object-path /Application --method Qel.Application.Sleep 1\n")
                             .arg(Q(m_Recording));
  int exitCode = 0;
  const QByteArray out = RunShell(script, &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out.toStdString(), "('Ev3',)\n()\n");
  // No client holds it: it stays for the grace period, then closes the
  // ordinary way.
  EXPECT_FALSE(m_Qel.waitForFinished(4000));
  ASSERT_TRUE(m_Qel.waitForFinished(kChildLimitMs)) << "Qel did not close within " << ChildLimitText();
  EXPECT_EQ(m_Qel.exitCode(), 0);
}

TEST_F(AutomationTest, ALongLivedClientHoldsQelUntilItLeavesTheBus) {
  // An hour's grace: only the holder leaving closes Qel within the test.
  StartQel(3600);
  const QString name = QStringLiteral("long-lived-client");
  {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    ASSERT_TRUE(client.isConnected());
    QDBusMessage open = QDBusMessage::createMethodCall(kService, QStringLiteral("/Application"),
                                                       QStringLiteral("Qel.Application"),
                                                       QStringLiteral("OpenDocument"));
    open.setArguments({Q(m_Recording)});
    const CallResult opened = ResultOf(client.call(open, QDBus::Block, kChildLimitMs));
    ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
    // More than one call, and still connected well after its answer: it
    // holds Qel (a caller of one call is a one-shot caller, however long it
    // stays).
    QDBusMessage active = QDBusMessage::createMethodCall(kService, QStringLiteral("/Application"),
                                                         QStringLiteral("Qel.Application"),
                                                         QStringLiteral("GetActiveDocument"));
    ASSERT_TRUE(ResultOf(client.call(active, QDBus::Block, kChildLimitMs)).ok());
    QThread::msleep(3000);
    // A single call that comes and goes meanwhile changes nothing.
    int exitCode = 0;
    EXPECT_EQ(RunShell(QStringLiteral("gdbus call --session --dest Qel.Application --object-path %1 "
                                      "--method Qel.Document.GetVarCount neuron")
                           .arg(PathValue(opened)),
                       &exitCode)
                  .toStdString(),
              "(2,)\n");
    EXPECT_FALSE(m_Qel.waitForFinished(3000));
  }
  QDBusConnection::disconnectFromBus(name);
  // Closed when the holder left, long before the grace could close it.
  ASSERT_TRUE(m_Qel.waitForFinished(kChildLimitMs)) << "Qel did not close when its holder left";
  EXPECT_EQ(m_Qel.exitCode(), 0);
}

TEST_F(AutomationTest, SaveAndMergeFailuresAnswerAtOnceWithTheirReasons) {
  StartQel();
  const std::string fast = m_Root + "/files/fast.qel";
  WriteRecording(fast, false, 40000.0);
  const QString doc = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  ASSERT_TRUE(doc.startsWith(QStringLiteral("/Document/")));

  // A box that waited for a user would hold the answer until the call's
  // limit: the answer comes, and it is the error.
  const CallResult saved = Call(doc, QStringLiteral("Qel.Document"), QStringLiteral("SaveDocumentAs"),
                                {QStringLiteral("/nonexistent_dir/x.qel")});
  EXPECT_EQ(saved.error, QStringLiteral("Qel.Error.Code1001"));
  EXPECT_NE(saved.message.toStdString().find("/nonexistent_dir/x.qel"), std::string::npos)
      << saved.message.toStdString();

  // 40 kHz, then 1 kHz: the files cannot be merged, and the caller is told
  // why instead of getting a document of the first one.
  const CallResult merged = Call(QStringLiteral("/Application"), QStringLiteral("Qel.Application"),
                                 QStringLiteral("MergeFiles"), {Q(fast + "+" + m_Recording), 1.0});
  EXPECT_EQ(merged.error, QStringLiteral("Qel.Error.Code1001")) << merged.message.toStdString();
  EXPECT_FALSE(merged.message.isEmpty());

  // No box waits for a user: once let go, Qel closes.
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
  EXPECT_TRUE(Doc(doc, QStringLiteral("CloseDocument")).ok());
  ASSERT_TRUE(App(QStringLiteral("Release")).ok());
  ASSERT_TRUE(m_Qel.waitForFinished(kChildLimitMs)) << "Qel did not close within " << ChildLimitText();
  EXPECT_EQ(m_Qel.exitCode(), 0);
}

// A second Qel for automation beside a running one has no service to offer
// and no user: it ends at once with the reason and an exit code that says it
// failed, and the first one serves on.
TEST_F(AutomationTest, ASecondQelForAutomationEndsAndSaysWhy) {
  StartQel();
  m_Second.setProcessEnvironment(ChildEnvironment());
  m_Second.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  m_Second.start(QStringLiteral(QEL_BINARY), {QStringLiteral("-Automation")});
  ASSERT_TRUE(m_Second.waitForStarted(kChildLimitMs)) << m_Second.errorString().toStdString();
  EXPECT_TRUE(m_Second.waitForFinished(kChildLimitMs)) << "the second Qel did not end within " << ChildLimitText();
  const std::string errors = m_Second.readAllStandardError().toStdString();
  EXPECT_EQ(m_Second.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(m_Second.exitCode(), 0) << errors;
  EXPECT_NE(errors.find("Qel: the service \"Qel.Application\" belongs to another program (another Qel?); this "
                        "Qel, started for automation, ends."),
            std::string::npos)
      << errors;
  // The first one still serves.
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
}

TEST_F(AutomationTest, FilesOfUnknownTypeAreRefusedAtOnceWithTheReason) {
  StartQel();
  const std::string folder = m_Root + "/files/";
  struct Case {
    std::string name;
    std::string bytes;
    std::string says;
  };
  const std::string unknown = " from its extension; open it from the File menu to choose a type.";
  const Case cases[] = {
      {"cols.csv", "a,b\n1,2\n", "Velmora cannot tell the type of the file " + folder + "cols.csv" + unknown},
      {"notes.xyz", "anything", "Velmora cannot tell the type of the file " + folder + "notes.xyz" + unknown},
      // The 64-bit Spike2 format says what it is, whatever the name.
      {"rec.smrx", std::string("S64pl\0", 6) + std::string(600, '\x01'), "This is a 64-bit Spike2 file (.smrx format)"},
      {"rec.bin", std::string("S64pl\0", 6) + std::string(600, '\x01'), "This is a 64-bit Spike2 file (.smrx format)"},
  };
  // Qel is ready: the refusals below wait for nothing but themselves.
  ASSERT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
  for (const Case& c : cases) {
    {
      QFile f(Q(folder + c.name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
    }
    // A refusal that waited for a box would never come: no one answers
    // boxes here, so the call ends as "no reply".
    const CallResult r = Call(QStringLiteral("/Application"), QStringLiteral("Qel.Application"),
                              QStringLiteral("OpenDocument"), {Q(folder + c.name)});
    EXPECT_EQ(r.error, Code(1001)) << c.name << ": " << r.message.toStdString();
    EXPECT_NE(r.message.toStdString().find(c.says), std::string::npos) << r.message.toStdString();
  }
  // No document was left behind, and Qel goes on answering.
  const CallResult active = App(QStringLiteral("GetActiveDocument"));
  EXPECT_EQ(active.error, Code(1025));
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
}

TEST_F(AutomationTest, OverlongPathsAreRefusedAtOnceAndQelAnswersAfterThem) {
  StartQel();
  const QString rec = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  ASSERT_FALSE(rec.isEmpty());
  const std::string tooLong = "The path is longer than the system allows (4095 bytes, 255 in each name).";
  const std::string longName = m_Root + "/files/" + std::string(300, 'n') + ".qel";
  const std::string longPath = "/" + std::string(5000, 'p') + ".qel";
  const std::string quoted = "/" + std::string(199, 'p') + "...";
  struct Case {
    QString path, method;
    std::string argument;
    int code;
    std::string text;
  };
  const QString app = QStringLiteral("/Application");
  const std::vector<Case> cases = {
      {app, "OpenDocument", longName, 1024,
       "Qel.OpenDocument() -- failed to open '" + longName.substr(0, 200) + "...'. " + tooLong},
      {app, "OpenDocument", longPath, 1024, "Qel.OpenDocument() -- failed to open '" + quoted + "'. " + tooLong},
      {app, "MergeFiles", longPath, 1027, "Qel.MergeFiles() -- Unable to open file '" + quoted + "'. " + tooLong},
      {app, "ApplyTemplate", longPath, 1001, "Qel.ApplyTemplate() -- failed to apply '" + quoted + "'. " + tooLong},
      {rec, "SaveDocumentAs", longPath, 1001,
       "Doc.SaveDocumentAs(\"" + quoted + "\"): the path is longer than the system allows (4095 bytes, 255 in "
       "each name)."},
  };
  for (const Case& c : cases) {
    QVariantList args{Q(c.argument)};
    if (c.method == "MergeFiles")
      args.push_back(1.0);
    const QString interface = c.path == app ? QStringLiteral("Qel.Application") : QStringLiteral("Qel.Document");
    const CallResult r = Call(c.path, interface, c.method, args);
    EXPECT_EQ(r.error, Code(c.code)) << c.method.toStdString() << " " << r.message.left(300).toStdString();
    EXPECT_EQ(r.message.toStdString(), c.text);
  }

  // A call of 63 MB or more leaves the interface answering too: what keeps it
  // so is checked in InProcessTest (TheBusKeepsReadingCallsOf63MegabytesOrMore),
  // the call itself by tools/large_automation_call.cpp, as carrying 70 MB
  // through the bus takes seconds of processor time in three processes.
  const CallResult after =
      Call(rec, QStringLiteral("Qel.Document"), QStringLiteral("GetVarCount"), {QStringLiteral("neuron")});
  EXPECT_TRUE(after.ok()) << after.error.toStdString() << " " << after.message.toStdString();
  EXPECT_EQ(after.value.toInt(), 2);
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
  EXPECT_EQ(m_Qel.state(), QProcess::Running);
}

TEST_F(AutomationTest, AFifoIsRefusedAtOnceAndQelKeepsAnswering) {
  StartQel();
  for (const char* name : {"/files/f.qel", "/files/f.plx"}) {
    CFifoGuard fifo(m_Root + name);
    ASSERT_TRUE(fifo.Made());
    const CallResult r = Call(QStringLiteral("/Application"), QStringLiteral("Qel.Application"),
                              QStringLiteral("OpenDocument"), {Q(fifo.Path())}, 40000);
    EXPECT_FALSE(fifo.Fired()) << name << ": Qel waited for a writer of the FIFO";
    EXPECT_EQ(r.error, Code(1001)) << name;
    EXPECT_EQ(r.message.toStdString(), "Unable to open file " + fifo.Path() + ": it is not a regular file.");
  }
  const QString rec = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  CFifoGuard out(m_Root + "/files/out.qel");
  ASSERT_TRUE(out.Made());
  const CallResult saved = Call(rec, QStringLiteral("Qel.Document"), QStringLiteral("SaveDocumentAs"),
                                {Q(out.Path())}, 40000);
  EXPECT_FALSE(out.Fired()) << "Qel waited for a reader of the FIFO";
  EXPECT_EQ(saved.error, Code(1001));
  EXPECT_EQ(saved.message.toStdString(), "Unable to save file " + out.Path() + ": it is not a regular file.");
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
}

// A call that did its work answers its result; what is worth knowing about
// the work goes to Qel's log, not into an error of the call.
TEST_F(AutomationTest, NotesNeverFailTheCallThatDidItsWork) {
  // A heart-rate channel beside one in millivolts, as in recorded files.
  SmrTestFile smr;
  smr.channels.resize(2);
  const char* units[] = {"bpm", "mV"};
  const char* titles[] = {"HR", "EEG"};
  for (int i = 0; i < 2; ++i) {
    smr.channels[i].kind = 1;
    smr.channels[i].title = titles[i];
    smr.channels[i].physical = 9;
    smr.channels[i].units = units[i];
    smr.channels[i].Samples(0, {60, 61, 62});
  }
  const std::string heart = m_Root + "/files/heart.smr";
  smr.Build().WriteTo(heart);
  // A comment with a letter that Windows-1252 lacks is saved as UTF-8.
  const std::string omega = m_Root + "/files/omega.qel";
  WriteRecording(omega, false, 1000.0, "\xCE\xA9 cells");

  // A file of the beta version (102) is read without its markers.
  const std::string beta = m_Root + "/files/beta.qel";
  {
    QFile f(Q(m_Quiet));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 8);
    const char version[4] = {102, 0, 0, 0};
    bytes.replace(4, 4, version, 4);
    QFile out(Q(beta));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  // A Neuroshare library that is not there: our own reader reads the file.
  NevTestFile nev;
  nev.Neural(100, 2, 1);
  const std::string cyber = m_Root + "/files/cyber.nev";
  nev.Build().WriteTo(cyber);
  {
    QFile ini(Q(m_Root + "/config/Qel Technologies/Qel.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[NEV]\nNev_Use_Neuroshare=1\nNev_Neuroshare_DLL_Path=/no/such/nsNEVLibrary.so\n");
  }

  StartQel(0, true);
  const CallResult read = App(QStringLiteral("OpenDocument"), {Q(cyber)});
  EXPECT_TRUE(read.ok()) << read.error.toStdString() << " " << read.message.toStdString();
  EXPECT_EQ(Doc(PathValue(read), QStringLiteral("GetVarName"), {0, QStringLiteral("neuron")}).value.toString(),
            QStringLiteral("nr_002_01"));

  const CallResult old = App(QStringLiteral("OpenDocument"), {Q(beta)});
  EXPECT_TRUE(old.ok()) << old.error.toStdString() << " " << old.message.toStdString();
  EXPECT_EQ(Doc(PathValue(old), QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 2);

  const CallResult opened = App(QStringLiteral("OpenDocument"), {Q(heart)});
  EXPECT_TRUE(opened.ok()) << opened.error.toStdString() << " " << opened.message.toStdString();
  const QString doc = PathValue(opened);
  EXPECT_TRUE(doc.startsWith(QStringLiteral("/Document/"))) << doc.toStdString();
  EXPECT_EQ(PathValue(App(QStringLiteral("GetActiveDocument"))), doc);
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarCount"), {QStringLiteral("continuous")}).value.toInt(), 2);

  const QString text = PathValue(App(QStringLiteral("OpenDocument"), {Q(omega)}));
  ASSERT_TRUE(text.startsWith(QStringLiteral("/Document/")));
  const std::string copy = m_Root + "/files/omega-copy.qel";
  const CallResult saved = Doc(text, QStringLiteral("SaveDocumentAs"), {Q(copy)});
  EXPECT_TRUE(saved.ok()) << saved.error.toStdString() << " " << saved.message.toStdString();
  EXPECT_EQ(saved.value.toInt(), 1);
  CQelDoc back;
  ASSERT_EQ(back.OnOpenDocument(copy, ReaderKind::None, ImportOptions()), 1);
  EXPECT_EQ(back.m_Comment, "\xCE\xA9 cells");
  EXPECT_EQ(back.m_Neurons.size(), 2u);

  // Both notes are in the log, each once (the save's note came last).
  const std::string log = QelLogWith("saved as UTF-8");
  const std::string unit = "Waveform channel HR_01_09 has the unit \"bpm\", which is not a unit of volts that "
                           "Velmora knows; its samples are read as volts.";
  // Each line of a note begins with the program's name.
  EXPECT_NE(log.find("Velmora: Notes on file " + heart + ":\nVelmora: \nVelmora: " + unit), std::string::npos) << log;
  EXPECT_EQ(log.find("EEG_02_09"), std::string::npos) << log;
  EXPECT_NE(log.find("saved as UTF-8"), std::string::npos) << log;
  EXPECT_NE(log.find("This is a beta file version. Markers will be ignored."), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to find Neuroshare DLL '/no/such/nsNEVLibrary.so'"), std::string::npos) << log;
  EXPECT_EQ(log.find("fixed them"), std::string::npos) << log;
}

// Files of a Neuralynx folder that are no part of its recording (an empty
// one, a Blackrock NEV file) are left out with a note: the open answers the
// document, picked from a good file or from the empty one, and the note is
// in the log.
TEST_F(AutomationTest, LeftOutFilesOfANeuralynxFolderAreNotes) {
  const std::string folder = m_Root + "/files/lynx";
  ASSERT_TRUE(QDir().mkpath(Q(folder)));
  LynxFile csc;
  csc.header = "-SamplingFrequency 512\r\n-ADBitVolts 0.000001\r\n";
  csc.Csc(0, 0, 512, 512);
  const std::string good = folder + "/RACC1.ncs";
  const std::string empty = folder + "/RACC9.ncs";
  csc.Build().WriteTo(good);
  CBinaryFileBuilder().WriteTo(empty);
  NevTestFile nev;
  nev.Neural(100, 2, 1);
  nev.Build().WriteTo(folder + "/extra.nev");

  StartQel(0, true);
  for (const std::string& picked : {good, empty}) {
    const CallResult r = App(QStringLiteral("OpenDocument"), {Q(picked)});
    ASSERT_TRUE(r.ok()) << picked << ": " << r.error.toStdString() << " " << r.message.toStdString();
    const QString doc = PathValue(r);
    EXPECT_TRUE(doc.startsWith(QStringLiteral("/Document/"))) << doc.toStdString();
    EXPECT_EQ(Doc(doc, QStringLiteral("GetVarName"), {0, QStringLiteral("continuous")}).value.toString(),
              QStringLiteral("RACC1_ad_000"));
    const std::string notes = "Velmora: Notes on file " + picked +
                              ":\nVelmora: \nVelmora: File RACC9.ncs is empty and is left out.\nVelmora: File "
                              "extra.nev is a Blackrock (Cyberkinetics) NEV 2.x file, not a Neuralynx event file, and "
                              "is left out.\n";
    const std::string log = QelLogWith(notes);
    EXPECT_NE(log.find(notes), std::string::npos) << log;
    EXPECT_EQ(log.find("fixed them"), std::string::npos) << log;
  }
}

// A report of data that were read and repaired is no failure: the open
// answers the document, as a script's open does, and the report is in the
// log beside it. So too for a file that holds no data, and for a merge.
TEST_F(AutomationTest, AReportOfRepairedDataGoesToTheLogBesideTheOpenedDocument) {
  // Packets 1 ms apart at 30 kHz; the 50th was written 0.3 s late.
  NevTestFile late;
  std::vector<int32_t> expected;
  for (uint32_t k = 1; k <= 100; ++k) {
    const uint32_t t = k == 50 ? 50000 - 9000 + 7 : 1000 * k;
    late.Neural(t, 1, 1);
    expected.push_back(static_cast<int32_t>(t));
  }
  std::sort(expected.begin(), expected.end());
  const std::string latePath = m_Root + "/files/late.nev";
  late.Build().WriteTo(latePath);
  const std::string headerPath = m_Root + "/files/header.nev";
  NevTestFile().Build().WriteTo(headerPath);

  StartQel(0, true);
  const CallResult opened = App(QStringLiteral("OpenDocument"), {Q(latePath)});
  ASSERT_TRUE(opened.ok()) << opened.error.toStdString() << " " << opened.message.toStdString();
  const QString doc = PathValue(opened);
  EXPECT_TRUE(doc.startsWith(QStringLiteral("/Document/"))) << doc.toStdString();
  EXPECT_EQ(Doc(doc, QStringLiteral("GetVarName"), {0, QStringLiteral("neuron")}).value.toString(),
            QStringLiteral("nr_001_01"));
  // The late packet is in its place among the others.
  const std::string copy = m_Root + "/files/late.qel";
  EXPECT_EQ(Doc(doc, QStringLiteral("SaveDocumentAs"), {Q(copy)}).value.toInt(), 1);
  CQelDoc back;
  ASSERT_EQ(back.OnOpenDocument(copy, ReaderKind::None, ImportOptions()), 1);
  ASSERT_EQ(back.m_Neurons.size(), 1u);
  EXPECT_EQ(back.m_Neurons[0]->m_Timestamps, expected);
  const std::string report = "Velmora: Velmora encountered problems in the data and fixed them.\nVelmora: \nVelmora: "
                             "Packet 50 of file late.nev is out of time order";
  std::string log = QelLogWith(report);
  EXPECT_NE(log.find(report), std::string::npos) << log;

  const CallResult empty = App(QStringLiteral("OpenDocument"), {Q(headerPath)});
  ASSERT_TRUE(empty.ok()) << empty.error.toStdString() << " " << empty.message.toStdString();
  const QString nothing = PathValue(empty);
  EXPECT_TRUE(nothing.startsWith(QStringLiteral("/Document/"))) << nothing.toStdString();
  EXPECT_NE(nothing, doc);
  EXPECT_EQ(Doc(nothing, QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 0);
  const std::string holdsNoData = "Velmora: File header.nev holds no data: the document is empty.";
  log = QelLogWith(holdsNoData);
  EXPECT_NE(log.find(holdsNoData), std::string::npos) << log;

  // Merged, the two files make one document: the late file's data.
  const CallResult merged = App(QStringLiteral("MergeFiles"), {Q(latePath + "+" + headerPath), 1.0});
  ASSERT_TRUE(merged.ok()) << merged.error.toStdString() << " " << merged.message.toStdString();
  EXPECT_EQ(Doc(PathValue(merged), QStringLiteral("GetVarCount"), {QStringLiteral("neuron")}).value.toInt(), 1);
  const std::string addsNothing = "Velmora: File header.nev holds no data and adds nothing to the merged document.";
  log = QelLogWith(addsNothing);
  EXPECT_NE(log.find(addsNothing), std::string::npos) << log;

  // A file that cannot be read still fails the open with the reason.
  const std::string cutPath = m_Root + "/files/cut.nev";
  NevTestFile cut;
  cut.extendedCount = 4;
  cut.extendedWritten = 1;
  cut.Build().WriteTo(cutPath);
  const CallResult refused = App(QStringLiteral("OpenDocument"), {Q(cutPath)});
  EXPECT_EQ(refused.error, Code(1001));
  EXPECT_EQ(refused.message.toStdString(), "Unable to load file 'cut.nev':\n\nUnable to read doc header");
}

// A client that reads Qel's error output only at its end (a pipe it never
// reads meanwhile) gets every answer: 20 opens whose reports (some 40 kB
// each) are more than twice what the pipe and the log's queue hold together.
// Read at last, the log says how many lines it left out, and what it kept
// names the file each report is about.
TEST_F(AutomationTest, AClientThatNeverReadsTheLogGetsEveryAnswer) {
  const std::string path = m_Root + "/files/repeats.qel";
  WriteRepeatedTicks(path, 20);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  StartQel(0, false, ends[1]);
  ::close(ends[1]);
  for (int i = 0; i < 20; ++i) {
    const CallResult opened = App(QStringLiteral("OpenDocument"), {Q(path)});
    ASSERT_TRUE(opened.ok()) << "open " << i << ": " << opened.error.toStdString() << " "
                             << opened.message.toStdString();
    const CallResult closed = Doc(PathValue(opened), QStringLiteral("CloseDocument"));
    ASSERT_TRUE(closed.ok()) << "close " << i << ": " << closed.error.toStdString() << " "
                             << closed.message.toStdString();
  }
  EXPECT_TRUE(GetProperty(QStringLiteral("Version")).ok());
  // The reader comes back.
  std::string log;
  const std::string leftOut = " left out here: nobody read the log while they came.";
  char bytes[65536];
  while (log.find(leftOut) == std::string::npos) {
    pollfd readable{ends[0], POLLIN, 0};
    if (::poll(&readable, 1, kChildLimitMs) <= 0)
      break;
    const ssize_t n = ::read(ends[0], bytes, sizeof bytes);
    if (n <= 0)
      break;
    log.append(bytes, static_cast<size_t>(n));
  }
  ::close(ends[0]);
  EXPECT_NE(log.find(leftOut), std::string::npos) << log.substr(0, 2000);
  EXPECT_NE(log.find("Velmora: Velmora encountered problems in the data and fixed them.\nVelmora: \nVelmora: "
                     "repeats.qel: Neuron variable 'rep0':"),
            std::string::npos)
      << log.substr(0, 2000);
}

// Qel does not know the caller's folder: a relative path is refused, even
// one that names a file in the folder Qel was started from.
TEST_F(AutomationTest, RelativePathsAreRefusedWithTheReason) {
  StartQel();
  const QString rec = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  ASSERT_TRUE(rec.startsWith(QStringLiteral("/Document/")));
  const std::string absolute =
      "The path must be absolute (begin with '/'); Velmora does not know the caller's current folder.";
  struct Case {
    QString path, interface, method;
    QVariantList args;
    int code;
    std::string text;
  };
  const QString app = QStringLiteral("/Application");
  const QString appIf = QStringLiteral("Qel.Application");
  const QString docIf = QStringLiteral("Qel.Document");
  const std::vector<Case> cases = {
      {app, appIf, "OpenDocument", {QStringLiteral("quiet.qel")}, 1024,
       "Qel.OpenDocument() -- failed to open 'quiet.qel'. " + absolute},
      {app, appIf, "OpenDocument", {QStringLiteral("./quiet.qel")}, 1024,
       "Qel.OpenDocument() -- failed to open './quiet.qel'. " + absolute},
      {app, appIf, "OpenDocument", {QStringLiteral("")}, 1024, "Qel.OpenDocument() -- failed to open ''. " + absolute},
      {app, appIf, "MergeFiles", {Q(m_Recording + " + quiet.qel"), 1.0}, 1027,
       "Qel.MergeFiles() -- Unable to open file 'quiet.qel'. " + absolute},
      {app, appIf, "MergeFiles", {QStringLiteral("~/quiet.qel"), 1.0}, 1027,
       "Qel.MergeFiles() -- Unable to open file '~/quiet.qel'. " + absolute},
      {rec, docIf, "SaveDocumentAs", {QStringLiteral("rel.qel")}, 1001,
       "Doc.SaveDocumentAs(\"rel.qel\"): the path must be absolute (begin with '/'); Velmora does not know the "
       "caller's current folder."},
  };
  for (const Case& c : cases) {
    const CallResult r = Call(c.path, c.interface, c.method, c.args);
    EXPECT_EQ(r.error, Code(c.code)) << c.method.toStdString() << " " << r.message.toStdString();
    EXPECT_EQ(r.message.toStdString(), c.text);
  }
  EXPECT_FALSE(QFileInfo::exists(Q(m_Root + "/files/rel.qel")));
  // The one document opened above is all there is.
  EXPECT_EQ(PathValue(App(QStringLiteral("GetActiveDocument"))), rec);
  // A template is named, not a path: it is found in the templates folder.
  const CallResult applied = App(QStringLiteral("ApplyTemplate"), {Q(WriteDefaultTemplate(0))});
  EXPECT_TRUE(applied.ok() && applied.value.toInt() == 1) << applied.message.toStdString();
}

// The messages of the application quote a caller's long path as the
// automation layer does: its first 200 characters.
TEST_F(AutomationTest, ErrorsQuoteAtMost200CharactersOfACallersPath) {
  StartQel();
  const std::string deep = m_Root + "/files/" + std::string(150, 'a') + "/" + std::string(150, 'b');
  ASSERT_TRUE(QDir().mkpath(Q(deep)));
  // Named .qel, but no data file of ours.
  const std::string corrupt = deep + "/corrupt.qel";
  {
    QFile f(Q(corrupt));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
  }
  CFifoGuard fifo(deep + "/f.qel");
  ASSERT_TRUE(fifo.Made());
  const QString rec = PathValue(App(QStringLiteral("OpenDocument"), {Q(m_Recording)}));
  ASSERT_TRUE(rec.startsWith(QStringLiteral("/Document/")));
  const std::string missingFolder = deep + "/none/x.qel";
  struct Case {
    QString path, interface, method;
    QVariantList args;
    std::string caller;
  };
  const QString app = QStringLiteral("/Application");
  const std::vector<Case> cases = {
      {app, QStringLiteral("Qel.Application"), "OpenDocument", {Q(corrupt)}, corrupt},
      {app, QStringLiteral("Qel.Application"), "OpenDocument", {Q(fifo.Path())}, fifo.Path()},
      {app, QStringLiteral("Qel.Application"), "MergeFiles", {Q(m_Recording + "+" + corrupt), 1.0}, corrupt},
      {rec, QStringLiteral("Qel.Document"), "SaveDocumentAs", {Q(missingFolder)}, missingFolder},
  };
  for (const Case& c : cases) {
    const CallResult r = Call(c.path, c.interface, c.method, c.args, 40000);
    const std::string message = r.message.toStdString();
    EXPECT_EQ(r.error, Code(1001)) << c.method.toStdString() << " " << message;
    EXPECT_NE(message.find(c.caller.substr(0, 200) + "..."), std::string::npos) << message;
    EXPECT_EQ(message.find(c.caller.substr(0, 201)), std::string::npos) << message;
  }
  EXPECT_FALSE(fifo.Fired());
  EXPECT_EQ(GetProperty(QStringLiteral("Version")).value.toInt(), 3266);
}
