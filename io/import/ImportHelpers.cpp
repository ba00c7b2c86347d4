#include "io/import/ImportHelpers.h"

#include <cctype>
#include <new>
#include <system_error>

#include "document/DataFile.h"
#include "io/BinaryReader.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

bool IsNevFile(const std::string& path)
{
    if (!UpperCase(path).ends_with(".NEV"))
        return false;
    CQelFileSource file;
    if (!file.Open(path) || file.Size() <= 8)
        return false;
    char magic[8];
    if (file.ReadAt(0, magic, 8) != 8)
        return false;
    const std::string mark(magic, 8);
    return mark == "NEURALEV" || mark == "BREVENTS";
}

std::string LabelToVariableName(const std::string& label)
{
    std::string name;
    name.reserve(label.size());
    for (char c : label) {
        if (c == ' ' || c == ':' || c == '#')
            continue;
        // Only ASCII letters and digits: bytes of other letters are not
        // valid in a variable name.
        const unsigned char u = static_cast<unsigned char>(c);
        name += (u < 128 && std::isalnum(u)) ? c : '_';
    }
    return name;
}

void AddProblemLine(std::string& problems, const std::string& line)
{
    if (problems.size() > kImportProblemLimit)
        return;
    problems += line;
    if (problems.size() > kImportProblemLimit)
        problems += "More errors during file import...";
}

void AddTimestampOverflowError(std::string& problems, int channel, int64_t position)
{
    AddProblemLine(problems, FormatString("Timestamp for channel %d at file position %lld exceeds 2147483647 and "
                                          "cannot be imported\r\n",
                                          channel, static_cast<long long>(position)));
}

// ---------------------------------------------------------------------------

CImportProgress::CImportProgress(const std::string& text) : m_Throttle(text, 200)
{
    GetAppServices().SetCancelFlag(0);
}

CImportProgress::~CImportProgress() { End(); }

bool CImportProgress::Update(int percent)
{
    m_Throttle.Update(percent);
    return !Cancelled();
}

bool CImportProgress::Cancelled() const { return GetAppServices().GetCancelFlag() != 0; }

void CImportProgress::End() { m_Throttle.End(); }

int ReportImportException(const std::exception& e, const std::string& heading, const std::string& path)
{
    // A message already on its way to an automation caller is the reader's
    // own reason: it goes on as it is.
    if (dynamic_cast<const CCallerMessage*>(&e))
        throw;
    if (dynamic_cast<const CBinaryReadError*>(&e) || dynamic_cast<const std::bad_alloc*>(&e) ||
        dynamic_cast<const std::length_error*>(&e) || dynamic_cast<const std::system_error*>(&e) ||
        dynamic_cast<const CDataFileError*>(&e)) {
        CErrorReporting().ReportException(heading.c_str(), e);
        return 0;
    }
    GetAppServices().ShowMessage("Velmora encountered an exception while importing file %s.\n\n"
                                 "It is recommended that you save your work and restart Velmora.",
                                 path.c_str());
    return 0;
}
