/*
 * Sorts the program's arguments into flags and plain texts, and derives from them the named
 * options, the file to open and the start command. Parse asks IsCommandLineFlag about each
 * argument and passes it to ParseParam in order. The order counts, because m_LastFlag remembers
 * the flag whose value the next plain text becomes.
 */
#include "app/CommandLineInfoEx.h"

#include <strings.h>
#include <sys/stat.h>

namespace {
bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }
} // namespace

bool IsCommandLineFlag(const std::string& arg, std::string& flagName) {
  if (arg.size() < 2)
    return false;
  if (arg[0] == '-') {
    // A bare "--" leaves an empty name and so counts as plain text.
    flagName = arg.substr(arg[1] == '-' ? 2 : 1);
    return !flagName.empty();
  }
  if (arg[0] == '/') {
    // On this system "/name" may also be a file at the root: only a single
    // path component that names no existing file is a flag.
    std::string rest = arg.substr(1);
    if (rest.find('/') != std::string::npos)
      return false;
    struct stat st {};
    if (stat(arg.c_str(), &st) == 0)
      return false;
    flagName = rest;
    return true;
  }
  return false;
}

void CCommandLineInfoEx::Parse(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name;
    bool isFlag = IsCommandLineFlag(args[i], name);
    ParseParam(isFlag ? name : args[i], isFlag, i + 1 == args.size());
  }
}

void CCommandLineInfoEx::ParseParam(const std::string& text, bool isFlag, bool isLast) {
  if (isFlag) {
    // "TRUE" stands until a plain text follows and replaces it.
    m_Options[text] = "TRUE";
    m_LastFlag = text;
  } else if (!m_LastFlag.empty()) {
    m_Options[m_LastFlag] = text;
    m_LastFlag.clear();
  }

  // The usual meaning of each argument applies as well.
  if (isFlag) {
    if (EqualsNoCase(text, "Embedding") || EqualsNoCase(text, "Automation")) {
      m_RunEmbedded = EqualsNoCase(text, "Embedding");
      m_RunAutomated = !m_RunEmbedded;
      m_ShowSplash = false;
      m_ShellCommand = FileNothing;
    } else if (EqualsNoCase(text, "Unregserver") || EqualsNoCase(text, "Unregister")) {
      m_ShellCommand = AppUnregister;
    } else if (EqualsNoCase(text, "Regserver") || EqualsNoCase(text, "Register")) {
      m_ShellCommand = AppRegister;
    } else if (EqualsNoCase(text, "p") || EqualsNoCase(text, "print")) {
      m_ShellCommand = FilePrint;
    }
  } else if (m_FileName.empty()) {
    m_FileName = text;
    // With "-print a.dat" the text is both the value of "print" and the file name, and the command
    // stays FilePrint, since only FileNew turns into FileOpen.
    if (m_ShellCommand == FileNew)
      m_ShellCommand = FileOpen;
  }
  (void)isLast;
}

bool CCommandLineInfoEx::GetOption(const std::string& name, std::string& value) const {
  auto it = m_Options.find(name);
  if (it == m_Options.end())
    return false;
  // Written only when the option exists, so a caller can preset a default.
  value = it->second;
  return true;
}
