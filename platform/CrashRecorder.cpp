/*
 * Turns a fatal signal or an uncaught C++ exception into a text report, ERRORLOG.TXT, and a binary
 * dump, CRASH.DMP, then may start a bug-report program and lets the process die.
 * InstallCrashRecorder gathers in g_Prepared, ahead of time, what a signal handler cannot look up.
 * OnSignal and OnTerminate both lead to WriteReport, which g_FirstFault lets through once per
 * process; that is why the static buffers need no locks. The Emit functions fill g_Buffer, and
 * Flush sends it to g_Fd.
 */
#include "platform/CrashRecorder.h"
#include "platform/PrivateFolder.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

extern char** environ;

namespace {

// ---- What the handler needs, prepared at installation

constexpr size_t kPathMax = 520;
// Filled by InstallCrashRecorder in normal running and only read afterwards. Account lookup and
// time-zone conversion may allocate or take locks, which could hang a handler that interrupted the
// holder of such a lock.
struct Prepared {
    bool m_Installed = false;
    int m_FolderFd = -1;
    char m_Folder[kPathMax] = {};
    char m_ProgramPath[kPathMax] = {};
    char m_BaseName[kPathMax] = {};
    char m_ProgramFile[kPathMax] = {};
    char m_Version[32] = {};
    char m_User[200] = {};
    char m_SystemName[200] = {};
    char m_SystemVersion[200] = {};
    char m_BugReport[kPathMax] = {};
    long m_Processors = 0;
    int m_ProcessorType = 0;
    long m_UtcOffset = 0;
};
Prepared g_Prepared;
// 1 until the first report starts. exchange(0) hands the 1 to a single caller, even when two
// threads crash together, and it is never set back.
std::atomic<int> g_FirstFault{1};
char g_TerminateTag[400];

// kSignalNames and the tags in OnSignal are matched to this array by index, so an added signal
// needs an entry at the same place in both.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr const char* kSignalNames[] = {"SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT"};

const char* SignalName(int signal)
{
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (kSignals[i] == signal)
            return kSignalNames[i];
    return "a signal";
}

// kill, sigqueue and tgkill (raise and abort too) fill in the sender
// instead of a fault address; si_addr then overlaps the sender's id.
bool SentByProcess(const siginfo_t* info)
{
    return info && (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL);
}
// The handler's own stack, needed because a stack overflow leaves no room on the ordinary one. A
// Line takes a little over 1 KB and EmitModule alone has eight; file chunks and Mapping objects
// are static to spare this block.
alignas(16) char g_AltStack[64 * 1024];

// Cuts what does not fit and still ends the copy with a zero: size 5 turns "abcdef" into "abcd". A
// null source gives an empty text; size must be at least 1.
void CopyText(char* to, size_t size, const char* from)
{
    size_t n = 0;
    while (from && from[n] && n + 1 < size) {
        to[n] = from[n];
        ++n;
    }
    to[n] = '\0';
}

// ---- Async-signal-safe output: one static buffer, written in pieces

char g_Buffer[8192];
size_t g_Pending = 0;
int g_Fd = -1;

// write may take only part of the data or be interrupted, so the loop goes on from where it
// stopped. On any other error the rest is dropped, as there is nowhere left to report it.
void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void Flush()
{
    if (g_Pending > 0 && g_Fd >= 0)
        WriteAll(g_Fd, g_Buffer, g_Pending);
    g_Pending = 0;
}

// One report line of at most 1024 characters.
class Line {
public:
    Line& Add(const char* text)
    {
        while (text && *text && m_Size < kMax)
            m_Text[m_Size++] = *text++;
        return *this;
    }
    Line& Char(char c)
    {
        if (m_Size < kMax)
            m_Text[m_Size++] = c;
        return *this;
    }
    // Unsigned number in a base, at least width digits (zeros in front).
    Line& Number(uint64_t value, unsigned base = 10, int width = 0)
    {
        // Digits come out lowest first and are added in reverse. 24 places hold the 20 decimal
        // digits of the largest value, but base 2 would need 64.
        char digits[24];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        for (int i = n; i < width; ++i)
            Char('0');
        while (n > 0)
            Char(digits[--n]);
        return *this;
    }
    Line& Signed(int64_t value)
    {
        if (value < 0) {
            Char('-');
            // Adding 1 before negating keeps the lowest int64_t in range, whose plain negation
            // would overflow. For -5: -(-4) is 4, and 1 more gives 5.
            return Number(static_cast<uint64_t>(-(value + 1)) + 1);
        }
        return Number(static_cast<uint64_t>(value));
    }
    Line& Hex(uint64_t value, int width) { return Number(value, 16, width); }
    Line& Blanks(int count)
    {
        for (int i = 0; i < count; ++i)
            Char(' ');
        return *this;
    }
    size_t Size() const { return m_Size; }
    const char* Data() const { return m_Text; }

private:
    static constexpr size_t kMax = 1024;
    char m_Text[kMax];
    size_t m_Size = 0;
};

void Emit(const Line& line)
{
    // 7168 is 8192 less the 1024 characters of the longest Line, so after this test the copy below
    // fits.
    if (g_Pending > 7168)
        Flush();
    std::memcpy(g_Buffer + g_Pending, line.Data(), line.Size());
    g_Pending += line.Size();
}

void EmitText(const char* text)
{
    Line line;
    Emit(line.Add(text));
}

// ---- Time without the C library's locale and time-zone code

// "%d/%d/%d %02d:%02d:%02d" (month, day, year); seconds rounded down to even
// as the old report had them.
void AddTime(Line& line, int64_t seconds)
{
    seconds += g_Prepared.m_UtcOffset;
    // Rounds towards minus infinity, as plain division would give times before 1970 the wrong day:
    // -1 becomes day -1 with a rest of 86399, the last second of 1969-12-31.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Years are counted from 1 March, which puts a leap day at the end of its year, in eras of 400
    // years or 146097 days. Day 19782 after 1970-01-01 becomes 739250: era 5, dayOfEra 8765,
    // yearOfEra 23, dayOfYear 365, mp 11, hence day 29, month 2 and year 23 + 2000 + 1 = 2024.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    line.Signed(month).Char('/').Signed(day).Char('/').Signed(year).Char(' ');
    line.Number(static_cast<uint64_t>(rest / 3600), 10, 2).Char(':');
    line.Number(static_cast<uint64_t>(rest / 60 % 60), 10, 2).Char(':');
    line.Number(static_cast<uint64_t>(rest % 60 & ~int64_t{1}), 10, 2);
}

// ---- The memory map, read from /proc/self/maps a line at a time

struct Mapping {
    uintptr_t m_Start = 0;
    uintptr_t m_End = 0;
    bool m_Readable = false;
    uint64_t m_Offset = 0;
    // Empty for anonymous memory. Names such as [stack] are kept too, so a leading slash is what
    // tells a file.
    char m_Path[kPathMax] = {};
};

// Moves p past the digits and leaves it on the first other character, which the caller checks.
// Text without digits gives 0. The kernel prints lower-case digits, so no others are accepted.
uint64_t ParseHex(const char*& p)
{
    uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + static_cast<uint64_t>(c - 'a' + 10);
        else
            return value;
    }
}

