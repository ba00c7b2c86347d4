#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/Par.h"
#include "platform/Helpers.h"
#include "platform/ProcessSignals.h"
#include "platform/SafeFile.h"
#include "scripting/Builtins.h"
#include "scripting/NParser.h"
#include "scripting/SysErrorText.h"

using namespace builtin;

namespace {

// r, w or a, then at most one '+' and at most one of b and t, in any order.
bool IsStandardMode(const std::string& mode)
{
    if (mode.empty() || mode.size() > 3 || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        return false;
    int plus = 0;
    int kind = 0;
    for (size_t i = 1; i < mode.size(); ++i) {
        if (mode[i] == '+')
            ++plus;
        else if (mode[i] == 'b' || mode[i] == 't')
            ++kind;
        else
            return false;
    }
    return plus <= 1 && kind <= 1;
}

// The stream of a pipe or a character device, which stays open without
// waiting: a write waits for a slow reader, at most as long as a save does
// after the last byte it took, so no line is lost, and one that takes
// nothing fails the write with the reason, as does a Stop while it waits.
// After that the stream writes nothing more, so that closing it does not
// wait again.
struct DirectStream {
    int m_Fd = -1;
    int m_GaveUp = 0; // the errno that ended the writing
};

ssize_t WriteDirectStream(void* cookie, const char* data, size_t size)
{
    auto* stream = static_cast<DirectStream*>(cookie);
    const int number = stream->m_GaveUp != 0
                           ? stream->m_GaveUp
                           : WriteWaitingForReader(stream->m_Fd, data, size, CSafeFile::s_DirectWaitMs);
    if (number == 0)
        return static_cast<ssize_t>(size);
    if (number == ETIMEDOUT || number == ECANCELED)
        stream->m_GaveUp = number;
    errno = number;
    return 0; // the stream's error indicator is set
}

int CloseDirectStream(void* cookie)
{
    auto* stream = static_cast<DirectStream*>(cookie);
    const int result = ::close(stream->m_Fd);
    delete stream;
    return result;
}

std::FILE* OpenDirectStream(int fd, const char* mode)
{
    auto* stream = new DirectStream{fd};
    cookie_io_functions_t functions{};
    functions.write = WriteDirectStream;
    functions.close = CloseDirectStream;
    std::FILE* file = ::fopencookie(stream, mode, functions);
    if (!file)
        delete stream;
    return file;
}

// Whether a stream is one of a pipe or a device (it has no descriptor of
// its own).
bool IsDirectStream(std::FILE* stream) { return ::fileno(stream) < 0; }

// The reason a write to the stream failed, in words.
std::string WriteFailureText(bool direct, int number)
{
    if (direct && number == ETIMEDOUT)
        return StalledReaderText(CSafeFile::s_DirectWaitMs) + ".";
    if (direct && number == ECANCELED)
        return StoppedWriteText() + ".";
    return CSysErrorText(number).GetText();
}

// Opens path as fopen(path, mode) would, but only a regular file (or a new
// one), or a pipe or character device only written (/dev/stdout, whether a
// terminal or a pipe, /dev/null): read, a FIFO holds an open, and every read
// after it, until another process comes, and the whole program would wait in
// the kernel where Esc cannot reach it; a device read may wait for ever; a
// block device holds a disk. The type is looked at first, the open does not
// wait (a FIFO nobody reads is refused at once: noReader), and the open file
// is looked at again in case it was swapped in between. Null with errno
// otherwise; notRegular tells a refusal for the type.
std::FILE* OpenRegularStream(const std::string& path, const std::string& mode, bool& notRegular, bool& noReader)
{
    notRegular = false;
    noReader = false;
    const bool update = mode.find('+') != std::string::npos;
    const bool writeOnly = mode[0] != 'r' && !update;
    // Written only, a pipe or a character device (/dev/stdout, /dev/null)
    // takes what the script writes; the open does not wait for a reader.
    const auto allowed = [writeOnly](mode_t type) {
        return S_ISREG(type) || (writeOnly && (S_ISCHR(type) || S_ISFIFO(type)));
    };
    // O_CLOEXEC keeps the stream out of programs that the process starts.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode[0] == 'r')
        flags |= update ? O_RDWR : O_RDONLY;
    else
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !allowed(st.st_mode)) {
        notRegular = true;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        // A FIFO opened for writing without waiting, while no process has it
        // open for reading.
        noReader = errno == ENXIO && exists && S_ISFIFO(st.st_mode);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !allowed(st.st_mode)) {
        ::close(fd);
        notRegular = true;
        return nullptr;
    }
    // The C library here knows no text mode.
    std::string streamMode;
    for (char c : mode)
        if (c != 't')
            streamMode += c;
    std::FILE* stream = nullptr;
    if (S_ISREG(st.st_mode)) {
        // A regular file's reads and writes never wait anyway; the flag goes
        // so that the stream never sees EAGAIN.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        stream = ::fdopen(fd, streamMode.c_str());
    } else {
        // A pipe or a device keeps it: its writes wait for the reader only
        // so long. A reader that went fails the write (EPIPE), it does not
        // end the program.
        IgnoreWriteSignals();
        stream = OpenDirectStream(fd, streamMode.c_str());
    }
    if (!stream) {
        const int number = errno;
        ::close(fd);
        errno = number;
    }
    return stream;
}

// The handle of ReadLine, WriteLine and CloseFile: 0 and unknown handles
// are refused with the built-in's texts.
std::FILE* FindStream(CNParser* parser, double handle, const std::string& zeroText, const std::string& unknownText,
                      std::string* error)
{
    if (std::trunc(handle) == 0.0) {
        *error = zeroText;
        return nullptr;
    }
    std::FILE* stream = parser->GetOpenFile(handle);
    if (!stream)
        *error = unknownText;
    return stream;
}

// ReadLine and WriteLine: (handle, text) with their checks in order; the
// stream, or null after the error text.
std::FILE* GetHandleAndText(CNParser* parser, CPar* args, const std::string& name, CPar** text, std::string* error)
{
    if (ArgCount(args) != 2) {
        *error = name + ": incorrect number of parameters.\n" + name + " requires 2 parameters.";
        return nullptr;
    }
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_NUMBER) {
        *error = name + ": incorrect first parameter type. Number is expected.";
        return nullptr;
    }
    if (types[1] != PAR_TEXT) {
        *error = name + ": incorrect second parameter type. String is expected.";
        return nullptr;
    }
    *text = values[1];
    return FindStream(parser, values[0]->m_Value, name + ": incorrect first parameter value. Nonzero is expected.",
                      name + ": incorrect first parameter value. The file is not open.", error);
}

} // namespace

