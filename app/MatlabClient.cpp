/*
 * Sends commands and matrices to an octave-cli child process and reads back what it prints.
 * Execute, PutMatrix and GetMatrix go through Front, which connects or restarts the child, and
 * then through Run, which writes the text and collects output up to a numbered sentinel line.
 * m_State records the outcome: 1 after a successful connection, -1 after a failed one, -2 when Run
 * fails in an operation. m_Sequence numbers both sentinels and MAT files, so its value must never
 * go back while the object lives.
 */
#include "app/MatlabClient.h"

#include "app/QelApp.h"
#include "io/matlab/MatFile.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>

namespace {

const char* const kNotFound =
    "Unable to connect to Matlab:\n\nGNU Octave (the program octave-cli) was not found.\n\n"
    "Please install the package octave (apt-get install octave) and try again.";

// The wait cursor for one operation.
struct WaitCursor {
  WaitCursor() {
    // A program without a QApplication has no cursor to override. Override cursors stack, so the
    // destructor makes the same test to keep push and pop paired.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
      QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
      QApplication::restoreOverrideCursor();
  }
};

// Line feeds and blanks removed.
std::string Squeezed(const std::string& text) {
  // Makes a printed result comparable whatever its spacing: "ans = double" and a line feed become
  // "ans=double".
  std::string out;
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ')
      out += c;
  return out;
}

// Two integers after the first "=" of a size output, line feeds removed.
int ReadTwo(const std::string& output, int& a, int& b) {
  // Octave may print a size as "ans =", a blank line and "   3   4"; joined to one line it scans
  // as a=3, b=4. The result is the number of integers read, so callers test for 2, and a or b may
  // be unset otherwise.
  std::string text;
  for (char c : output)
    if (c != '\n' && c != '\r')
      text += c;
  const std::size_t equal = text.find('=');
  if (equal == std::string::npos)
    return 0;
  return std::sscanf(text.c_str() + equal + 1, "%d %d", &a, &b);
}

} // namespace

// Example: disp('hi') becomes ['disp(''hi'')'], and the lines x=1 and y=2 become ['x=1' char(10)
// 'y=2']. Carriage returns are dropped, so a CR LF pair gives one line break.
std::string WrapOctaveCommand(const std::string& command) {
  // A single-quoted Octave text: quotes doubled, line breaks as char(10).
  std::string text = "['";
  for (char c : command) {
    if (c == '\'')
      text += "''";
    else if (c == '\n')
      text += "' char(10) '";
    else if (c != '\r')
      text += c;
  }
  text += "']";
  return "try, eval(" + text + "); catch qel_err, disp(['error: ' qel_err.message]); end";
}

CMatlabClient::CMatlabClient() = default;

CMatlabClient::~CMatlabClient() { Stop(); }

void CMatlabClient::Stop() {
  if (!m_Process)
    return;
  // Waits up to 3 seconds for the killed child to end before the QProcess is destroyed. m_Pending
  // goes too, or the next child's first output would begin with leftovers. m_State stays as it is;
  // the callers set it.
  m_Process->kill();
  m_Process->waitForFinished(3000);
  m_Process.reset();
  m_Pending.clear();
}

long long CMatlabClient::ProcessId() const {
  return m_Process && m_Process->state() == QProcess::Running ? m_Process->processId() : 0;
}

std::string CMatlabClient::TempFile(const char* stem) {
  // The process id and the counter keep names apart between running programs and between calls:
  // process 4711 with the counter at 8 gives qel_put_4711_9.mat.
  const std::string folder = m_TempFolder.empty() ? QDir::tempPath().toStdString() : m_TempFolder;
  return folder + (folder.empty() || folder.back() == '/' ? "" : "/") +
         FormatString("%s_%lld_%d.mat", stem, QCoreApplication::applicationPid(), ++m_Sequence);
}