bool ParseMapping(const char* line, Mapping& m)
{
    // From "7f10a000-7f10c000 r-xp 00002000 08:01 1234   /usr/lib/libm.so.6" come m_Start
    // 0x7f10a000, m_End 0x7f10c000 and m_Offset 0x2000. On false, m may already be partly
    // overwritten.
    const char* p = line;
    m.m_Start = static_cast<uintptr_t>(ParseHex(p));
    if (*p++ != '-')
        return false;
    m.m_End = static_cast<uintptr_t>(ParseHex(p));
    if (*p++ != ' ')
        return false;
    m.m_Readable = *p == 'r';
    while (*p && *p != ' ')
        ++p;
    if (*p == ' ')
        ++p;
    m.m_Offset = ParseHex(p);
    // Device and inode, then the path after blanks.
    for (int field = 0; field < 2; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    CopyText(m.m_Path, sizeof m.m_Path, p);
    return true;
}

// Calls visit(mapping) for every line; visit returns false to stop.
template <typename Visit>
void ForEachMapping(Visit visit)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Shared by all walks with the same visitor type, so visit must not start such a walk again.
    // lineSize outlives a chunk, which joins a line split between two reads.
    static char chunk[4096];
    static char line[kPathMax + 128];
    size_t lineSize = 0;
    bool going = true;
    ssize_t n;
    while (going && (n = ::read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < n && going; ++i) {
            if (chunk[i] != '\n') {
                if (lineSize + 1 < sizeof line)
                    line[lineSize++] = chunk[i];
                continue;
            }
            line[lineSize] = '\0';
            lineSize = 0;
            // Reused for the next line, so a visitor that wants to keep a mapping must copy it, as
            // FindMapping does.
            static Mapping mapping;
            if (ParseMapping(line, mapping))
                going = visit(mapping);
        }
    }
    ::close(fd);
}

bool FindMapping(uintptr_t address, Mapping& found)
{
    bool ok = false;
    ForEachMapping([&](const Mapping& m) {
        if (address >= m.m_Start && address < m.m_End) {
            found = m;
            ok = true;
            return false;
        }
        return true;
    });
    return ok;
}

// The range must lie within one mapping; one that runs on into the next counts as unreadable. Each
// call reads the maps file from its start until the address is found.
bool IsReadable(uintptr_t address, size_t size)
{
    static Mapping m;
    return FindMapping(address, m) && m.m_Readable && address + size <= m.m_End;
}

const char* BaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            base = p + 1;
    return base;
}

// ---- Registers

struct Registers {
    // While this is false the numbers are 0: WriteReport skips the code bytes, and EmitStack and
    // WriteDump take m_Sp 0 as no stack.
    bool m_Known = false;
    uint64_t m_Ip = 0, m_Sp = 0, m_Cs = 0;
    bool m_Write = false;
};