void FindFilesByMask(const std::string& mask, std::vector<std::string>& out)
{
    out.clear();
    glob_t found{};
    if (glob(mask.c_str(), 0, nullptr, &found) == 0) {
        std::string folder;
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            std::string path = found.gl_pathv[i];
            if (!path.empty() && path[0] != '/') {
                if (folder.empty()) {
                    char buffer[4096];
                    if (getcwd(buffer, sizeof buffer))
                        folder = std::string(buffer) + "/";
                }
                path = folder + path;
            }
            out.push_back(std::move(path));
        }
    }
    globfree(&found);
    if (UpperCase(mask).ends_with(".PLX"))
        out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& p) { return UpperCase(p).ends_with(".PLX0"); }),
                  out.end());
    std::sort(out.begin(), out.end());
}

int BuiltinGetFileCount(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "GetFileCount: incorrect number of parameters.\nGetFileCount requires 1 string parameter");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_TEXT)
        return Fail(error, "GetFileCount: incorrect parameter type.\nGetFileCount requires the string parameter");
    std::vector<std::string>& files = parser->GetHost().GetFoundFiles();
    FindFilesByMask(values[0]->m_Text, files);
    return Number(result, static_cast<double>(files.size()));
}

int BuiltinGetFileName(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "GetFileName: incorrect number of parameters.\nGetFileName requires 1 numeric parameter");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_NUMBER)
        return Fail(error, "GetFileName: incorrect parameter type.\nGetFileName requires the numeric parameter");
    const std::vector<std::string>& files = parser->GetHost().GetFoundFiles();
    const double i = std::trunc(values[0]->m_Value);
    if (!(i >= 1.0 && i <= static_cast<double>(files.size())))
        return Fail(error, "GetFileName: incorrect parameter value.");
    return Text(result, files[static_cast<size_t>(i) - 1]);
}