int CMatlabClient::Connect() {
  Stop();
  const QString program = QStandardPaths::findExecutable(QString::fromStdString(m_Program));
  if (program.isEmpty()) {
    ShowMessage("%s", kNotFound);
    m_State = -1;
    return 0;
  }
  m_Process = std::make_unique<QProcess>();
  // Octave prints errors to its error channel. Merged, they arrive in the same stream ahead of the
  // sentinel, where PutMatrix looks for "error:".
  m_Process->setProcessChannelMode(QProcess::MergedChannels);
  if (!m_TempFolder.empty())
    m_Process->setWorkingDirectory(QString::fromStdString(m_TempFolder));
  // No start-up files of the user or the site, no history, no window
  // system; interactive so that an error does not end the child.
  m_Process->start(program, {"--no-init-file", "--no-site-file", "--no-history", "--no-line-editing", "--quiet",
                             "--no-window-system", "--interactive"});
  std::string output, error;
  // Empty prompts and no pager keep everything but the command's own text out of the output that
  // GetMatrix parses.
  long code = 0;
  if (!m_Process->waitForStarted(30000) ||
      !Run("PS1(''); PS2(''); more off; page_screen_output(false);", output, error, code)) {
    // An empty error means the start itself failed, before Run could set a text. The process's own
    // error must be read here, as Stop() below destroys the object.
    if (error.empty()) {
      error = m_Process->errorString().toStdString();
      code = long(m_Process->error());
    }
    Stop();
    ShowMessage("Unable to connect to Matlab\nCOM error: %s\nError code: %08lx\n\n"
                "GNU Octave could not be started; please check the package octave.",
                error.c_str(), code);
    m_State = -1;
    return 0;
  }
  m_State = 1;
  ++m_Starts;
  // The wrapper turns an error inside the start-up commands into printed text, so this branch is
  // taken when the transport fails, not when a start-up command is faulty.
  const std::string startup = m_StartupCommands ? m_StartupCommands() : std::string();
  if (!startup.empty() && !Run(WrapOctaveCommand(startup), output, error, code)) {
    ShowMessage("Unable to execute Matlab startup command\nCOM error: %s\nError code: %08lx", error.c_str(), code);
    m_State = -1;
    return 0;
  }
  return 1;
}