Registers ReadRegisters(const void* context)
{
    Registers r;
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        const greg_t* g = uc->uc_mcontext.gregs;
        r.m_Known = true;
        r.m_Ip = static_cast<uint64_t>(g[REG_RIP]);
        r.m_Sp = static_cast<uint64_t>(g[REG_RSP]);
        r.m_Cs = static_cast<uint64_t>(g[REG_CSGSFS]) & 0xFFFF;
        // Bit 1 of the x86 page-fault error code is set when the access was a write.
        r.m_Write = (g[REG_ERR] & 2) != 0;
    }
#elif defined(__aarch64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        r.m_Known = true;
        r.m_Ip = uc->uc_mcontext.pc;
        r.m_Sp = uc->uc_mcontext.sp;
    }
#else
    (void)context;
#endif
    return r;
}

void EmitRegisters(const void* context)
{
    EmitText("\r\n");
    EmitText("Context:\r\n");
#if defined(__x86_64__)
    if (context) {
        const greg_t* g = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
        struct Row {
            const char* n1; int r1; const char* n2; int r2; const char* n3; int r3;
        } const rows[] = {
            {"RDI:    0x", REG_RDI, "  RSI: 0x", REG_RSI, "  RAX:   0x", REG_RAX},
            {"RBX:    0x", REG_RBX, "  RCX: 0x", REG_RCX, "  RDX:   0x", REG_RDX},
            {"R8:     0x", REG_R8, "  R9:  0x", REG_R9, "  R10:   0x", REG_R10},
            {"R11:    0x", REG_R11, "  R12: 0x", REG_R12, "  R13:   0x", REG_R13},
            {"R14:    0x", REG_R14, "  R15: 0x", REG_R15, "  ERR:   0x", REG_ERR},
            {"RIP:    0x", REG_RIP, "  RBP: 0x", REG_RBP, "  SegCs: 0x", REG_CSGSFS},
            {"EFlags: 0x", REG_EFL, "  RSP: 0x", REG_RSP, "  Trap:  0x", REG_TRAPNO},
        };
        for (const Row& row : rows) {
            Line line;
            line.Add(row.n1).Hex(static_cast<uint64_t>(g[row.r1]), 16);
            line.Add(row.n2).Hex(static_cast<uint64_t>(g[row.r2]), 16);
            const uint64_t third = static_cast<uint64_t>(g[row.r3]);
            line.Add(row.n3).Hex(row.r3 == REG_CSGSFS ? third & 0xFFFF : third, 16).Add("\r\n");
            Emit(line);
        }
        return;
    }
#elif defined(__aarch64__)
    if (context) {
        const auto& mc = static_cast<const ucontext_t*>(context)->uc_mcontext;
        // X0 to X30 go three to a row, which leaves X30 alone on the last one.
        for (int i = 0; i < 31; i += 3) {
            Line line;
            for (int j = i; j < i + 3 && j < 31; ++j)
                line.Add(j == i ? "X" : "  X").Number(static_cast<uint64_t>(j), 10, 2).Add(": 0x").Hex(mc.regs[j], 16);
            Emit(line.Add("\r\n"));
        }
        Line line;
        Emit(line.Add("PC:  0x").Hex(mc.pc, 16).Add("  SP:  0x").Hex(mc.sp, 16).Add("  PSTATE: 0x")
                 .Hex(mc.pstate, 8).Add("\r\n"));
        return;
    }
#endif
    EmitText("(registers not available)\r\n");
}

// ---- Report parts

void EmitSystemInformation()
{
    Line when;
    when.Add("Error occurred at ");
    AddTime(when, static_cast<int64_t>(::time(nullptr)));
    Emit(when.Add(".\r\n"));
    Line who;
    Emit(who.Add(g_Prepared.m_ProgramPath).Add(", run by ").Add(g_Prepared.m_User).Add(".\r\n"));
    Line os;
    Emit(os.Add("Operating system:  ").Add(g_Prepared.m_SystemName).Add(" (").Add(g_Prepared.m_SystemVersion)
             .Add(").\r\n"));
    Line cpu;
    Emit(cpu.Signed(g_Prepared.m_Processors).Add(" processor(s), type ").Signed(g_Prepared.m_ProcessorType)
             .Add(".\r\n"));
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return;
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const uint64_t total = info.totalram * unit, free = info.freeram * unit;
    const uint64_t swap = info.totalswap * unit, swapFree = info.freeswap * unit;
    // Rounds up to whole megabytes: 1048576 bytes give 1, 1048577 give 2.
    auto mb = [](uint64_t bytes) { return (bytes + 0xFFFFF) >> 20; };
    uint64_t mapped = 0;
    ForEachMapping([&](const Mapping& m) {
        mapped += m.m_End - m.m_Start;
        return true;
    });
    // 2 to the power 47 bytes, shown as 134217728 MBytes, for 64-bit programs. The mapped sum is
    // taken from it below only when smaller, as the unsigned subtraction would otherwise wrap.
    const uint64_t userSpace = uint64_t{1} << (sizeof(void*) == 8 ? 47 : 31);
    Line l1;
    Emit(l1.Number(total ? (total - free) * 100 / total : 0).Add("% memory in use.\r\n"));
    struct {
        uint64_t bytes;
        const char* text;
    } const rows[] = {{total, " MBytes physical memory.\r\n"},
                      {free, " MBytes physical memory free.\r\n"},
                      {swap, " MBytes paging file.\r\n"},
                      {swapFree, " MBytes paging file free.\r\n"},
                      {userSpace, " MBytes user address space.\r\n"},
                      {mapped < userSpace ? userSpace - mapped : 0, " MBytes user address space free.\r\n"}};
    for (const auto& row : rows) {
        Line line;
        Emit(line.Number(mb(row.bytes)).Add(row.text));
    }
}