int BuiltinOpenFile(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 2)
        return Fail(error, "OpenFile: incorrect number of parameters.\nOpenFile requires 2 parameters.");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_TEXT || types[1] != PAR_TEXT)
        return Fail(error, "OpenFile: incorrect parameter type(s). Strings are expected.");
    const std::string& path = values[0]->m_Text;
    const std::string& mode = values[1]->m_Text;
    if (!IsStandardMode(mode))
        return Fail(error, "OpenFile: incorrect file mode '" + mode +
                               "'.\nThe mode should be r, w or a, optionally followed by + and b or t.");
    if (parser->GetOpenFileCount() >= CNParser::kMaxOpenFiles)
        return Fail(error, "OpenFile: Unable to open file. There are already 100 opened files.");
    bool notRegular = false;
    bool noReader = false;
    std::FILE* stream = OpenRegularStream(path, mode, notRegular, noReader);
    if (notRegular)
        return Fail(error, "OpenFile: failed to open file '" + path + "'. Error: it is not a regular file.");
    if (noReader)
        return Fail(error, "OpenFile: failed to open file '" + path + "'. Error: it is a pipe that nothing reads.");
    if (!stream) {
        const CSysErrorText text(errno);
        return Fail(error, "OpenFile: failed to open file '" + path + "'. Error: " + text.GetText());
    }
    return Number(result, parser->AddOpenFile(stream));
}

int BuiltinCloseFile(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    if (ArgCount(args) != 1)
        return Fail(error, "CloseFile: incorrect number of parameters.\nCloseFile requires 1 parameter.");
    std::vector<CPar*> values;
    std::vector<int> types;
    GetScriptArgs(args, values, types);
    if (types[0] != PAR_NUMBER)
        return Fail(error, "CloseFile: incorrect parameter type. Number is expected.");
    const double handle = values[0]->m_Value;
    if (!FindStream(parser, handle, "CloseFile: incorrect parameter value. Nonzero is expected.",
                    "CloseFile: incorrect parameter value. The file is not open.", error))
        return 0;
    // The stream is gone after fclose whatever it reports.
    std::FILE* stream = parser->RemoveOpenFile(handle);
    const bool direct = IsDirectStream(stream);
    errno = 0;
    if (std::fclose(stream) != 0)
        return Fail(error, "CloseFile: failed to close file. Error: " + WriteFailureText(direct, errno));
    return Number(result, 0.0);
}

int BuiltinReadLine(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CPar* variable = nullptr;
    std::FILE* stream = GetHandleAndText(parser, args, "ReadLine", &variable, error);
    if (!stream)
        return 0;
    if (std::feof(stream)) {
        variable->m_Text.clear();
        return Number(result, 0.0);
    }
    // One line of at most 16383 bytes; a longer one comes in pieces.
    constexpr size_t kMaxLine = 16383;
    std::string line;
    int c = 0;
    while (line.size() < kMaxLine && (c = std::getc(stream)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (line.empty()) {
        if (std::ferror(stream)) {
            const CSysErrorText text(errno);
            return Fail(error, "Error while reading file: " + text.GetText());
        }
        return Number(result, 0.0);
    }
    // Line breaks, tabs and other control characters go; bytes of UTF-8
    // sequences stay.
    while (!line.empty()) {
        const unsigned char last = static_cast<unsigned char>(line.back());
        if (last >= 32 && last != 127)
            break;
        line.pop_back();
    }
    variable->m_Text = line;
    return Number(result, 1.0);
}

int BuiltinWriteLine(CNParser* parser, CPar* args, CPar** result, std::string* error)
{
    CPar* line = nullptr;
    std::FILE* stream = GetHandleAndText(parser, args, "WriteLine", &line, error);
    if (!stream)
        return 0;
    const std::string& text = line->m_Text;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fputc('\n', stream) == EOF)
        return Fail(error, "WriteLine: failed to write file. Error: " + WriteFailureText(IsDirectStream(stream), errno));
    return Number(result, 0.0);
}