bool CMatlabClient::Run(const std::string& command, std::string& output, std::string& error, long& code) {
  output.clear();
  error.clear();
  code = 0;
  if (!m_Process || m_Process->state() != QProcess::Running) {
    error = "the GNU Octave process is not running";
    code = 0x800706BA;
    return false;
  }
  // A fresh number per call keeps a late sentinel of an earlier command from ending this one. The
  // search includes the line feed, so QEL-DONE-1 does not match QEL-DONE-12.
  const std::string sentinel = FormatString("QEL-DONE-%d", ++m_Sequence);
  const std::string text = command + "\ndisp('" + sentinel + "')\n";
  if (m_Process->write(text.data(), qint64(text.size())) != qint64(text.size())) {
    error = "broken pipe to GNU Octave: " + m_Process->errorString().toStdString();
    code = 0x800706BA;
    return false;
  }
  // Wait for the sentinel line; the interface keeps painting, without input.
  // This loop runs events as a computation's pump does: work that closes or
  // changes documents (automation calls, editor runs) waits for its end, as
  // the caller (a script, Send to Matlab) goes on with what it holds.
  struct HoldWork {
    // The pointer is kept so that BeginBusy and EndBusy reach the same application; the destructor
    // runs on each return from the loop.
    CQelApp* app = CQelApp::Get();
    HoldWork() {
      if (app)
        app->BeginBusy();
    }
    ~HoldWork() {
      if (app)
        app->EndBusy();
    }
  } hold;
  while (true) {
    // Output can arrive in pieces, so it gathers in m_Pending until the sentinel is whole. With
    // "ans = 5", a line feed and the sentinel line, the first line becomes the output, and the
    // sentinel with its line feed is erased; text after it stays for the next call.
    m_Pending += m_Process->readAll().toStdString();
    std::size_t at = m_Pending.find(sentinel + "\n");
    if (at != std::string::npos) {
      output = m_Pending.substr(0, at);
      m_Pending.erase(0, at + sentinel.size() + 1);
      return true;
    }
    // Tested after the search, so that a command whose sentinel has already been read still
    // succeeds when the child has just ended.
    if (m_Process->state() != QProcess::Running) {
      error = "GNU Octave exited: " + m_Process->errorString().toStdString();
      code = 0x800706BA;
      return false;
    }
    // Waits up to 20 ms for output; events are processed when none came, so a silent long command
    // still lets the windows repaint.
    if (!m_Process->waitForReadyRead(20))
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

bool CMatlabClient::Front(bool probe) {
  // States 0 and -1 mean there is no usable connection, so each new operation tries again after a
  // failed start.
  if ((m_State == 0 || m_State == -1) && !Connect())
    return false;
  if (!probe)
    return true;
  // The probe finds a child that died between operations before the real command is sent. "clear
  // ans" removes the ans that version sets.
  std::string output, error;
  long code = 0;
  if (Run("version; clear ans;", output, error, code))
    return true;
  // The child went away: restart it once.
  m_State = -2;
  Stop();
  return Connect() != 0;
}

void CMatlabClient::Execute(const std::string& command) {
  WaitCursor wait;
  // An empty command just makes sure of a connection: Front is called without the probe and
  // nothing is sent.
  if (!Front(!command.empty()) || command.empty())
    return;
  std::string output, error;
  long code = 0;
  if (!Run(WrapOctaveCommand(command), output, error, code)) {
    m_State = -2;
    ShowMessage("Unable to execute Matlab command\nCOM error: %s\nError code: %08lx", error.c_str(), code);
  }
}

void CMatlabClient::PutMatrix(int rows, int columns, const double* values, const std::string& name) {
  WaitCursor wait;
  // The name is checked before connecting, so a bad one starts no child.
  if (!IsValidMatlabName(name)) {
    ShowMessage("Unable to send matrix to Matlab: '%s' is not a valid variable name", name.c_str());
    return;
  }
  if (!Front(true))
    return;
  const std::string path = TempFile("qel_put");
  std::string error, output;
  long code = 0;
  if (!WriteMatMatrix(path, name, rows, columns, values, error)) {
    ShowMessage("Unable to send matrix to Matlab: %s", error.c_str());
    return;
  }
  // The path is ours (the private folder and a counter), never user text.
  if (!Run("load('" + path + "');", output, error, code)) {
    m_State = -2;
    ShowMessage("Unable to send matrix to Matlab:\nCOM error: %s\nError code: %08lx", error.c_str(), code);
  } else if (output.find("error:") != std::string::npos) {
    // Here the transport worked but Octave rejected the load; its printed text is the message,
    // with code 0.
    ShowMessage("Unable to send matrix to Matlab:\nCOM error: %s\nError code: %08lx", output.c_str(), 0L);
  }
  std::remove(path.c_str());
}

int CMatlabClient::GetMatrix(int& rows, int& columns, std::vector<double>& values, const std::string& name,
                             std::string* errorText) {
  WaitCursor wait;
  rows = columns = 0;
  values.clear();
  // Returns 0 so that callers can write "return fail(...)". The text goes to errorText when the
  // caller gave one, otherwise to a message box.
  auto fail = [&](const std::string& text) {
    if (errorText)
      *errorText = text;
    else
      ShowMessage("%s", text.c_str());
    return 0;
  };
  if (!IsValidMatlabName(name))
    return fail(FormatString("Matlab variable name '%s' is not valid.", name.c_str()));
  if (!Front(true))
    return fail("Unable to connect to Matlab");
  std::string output, error;
  long code = 0;
  auto run = [&](const std::string& command) {
    if (Run(command, output, error, code))
      return true;
    m_State = -2;
    return false;
  };
  auto comError = [&] {
    return fail(FormatString("Unable to get matrix from Matlab\nCOM error: %s\nError code: %08lx", error.c_str(), code));
  };
  if (!run("class(" + name + ")"))
    return comError();
  // An unknown name prints an error instead of a class, so one comparison rejects both missing
  // variables and other types such as char.
  if (Squeezed(output) != "ans=double")
    return fail(FormatString("Matlab variable %s does not exist or variable is not a matrix.", name.c_str()));
  int a = 0, b = 0;
  if (!run("size(size(" + name + "))"))
    return comError();
  // size() of a 3 by 4 matrix is a row of two numbers, so size(size()) gives 1 2. Three dimensions
  // give 1 3 and are refused.
  if (ReadTwo(output, a, b) != 2 || a != 1 || (b != 1 && b != 2))
    return fail("Matlab variable has too many dimensions.");
  if (!run("size(" + name + ")"))
    return comError();
  // Also refuses empty matrices, such as 0 by 0.
  if (ReadTwo(output, a, b) != 2 || a < 1 || b < 1)
    return fail("Unable to get Matlab matrix dimensions.");
  const std::string path = TempFile("qel_get");
  if (!run("save('-v6', '" + path + "', '" + name + "');"))
    return comError();
  int r = 0, c = 0;
  const bool read = ReadMatMatrix(path, name, r, c, values, error);
  std::remove(path.c_str());
  // The file must have the dimensions Octave reported. On a mismatch values is emptied again, and
  // rows and columns are still 0, so a failed call hands back no partial matrix.
  if (!read || r != a || c != b) {
    values.clear();
    if (read)
      error = "the matrix changed size";
    return comError();
  }
  rows = r;
  columns = c;
  return 1;
}