// Tests each of the 16 bytes by itself, since they may cross into another mapping or, after a jump
// through a bad pointer, lie in none. Reading such a byte unchecked would fault inside the
// handler.
void EmitCodeBytes(uint64_t ip)
{
    EmitText("\r\nBytes at CS:EIP:\r\n");
    Line line;
    for (uint64_t a = ip; a < ip + 16; ++a) {
        if (a >= ip && IsReadable(static_cast<uintptr_t>(a), 1))
            line.Hex(*reinterpret_cast<const volatile uint8_t*>(static_cast<uintptr_t>(a)), 2).Char(' ');
        else
            line.Add("?? ");
    }
    Emit(line.Add("\r\n"));
}

void EmitStack(uint64_t sp)
{
    EmitText("\r\n\r\nStack:\r\n");
    static Mapping m;
    if (sp != 0 && FindMapping(static_cast<uintptr_t>(sp), m) && m.m_Readable) {
        // Aligned down to 4, as the stack is read in 32-bit words. The limit is 3072 words, or 768
        // rows of 16 bytes, unless the mapping ends sooner.
        const uintptr_t start = static_cast<uintptr_t>(sp) & ~uintptr_t{3};
        uintptr_t end = m.m_End;
        if (end - start > 3072 * 4)
            end = start + 3072 * 4;
        for (uintptr_t a = start; a < end; a += 16) {
            Line line;
            line.Add("0x").Hex(a, 16).Add(": ");
            int words = 0;
            for (uintptr_t w = a; w < a + 16 && w < end; w += 4, ++words)
                line.Hex(*reinterpret_cast<const volatile uint32_t*>(w), 8).Char(' ');
            // A word takes 8 digits and a blank, so a last row of 2 words gets 18 blanks and its
            // text column still lines up.
            line.Blanks((4 - words) * 9);
            for (uintptr_t b = a; b < a + static_cast<uintptr_t>(words) * 4; ++b) {
                const uint8_t c = *reinterpret_cast<const volatile uint8_t*>(b);
                line.Char(c < 32 || c >= 127 ? '.' : static_cast<char>(c));
            }
            Emit(line.Add("\r\n"));
        }
    }
    EmitText("\r\n");
}

// "libQt6Core.so.6.4.2" -> 6.4.2.0; the numbers after ".so." of a file name.
void AddFileVersion(Line& line, const char* path)
{
    const char* base = BaseName(path);
    const char* so = nullptr;
    for (const char* p = base; *p; ++p)
        if (p[0] == '.' && p[1] == 's' && p[2] == 'o' && p[3] == '.')
            so = p + 4;
    uint64_t parts[4] = {0, 0, 0, 0};
    for (int i = 0; so && i < 4 && *so >= '0' && *so <= '9'; ++i) {
        while (*so >= '0' && *so <= '9')
            parts[i] = parts[i] * 10 + static_cast<uint64_t>(*so++ - '0');
        if (*so == '.')
            ++so;
    }
    line.Number(parts[0]).Char('.').Number(parts[1]).Char('.').Number(parts[2]).Char('.').Number(parts[3]);
}

void EmitModule(int number, const char* path, uintptr_t base, uintptr_t end)
{
    Line title;
    Emit(title.Add("Module ").Signed(number).Add("\r\n"));
    Line name;
    Emit(name.Add(path).Add("\r\n"));
    Line image;
    Emit(image.Add("Image Base: 0x").Hex(base, 16).Add("  Image Size: 0x").Hex(end - base, 8).Add("\r\n"));
    struct stat st {};
    // A file can be gone from its path while still mapped. Size and time stamp are then written as
    // 0 and the file time stays blank, so the module keeps its layout.
    const bool known = ::stat(path, &st) == 0;
    Line checksum;
    Emit(checksum.Add("Checksum:   0x").Hex(0, 8).Add("  Time Stamp: 0x")
             .Hex(known ? static_cast<uint64_t>(st.st_mtime) & 0xFFFFFFFF : 0, 8).Add("\r\n"));
    Line file;
    file.Add("File Size:  ");
    Line size;
    size.Number(known ? static_cast<uint64_t>(st.st_size) : 0);
    file.Add(nullptr);
    for (size_t i = 0; i < size.Size(); ++i)
        file.Char(size.Data()[i]);
    file.Blanks(size.Size() < 10 ? static_cast<int>(10 - size.Size()) : 0).Add("  File Time:  ");
    if (known)
        AddTime(file, static_cast<int64_t>(st.st_mtime));
    Emit(file.Add("\r\n"));
    EmitText("Version Information:\r\n");
    EmitText("   Company:    \r\n");
    EmitText("   Product:    \r\n");
    EmitText("   FileDesc:   \r\n");
    Line fileVersion;
    fileVersion.Add("   FileVer:    ");
    AddFileVersion(fileVersion, path);
    Emit(fileVersion.Add("\r\n"));
    Line productVersion;
    productVersion.Add("   ProdVer:    ");
    AddFileVersion(productVersion, path);
    Emit(productVersion.Add("\r\n"));
    EmitText("\r\n");
}

