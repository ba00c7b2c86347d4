#pragma once
#include <map>
#include <string>
#include <vector>

// Command line of Qel: flags ("-name", "--name" or "/name") with optional values,
// the file to open and the automation switches.
class CCommandLineInfoEx {
public:
  enum Command { FileNew, FileOpen, FilePrint, AppRegister, AppUnregister, FileNothing };

  CCommandLineInfoEx() = default;
  void Parse(const std::vector<std::string>& args); // args without the program name
  void ParseParam(const std::string& text, bool isFlag, bool isLast);
  bool GetOption(const std::string& name, std::string& value) const;
  bool HasOption(const std::string& name) const { return m_Options.count(name) != 0; }

  Command m_ShellCommand = FileNew;
  std::string m_FileName;
  bool m_RunEmbedded = false;
  bool m_RunAutomated = false;
  bool m_ShowSplash = true;

private:
  std::map<std::string, std::string> m_Options;
  std::string m_LastFlag;
};

// True when the argument is a flag; its name goes to flagName.
bool IsCommandLineFlag(const std::string& arg, std::string& flagName);
