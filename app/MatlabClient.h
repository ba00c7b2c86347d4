#pragma once
// The Matlab link, with GNU Octave in Matlab's place: one persistent
// octave-cli child started without a shell and without the user's start-up
// files. Each command goes to its stdin followed by a sentinel line; what
// the child prints up to the sentinel is the command's output. Matrices
// travel as MAT files in the program's private temporary folder.
#include "io/matlab/MatlabEngine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QProcess;

class CMatlabClient : public IMatlabEngine {
public:
  CMatlabClient();
  ~CMatlabClient() override;
  CMatlabClient(const CMatlabClient&) = delete;
  CMatlabClient& operator=(const CMatlabClient&) = delete;

  // 1 when the child runs and the start-up commands ran; 0 after a message.
  int Connect();
  int GetState() const override { return m_State; }
  void Execute(const std::string& command) override;
  void PutMatrix(int rows, int columns, const double* values, const std::string& name) override;
  int GetMatrix(int& rows, int& columns, std::vector<double>& values, const std::string& name,
                std::string* error) override;
  // Ends the child (at exit, and in tests to stand for a crash).
  void Stop();
  // The child's process id, 0 when none runs.
  long long ProcessId() const;

  // The program looked up on PATH; tests may point elsewhere.
  std::string m_Program = "octave-cli";
  // Where the MAT files go (a private folder); the system's when empty.
  std::string m_TempFolder;
  // The option "ML_StartupCommands", read at each start.
  std::function<std::string()> m_StartupCommands;
  // Starts that succeeded, for tests.
  int m_Starts = 0;

private:
  // Transport: false when the child is gone or the pipe broke, with the
  // system's text and code.
  bool Run(const std::string& command, std::string& output, std::string& error, long& code);
  // The front of every operation: connects, and when the child is found gone
  // restarts it once. False when the operation must stop.
  bool Front(bool probe);
  std::string TempFile(const char* stem);

  std::unique_ptr<QProcess> m_Process;
  std::string m_Pending; // output read past the last sentinel
  int m_State = 0;
  int m_Sequence = 0;
};

// The Octave text of a command that runs it through eval, so that an error
// or an unfinished statement comes back as text and the child goes on.
std::string WrapOctaveCommand(const std::string& command);