// A module is a file mapped from offset 0 that starts with the ELF signature;
// its image runs to the end of the last mapping of the same file.
void EmitModules()
{
    EmitText("\r\n");
    static char path[kPathMax];
    uintptr_t base = 0, end = 0;
    int number = 0;
    path[0] = '\0';
    // Path, base and end hold the module being gathered. It is written only when a mapping with
    // another path, or none, arrives, since its size is not known before; the last one is written
    // after the walk.
    ForEachMapping([&](const Mapping& m) {
        if (path[0] && std::strcmp(m.m_Path, path) == 0) {
            end = m.m_End;
            return true;
        }
        if (path[0])
            EmitModule(++number, path, base, end);
        path[0] = '\0';
        // The signature is read straight from memory, hence the tests for a readable mapping of at
        // least 4 bytes. Mappings such as [vdso] have no leading slash and are left out.
        if (m.m_Path[0] == '/' && m.m_Offset == 0 && m.m_Readable && m.m_End - m.m_Start >= 4) {
            const auto* bytes = reinterpret_cast<const volatile uint8_t*>(m.m_Start);
            if (bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
                CopyText(path, sizeof path, m.m_Path);
                base = m.m_Start;
                end = m.m_End;
            }
        }
        return true;
    });
    if (path[0])
        EmitModule(++number, path, base, end);
}

// ---- The dump: "QELDUMP1", then records of (uint32 type, uint32 length, bytes)

void DumpRecord(int fd, uint32_t type, const void* data, uint32_t size)
{
    // Both numbers go out in the machine's byte order. size must match the bytes that follow, as a
    // reader finds the next record by adding it.
    uint32_t head[2] = {type, size};
    WriteAll(fd, reinterpret_cast<const char*>(head), sizeof head);
    WriteAll(fd, static_cast<const char*>(data), size);
}

// Runs after the text report is closed, so a failure here costs only the dump. Record 1 holds the
// fault, 2 the machine registers, 3 a piece of the stack and 4 the memory map; 2 needs a context
// and 3 a readable stack.
void WriteDump(int signal, const siginfo_t* info, const void* context, const Registers& r)
{
    const int fd = ::openat(g_Prepared.m_FolderFd, "CRASH.DMP", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    if (fd < 0)
        return;
    WriteAll(fd, "QELDUMP1", 8);
    // Four 32-bit and four 64-bit members leave no padding, so the record is 48 bytes. The address
    // stays 0 for a signal sent by a process.
    struct {
        int32_t m_Signal, m_Code, m_Pid, m_Tid;
        uint64_t m_Address, m_Ip, m_Sp, m_Time;
    } fault{signal, info ? info->si_code : 0, static_cast<int32_t>(::getpid()), static_cast<int32_t>(::gettid()),
            info && !SentByProcess(info) ? reinterpret_cast<uint64_t>(info->si_addr) : 0, r.m_Ip, r.m_Sp,
            static_cast<uint64_t>(::time(nullptr))};
    DumpRecord(fd, 1, &fault, sizeof fault);
    if (context)
        DumpRecord(fd, 2, &static_cast<const ucontext_t*>(context)->uc_mcontext,
                   sizeof static_cast<const ucontext_t*>(context)->uc_mcontext);
    static Mapping m;
    if (r.m_Sp != 0 && FindMapping(static_cast<uintptr_t>(r.m_Sp), m) && m.m_Readable) {
        uintptr_t end = m.m_End;
        if (end - r.m_Sp > 64 * 1024)
            end = static_cast<uintptr_t>(r.m_Sp) + 64 * 1024;
        uint64_t start = r.m_Sp;
        // Written by hand because the body comes from two places. The length counts the 8-byte
        // start address too: a full 65536 bytes of stack give 65544.
        uint32_t head[2] = {3, static_cast<uint32_t>(sizeof start + (end - static_cast<uintptr_t>(r.m_Sp)))};
        WriteAll(fd, reinterpret_cast<const char*>(head), sizeof head);
        WriteAll(fd, reinterpret_cast<const char*>(&start), sizeof start);
        WriteAll(fd, reinterpret_cast<const char*>(static_cast<uintptr_t>(r.m_Sp)), end - static_cast<uintptr_t>(r.m_Sp));
    }
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        static char chunk[4096];
        ssize_t n;
        // Each read becomes its own record, as the length of the file is not known beforehand. The
        // bodies joined in order give the text; a line may be split between two.
        while ((n = ::read(maps, chunk, sizeof chunk)) > 0)
            DumpRecord(fd, 4, chunk, static_cast<uint32_t>(n));
        ::close(maps);
    }
    ::close(fd);
}

// Linux puts the tracer's process id after "TracerPid:" in this file, 0 when there is none; the 10
// below is the length of that key. A file that cannot be read counts as no debugger.
bool DebuggerAttached()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    static char status[4096];
    const ssize_t n = ::read(fd, status, sizeof status - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    status[n] = '\0';
    const char* key = "TracerPid:";
    for (char* p = status; *p; ++p) {
        if (std::strncmp(p, key, 10) == 0) {
            p += 10;
            while (*p == ' ' || *p == '\t')
                ++p;
            return *p != '0';
        }
    }
    return false;
}

// Passes the program its own path, the crashed program's file name and the report folder. The
// parent does not wait for it, and a failed fork is ignored.
void StartBugReport()
{
    if (!g_Prepared.m_BugReport[0] || DebuggerAttached())
        return;
    char* argv[] = {g_Prepared.m_BugReport, g_Prepared.m_ProgramFile, g_Prepared.m_Folder, nullptr};
    // Unlike fork, _Fork runs no pthread_atfork handlers, which could wait for locks the crashed
    // code still holds.
    const pid_t child = ::_Fork();
    if (child == 0) {
        ::execve(g_Prepared.m_BugReport, argv, environ);
        ::_exit(127);
    }
}

// ---- Handlers

void RestoreDefaults()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
}

// A different signal raised while the report is being written comes here again. WriteReport then
// returns 0, no second bug report starts, and the process dies of the new signal.
void OnSignal(int signal, siginfo_t* info, void* context)
{
    const char* tags[] = {"signal handler (SIGSEGV)", "signal handler (SIGBUS)", "signal handler (SIGFPE)",
                          "signal handler (SIGILL)", "signal handler (SIGABRT)"};
    const char* tag = "signal handler";
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (kSignals[i] == signal)
            tag = tags[i];
    if (WriteCrashReport(signal, info, context, tag))
        StartBugReport();
    // Die of the same signal as without us: it stays blocked until we return,
    // then the default action ends the program.
    RestoreDefaults();
    ::raise(signal);
}

// Returns 1 when this call wrote the report, and 0 when nothing is installed, a report was already
// begun or its file could not be created.
int WriteReport(uint32_t code, const char* description, int signal, const siginfo_t* info, const void* context,
                const char* tag);

// Called by the C++ runtime rather than as a signal handler, so it may allocate for demangling.
// The abort at the end raises SIGABRT into OnSignal, where WriteReport finds g_FirstFault spent
// and returns 0, so the report written here is not overwritten.
[[noreturn]] void OnTerminate()
{
    // Name what was thrown, when something was.
    CopyText(g_TerminateTag, sizeof g_TerminateTag, "std::terminate");
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        Line tag;
        tag.Add("std::terminate, uncaught ").Add(status == 0 && name ? name : type->name());
        std::free(name);
        // Throwing the current exception again is how its what() is reached. Types not derived
        // from std::exception keep the type name alone: throw 42 gives "std::terminate, uncaught
        // int".
        try {
            throw;
        } catch (const std::exception& e) {
            tag.Add(": ").Add(e.what());
        } catch (...) {
        }
        const size_t size = tag.Size() < sizeof g_TerminateTag - 1 ? tag.Size() : sizeof g_TerminateTag - 1;
        std::memcpy(g_TerminateTag, tag.Data(), size);
        g_TerminateTag[size] = '\0';
    }
    // Taken here, so the address in the report lies in this function and not at the throw.
    static ucontext_t here;
    const bool haveContext = ::getcontext(&here) == 0;
    if (WriteReport(kCrashCppException, CrashCodeText(kCrashCppException), SIGABRT, nullptr,
                    haveContext ? &here : nullptr, g_TerminateTag))
        StartBugReport();
    std::abort();
}

struct CodeText {
    uint32_t m_Code;
    const char* m_Text;
};
// Each text brings its own article, as WriteReport puts it straight after "caused ".
const CodeText kCodeTexts[] = {
    {0x40010005, "a Control-C"},
    {0x40010008, "a Control-Break"},
    {0x80000002, "a Datatype Misalignment"},
    {0x80000003, "a Breakpoint"},
    {0xC0000005, "an Access Violation"},
    {0xC0000006, "an In Page Error"},
    {0xC0000008, "an Invalid Handle"},
    {0xC0000017, "a No Memory"},
    {0xC000001D, "an Illegal Instruction"},
    {0xC0000025, "a Noncontinuable Exception"},
    {0xC0000026, "an Invalid Disposition"},
    {0xC000008C, "a Array Bounds Exceeded"},
    {0xC000008D, "a Float Denormal Operand"},
    {0xC000008E, "a Float Divide by Zero"},
    {0xC000008F, "a Float Inexact Result"},
    {0xC0000090, "a Float Invalid Operation"},
    {0xC0000091, "a Float Overflow"},
    {0xC0000092, "a Float Stack Check"},
    {0xC0000093, "a Float Underflow"},
    {0xC0000094, "an Integer Divide by Zero"},
    {0xC0000095, "an Integer Overflow"},
    {0xC0000096, "a Privileged Instruction"},
    {0xC00000FD, "a Stack Overflow"},
    {0xC0000142, "a DLL Initialization Failed"},
    {kCrashCppException, "an Uncaught C++ Exception"},
};

int WriteReport(uint32_t code, const char* description, int signal, const siginfo_t* info, const void* context,
                const char* tag)
{
    // The order matters: a call before installation returns without using up the single report. A
    // failed open below does use it up.
    if (!g_Prepared.m_Installed || g_FirstFault.exchange(0) == 0)
        return 0;
    // openat starts from the checked folder's descriptor, so no path is built here. O_TRUNC leaves
    // only the latest crash in the file, and O_SYNC makes each write wait for the disk.
    g_Fd = ::openat(g_Prepared.m_FolderFd, "ERRORLOG.TXT", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC |
                                                                O_SYNC,
                    0600);
    if (g_Fd < 0) {
        WriteAll(STDERR_FILENO, "Error creating exception report\r\n", 33);
        return 0;
    }
    g_Pending = 0;
    const Registers r = ReadRegisters(context);
    static Mapping m;
    const char* module = "Unknown";
    // Anonymous memory and mappings such as [vdso] are not files, so the module stays "Unknown"
    // for them.
    if (r.m_Known && FindMapping(static_cast<uintptr_t>(r.m_Ip), m) && m.m_Path[0] == '/')
        module = BaseName(m.m_Path);
    Line first;
    first.Add(g_Prepared.m_BaseName).Add(" version ").Add(g_Prepared.m_Version).Add(" caused ").Add(description);
    first.Add(" (0x").Hex(code, 8).Add(") \r\nin module ").Add(module).Add(" at ").Hex(r.m_Cs, 4).Char(':');
    Emit(first.Hex(r.m_Ip, 8).Add(".\r\n\r\n"));
    Line handler;
    Emit(handler.Add("Exception handler called in ").Add(tag).Add(".\r\n"));
    EmitSystemInformation();
    // A sent signal has no fault address, so the sender is named instead. Both branches need info,
    // so a report from OnTerminate has neither.
    if (SentByProcess(info)) {
        Line sent;
        sent.Add(SignalName(signal)).Add(" (signal ").Signed(signal).Add(") was sent by process ").Signed(info->si_pid);
        if (info->si_pid == ::getpid())
            sent.Add(" (this process)");
        Emit(sent.Add(", user ").Number(info->si_uid).Add(".\r\n"));
    } else if (signal == SIGSEGV && info) {
        Line access;
        access.Add(r.m_Write ? "Write to" : "Read from").Add(" location ");
        Emit(access.Hex(reinterpret_cast<uint64_t>(info->si_addr), 8).Add(" caused an access violation.\r\n"));
    }
    EmitRegisters(context);
    if (r.m_Known)
        EmitCodeBytes(r.m_Ip);
    EmitStack(r.m_Sp);
    EmitModules();
    EmitText("\r\n===== [end of ERRORLOG.TXT] =====\r\n");
    // Must come before close, or the lines still waiting in g_Buffer would be lost.
    Flush();
    ::close(g_Fd);
    g_Fd = -1;
    WriteDump(signal, info, context, r);
    return 1;
}

} // namespace

// The result points into kCodeTexts or to a literal, so it stays valid for the whole run and must
// not be freed.
const char* CrashCodeText(uint32_t code)
{
    for (const CodeText& c : kCodeTexts)
        if (c.m_Code == code)
            return c.m_Text;
    return "an Unknown exception type";
}

// Only compares numbers and allocates nothing, so a handler can call it. SIGABRT takes the
// default, whose code is not in kCodeTexts, and is described as "an Unknown exception type".
CrashDescription DescribeSignal(int signal, int signalCode)
{
    uint32_t code = 0x40000015; // a fatal exit of the program itself
    switch (signal) {
    case SIGSEGV:
        code = 0xC0000005;
        break;
    case SIGBUS:
        // Tells a misaligned access from other bus errors, such as touching a mapped page beyond
        // the end of its file.
        code = signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
        break;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: code = 0xC0000094; break;
        case FPE_INTOVF: code = 0xC0000095; break;
        case FPE_FLTDIV: code = 0xC000008E; break;
        case FPE_FLTOVF: code = 0xC0000091; break;
        case FPE_FLTUND: code = 0xC0000093; break;
        case FPE_FLTRES: code = 0xC000008F; break;
        case FPE_FLTSUB: code = 0xC000008C; break;
        default: code = 0xC0000090; break;
        }
        break;
    case SIGILL:
        code = (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
        break;
    default:
        break;
    }
    return {code, CrashCodeText(code)};
}

int WriteCrashReport(int signal, const siginfo_t* info, const void* context, const char* tag)
{
    CrashDescription d = DescribeSignal(signal, info ? info->si_code : 0);
    // A fault just beyond the stack pointer is the stack running out.
    const Registers r = ReadRegisters(context);
    if (signal == SIGSEGV && info && !SentByProcess(info) && r.m_Known) {
        const uint64_t address = reinterpret_cast<uint64_t>(info->si_addr);
        // Covers 64 KB below the stack pointer to 4 KB above it. 65536 is added on the left
        // because m_Sp - 65536 could wrap below 0. With m_Sp 0x7ffd00001000, address
        // 0x7ffd00000ff8 counts as a stack overflow, while 0x10 stays an access violation.
        if (address + 65536 >= r.m_Sp && address <= r.m_Sp + 4096)
            d = {0xC00000FD, CrashCodeText(0xC00000FD)};
    }
    return WriteReport(d.m_Code, d.m_Text, signal, info, context, tag);
}

std::string DefaultCrashFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is passed over, since it would depend on the current directory;
    // "/data/state" gives "/data/state/Qel".
    if (state && state[0] == '/')
        return std::string(state) + "/Qel";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/Qel";
    // InstallCrashRecorder refuses an empty folder with an error.
    return {};
}

// Neither g_Prepared nor a handler changes until the folder has passed its tests, so a failed call
// leaves an earlier installation working. A second successful call replaces the settings but does
// not allow a second report.
bool InstallCrashRecorder(const CrashRecorderSettings& settings, std::string& error)
{
    if (settings.m_Folder.empty() || settings.m_Folder[0] != '/') {
        error = "no folder for crash reports";
        return false;
    }
    // Make the folder and its missing parents; the folder is narrowed to
    // the user alone below, through the descriptor kept for the reports.
    if (!MakeFolderPath(settings.m_Folder, &error))
        return false;
    const int fd = ::open(settings.m_Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // The owner test and the change to mode 0700 act on the open descriptor, so they concern the
    // very folder that later receives the files, even if its path changes meanwhile.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd, 0700) != 0) {
        error = settings.m_Folder + ": not a private folder of this user";
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (g_Prepared.m_FolderFd >= 0)
        ::close(g_Prepared.m_FolderFd);
    g_Prepared.m_FolderFd = fd;
    CopyText(g_Prepared.m_Folder, kPathMax, settings.m_Folder.c_str());
    std::string program = settings.m_ProgramPath;
    if (program.empty()) {
        char path[kPathMax];
        // readlink adds no ending zero, so the text is built from the returned length.
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        program = n > 0 ? std::string(path, static_cast<size_t>(n)) : "Unknown";
    }
    CopyText(g_Prepared.m_ProgramPath, kPathMax, program.c_str());
    CopyText(g_Prepared.m_ProgramFile, kPathMax, BaseName(program.c_str()));
    std::string base = BaseName(program.c_str());
    // Cuts the last extension: "tool.v2.bin" becomes "tool.v2". The test dot > 0 keeps a name such
    // as ".tool" from becoming empty.
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    CopyText(g_Prepared.m_BaseName, kPathMax, base.c_str());
    CopyText(g_Prepared.m_Version, sizeof g_Prepared.m_Version, settings.m_Version.c_str());
    // execve does not search PATH, so only an absolute path is kept; any other becomes an empty
    // text, which StartBugReport takes as no program.
    CopyText(g_Prepared.m_BugReport, kPathMax,
             !settings.m_BugReportProgram.empty() && settings.m_BugReportProgram[0] == '/'
                 ? settings.m_BugReportProgram.c_str()
                 : "");
    const struct passwd* user = ::getpwuid(::getuid());
    CopyText(g_Prepared.m_User, sizeof g_Prepared.m_User, user && user->pw_name ? user->pw_name : "Unknown");
    struct utsname names {};
    if (::uname(&names) == 0) {
        CopyText(g_Prepared.m_SystemName, sizeof g_Prepared.m_SystemName, names.sysname);
        std::string version = std::string(names.release) + " " + names.machine;
        CopyText(g_Prepared.m_SystemVersion, sizeof g_Prepared.m_SystemVersion, version.c_str());
        const std::string machine = names.machine;
        g_Prepared.m_ProcessorType = machine == "x86_64" ? 8664 : machine == "aarch64" ? 0xAA64 : 0;
    } else {
        CopyText(g_Prepared.m_SystemName, sizeof g_Prepared.m_SystemName, "unknown system");
    }
    g_Prepared.m_Processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const time_t now = ::time(nullptr);
    struct tm local {};
    g_Prepared.m_UtcOffset = ::localtime_r(&now, &local) ? local.tm_gmtoff : 0;

    // The kernel keeps an alternate stack per thread, so this one serves the thread that makes
    // this call.
    stack_t stack {};
    stack.ss_sp = g_AltStack;
    stack.ss_size = sizeof g_AltStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    // SA_SIGINFO delivers info and context to OnSignal, and SA_ONSTACK moves it to the alternate
    // stack. Without SA_NODEFER the signal being handled is blocked meanwhile, which OnSignal
    // relies on when it raises it again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &action, nullptr);
    std::set_terminate(OnTerminate);
    // Set last: until then WriteReport returns 0, so a crash during a first installation never
    // meets half-filled settings.
    g_Prepared.m_Installed = true;
    return true;
}
