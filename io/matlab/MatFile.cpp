#include "io/matlab/MatFile.h"

#include <matio.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <unistd.h>

#include "io/office/ZipArchive.h"
#include "platform/Helpers.h"
#include "platform/RegularFile.h"

namespace {

// A MAT file that is not a regular file (a FIFO would hold the open) is
// never opened; libmatio opens only what passed these looks.
std::FILE* OpenRegularForReading(const std::string& path) {
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

struct MatCloser {
    void operator()(mat_t* file) const { Mat_Close(file); }
};
struct VarFreer {
    void operator()(matvar_t* var) const { Mat_VarFree(var); }
};
using MatFile = std::unique_ptr<mat_t, MatCloser>;
using MatVar = std::unique_ptr<matvar_t, VarFreer>;

// The variable's values when it is a real 2-D double matrix whose data
// holds every element; false with a detail otherwise. Nothing is read past
// what the library returned.
bool DoubleMatrix(matvar_t* var, int& rows, int& columns, const double*& data, std::string& error) {
    if (var->rank != 2 || !var->dims) {
        error = "has more than two dimensions";
        return false;
    }
    if (var->class_type != MAT_C_DOUBLE || var->isComplex) {
        error = "is not a real double matrix";
        return false;
    }
    const std::size_t m = var->dims[0], n = var->dims[1];
    if (m > std::size_t(std::numeric_limits<int>::max()) || n > std::size_t(std::numeric_limits<int>::max()) ||
        (n != 0 && m > std::numeric_limits<std::size_t>::max() / sizeof(double) / n)) {
        error = "is too large";
        return false;
    }
    if (m * n > 0 && (!var->data || var->data_size != sizeof(double) || var->nbytes < m * n * sizeof(double))) {
        error = "has damaged data";
        return false;
    }
    rows = int(m);
    columns = int(n);
    data = static_cast<const double*>(var->data);
    return true;
}

// The parts of a MAT v5 file, checked before libmatio sees them: the library
// fills what a cut file lacks without a word and sizes what it reads from
// the tags and dimensions alone, so every tag must lie inside its element
// and no matrix may claim more elements than its bytes could hold.
class CMat5Layout {
public:
    CMat5Layout(const std::string& bytes, bool swapped) : m_Bytes(bytes), m_Swapped(swapped) {}

    // The elements of [at, end): miMATRIX contents are checked in turn,
    // compressed elements after inflating them. `variables`: the elements
    // are the file's variables (at the top level or inflated from there),
    // not the cells or fields of one.
    bool ElementsFit(std::size_t at, std::size_t end, int depth, bool topLevel, bool variables) const {
        if (depth > kMaxDepth)
            return false;
        while (at < end) {
            std::uint32_t type = 0;
            std::uint64_t bytes = 0, total = 0, header = 0;
            if (!Tag(at, end, type, bytes, total, header, topLevel))
                return false;
            // An empty element at the top level holds no variable; the
            // library reads one from the bytes after it all the same.
            const bool skipped = type == kMatrix && bytes == 0 && topLevel;
            if (skipped && !EmptyVariableFits(at + header, end))
                return false;
            if (type == kMatrix && !skipped && !MatrixFits(at + header, at + header + bytes, depth + 1, variables))
                return false;
            if (type == kCompressed && !CompressedFits(at + header, bytes, depth + 1))
                return false;
            at += total;
        }
        return true;
    }

private:
    static constexpr std::uint32_t kCell = 1;
    static constexpr std::uint32_t kStruct = 2;
    static constexpr std::uint32_t kObject = 3;
    static constexpr std::uint32_t kInt32 = 5;
    static constexpr std::uint32_t kMatrix = 14;
    static constexpr std::uint32_t kCompressed = 15;
    static constexpr int kMaxDepth = 16;

    std::uint32_t Word(std::size_t at) const {
        const auto* b = reinterpret_cast<const unsigned char*>(m_Bytes.data()) + at;
        return m_Swapped ? std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]
                         : std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
    }

    // One tag at `at`: its type, data bytes, bytes up to the next element
    // and the tag's own length; false when it does not fit before `end`.
    bool Tag(std::size_t at, std::size_t end, std::uint32_t& type, std::uint64_t& bytes, std::uint64_t& total,
             std::uint64_t& header, bool topLevel) const {
        if (end - at < 8)
            return false;
        const std::uint32_t first = Word(at);
        if (first >> 16) { // a small element packed into its tag
            type = first & 0xFFFF;
            bytes = first >> 16;
            header = 4;
            total = 8;
            return bytes <= 4;
        }
        type = first;
        bytes = Word(at + 4);
        header = 8;
        if (bytes > end - at - 8)
            return false;
        // Elements are padded to 8 bytes, but for compressed ones at the top
        // level; the last element's padding may be missing.
        total = (type == kCompressed && topLevel) ? 8 + bytes : std::min<std::uint64_t>(8 + (bytes + 7) / 8 * 8, end - at);
        return true;
    }

    // The contents of a miMATRIX element: array flags, dimensions, name,
    // then its parts (data, fields or cells). libmatio takes the array
    // flags to be 8 bytes and reads the dimensions' tag 16 bytes in,
    // whatever the flags' tag says, so any other length is refused.
    bool MatrixFits(std::size_t at, std::size_t end, int depth, bool variable) const {
        // An empty element stands for an empty cell or field; a variable's
        // flags and dimensions the library reads whatever its tag says, from
        // the bytes after it.
        if (at == end)
            return !variable;
        std::uint32_t type = 0;
        std::uint64_t bytes = 0, total = 0, header = 0;
        if (!Tag(at, end, type, bytes, total, header, false) || header != 8 || bytes != 8)
            return false;
        const std::uint32_t arrayClass = Word(at + 8) & 0xFF;
        at += total;
        if (!Tag(at, end, type, bytes, total, header, false) || bytes % 4 != 0 || bytes < 8)
            return false;
        std::uint64_t elements = 1;
        const std::uint64_t limit = 8 * std::uint64_t(end - at) + 8;
        for (std::uint64_t d = 0; d < bytes; d += 4) {
            const std::uint64_t extent = Word(std::size_t(at + header + d));
            if (extent != 0 && elements > limit / extent)
                return false;
            elements *= extent;
        }
        if (elements > limit)
            return false;
        at += total;
        // The library keeps one pointer per cell, and one per field of each
        // struct element, before it reads them: each of those is an element
        // of its own, at least a tag, so they must all fit in what is left.
        std::uint64_t parts = 0;
        if (arrayClass == kCell) {
            if (!Tag(at, end, type, bytes, total, header, false)) // the name
                return false;
            at += total;
            parts = elements;
        } else if (arrayClass == kStruct || arrayClass == kObject) {
            for (int skip = arrayClass == kObject ? 2 : 1; skip > 0; --skip) { // the name, an object's class name
                if (!Tag(at, end, type, bytes, total, header, false))
                    return false;
                at += total;
            }
            if (!Tag(at, end, type, bytes, total, header, false) || bytes != 4) // the field name length
                return false;
            const std::uint64_t nameLength = Word(at + header);
            at += total;
            if (!Tag(at, end, type, bytes, total, header, false) || (bytes > 0 && nameLength == 0))
                return false;
            at += total;
            const std::uint64_t fields = nameLength == 0 ? 0 : bytes / nameLength;
            if (fields != 0 && elements > (end - at) / 8 / fields)
                return false;
            parts = elements * fields;
        }
        if (parts > (end - at) / 8)
            return false;
        return ElementsFit(at, end, depth, false, false);
    }

    // The bytes after an empty variable's element, which the library takes
    // for the variable's array flags, dimensions tag and name: the
    // dimensions and name they claim must lie inside the file. With fewer
    // bytes than the flags and tags take, the library reads no variable.
    bool EmptyVariableFits(std::size_t at, std::size_t end) const {
        if (end - at < 24)
            return true;
        std::uint64_t dims = Word(at + 16) == kInt32 ? Word(at + 20) : 0;
        at += 24;
        if (dims > end - at)
            return false;
        at += std::size_t((dims + 7) / 8 * 8);
        if (at > end || end - at < 8)
            return true;
        const std::uint32_t nameTag = Word(at);
        return (nameTag >> 16) != 0 || Word(at + 4) <= end - at - 8;
    }

    // A zlib stream holding further elements, inflated within what deflate
    // can pack into its bytes.
    bool CompressedFits(std::size_t at, std::uint64_t bytes, int depth) const {
        if (bytes < 2)
            return false;
        std::string inflated, error;
        const std::string packed = m_Bytes.substr(at + 2, std::size_t(bytes - 2));
        if (!Inflate(packed, 0, std::size_t(bytes) * 1032, inflated, error))
            return false;
        return CMat5Layout(inflated, m_Swapped).ElementsFit(0, inflated.size(), depth, false, true);
    }

    const std::string& m_Bytes;
    bool m_Swapped;
};

bool Mat5ElementsFit(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = OpenRegularForReading(path)) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    if (bytes.size() < 128)
        return false;
    const bool swapped = bytes[126] == 'M' && bytes[127] == 'I';
    if (!swapped && !(bytes[126] == 'I' && bytes[127] == 'M'))
        return false;
    return CMat5Layout(bytes, swapped).ElementsFit(128, bytes.size(), 0, true, true);
}

// A file that is not MAT v5 or v7.3 is read by libmatio as MAT v4: a run of
// variables, each a header of five 32-bit words (type, rows, columns,
// imaginary flag, name length), the name and the values. The library sizes
// what it reads from these words alone (the name is reserved at its full
// claimed length before it is read), so each variable must lie inside the
// file before the library sees it, with every word read as the library
// reads it:
// - the type word in the machine's order, or swapped when that gives a
//   value outside 0 to 4052; its decimal digits MOPT are the byte order
//   (M: 0 little-endian, 1 big-endian), O (0), the precision P (0 to 5) and
//   the matrix type T (0 full, 1 text, 2 sparse);
// - rows, columns and name length in the order that M names, whichever
//   order the type word itself was stored in;
// - the imaginary flag in the machine's order, any value but 0 meaning
//   complex.
bool Mat4VariablesFit(const std::string& path) {
    std::FILE* file = OpenRegularForReading(path);
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    long offset = 0;
    bool fits = size >= 20;
    while (fits && offset < size) {
        unsigned char header[20];
        std::fseek(file, offset, SEEK_SET);
        if (size - offset < 20 || std::fread(header, 1, sizeof header, file) != sizeof header) {
            fits = false;
            break;
        }
        auto word = [&](int at, bool big) {
            const std::uint32_t u = big ? std::uint32_t(header[at]) << 24 | std::uint32_t(header[at + 1]) << 16 |
                                              std::uint32_t(header[at + 2]) << 8 | header[at + 3]
                                        : std::uint32_t(header[at + 3]) << 24 | std::uint32_t(header[at + 2]) << 16 |
                                              std::uint32_t(header[at + 1]) << 8 | header[at];
            return static_cast<std::int32_t>(u);
        };
        const bool machineBig = std::endian::native == std::endian::big;
        std::int32_t type = word(0, machineBig);
        if (type < 0 || type > 4052)
            type = word(0, !machineBig);
        if (type < 0 || type > 4052) {
            fits = false;
            break;
        }
        const int m = type / 1000, o = type / 100 % 10, precision = type / 10 % 10, matrix = type % 10;
        if (m > 1 || o != 0 || precision > 5 || matrix > 2) {
            fits = false;
            break;
        }
        const bool big = m == 1;
        static const std::uint64_t kSizes[] = {8, 4, 4, 2, 2, 1};
        const std::int32_t rows = word(4, big), columns = word(8, big), nameLength = word(16, big);
        const bool complex = word(12, machineBig) != 0;
        const std::uint64_t remaining = std::uint64_t(size - offset - 20);
        if (rows < 0 || columns < 0 || nameLength < 1 || std::uint64_t(nameLength) > remaining ||
            (complex && matrix == 1)) {
            fits = false;
            break;
        }
        // At most 2^31 x 2^31 x 8 x 2 = 2^66: the product is checked in steps.
        const std::uint64_t available = remaining - std::uint64_t(nameLength);
        const std::uint64_t elements = std::uint64_t(rows) * std::uint64_t(columns);
        const std::uint64_t perElement = kSizes[precision] * (complex ? 2 : 1);
        if (elements > available / perElement) {
            fits = false;
            break;
        }
        offset += 20 + long(std::uint64_t(nameLength) + elements * perElement);
    }
    std::fclose(file);
    return fits;
}

// The MAT v5 or v7.3 header text and version word (0x0100, 0x0200 for
// v7.3), in either byte order.
bool HasMat5Header(const std::string& path) {
    std::FILE* file = OpenRegularForReading(path);
    if (!file)
        return false;
    unsigned char header[128];
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!read)
        return false;
    const bool little = header[126] == 'I' && header[127] == 'M';
    const bool big = header[126] == 'M' && header[127] == 'I';
    const unsigned version = little ? unsigned(header[125]) << 8 | header[124] : unsigned(header[124]) << 8 | header[125];
    return (little || big) && (version == 0x0100 || version == 0x0200);
}

long FileSize(const std::string& path) {
    std::FILE* file = OpenRegularForReading(path);
    if (!file)
        return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// The file open for reading when it is a MAT file whose parts are whole.
MatFile OpenWhole(const std::string& path) {
    if (!HasMat5Header(path) && !Mat4VariablesFit(path))
        return nullptr;
    MatFile file(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (file && Mat_GetVersion(file.get()) == MAT_FT_MAT5 && !Mat5ElementsFit(path))
        file.reset();
    return file;
}

// Deflate packs at most about 1032 bytes into one.
constexpr std::uint64_t kMaxInflation = 1032;

// The variable of the name, read only when the values its header claims
// could come from the file: libmatio sizes them from the header alone.
MatVar ReadVariable(mat_t* file, const char* name, const std::string& path) {
    MatVar info(Mat_VarReadInfo(file, name));
    if (!info)
        return nullptr;
    // A v4 sparse matrix is sized by the column number its last value
    // holds, not by its header: none of ours is sparse.
    if (Mat_GetVersion(file) == MAT_FT_MAT4 && info->class_type == MAT_C_SPARSE)
        return nullptr;
    // Only real double matrices are read; the library sizes the parts of
    // others (sparse ones above all) from counts it does not check, so their
    // header alone goes back, for the caller to say what the variable is.
    if (info->class_type != MAT_C_DOUBLE || info->isComplex)
        return info;
    const std::uint64_t size = std::uint64_t(FileSize(path));
    const std::uint64_t limit = info->compression != MAT_COMPRESSION_NONE ? size * kMaxInflation : size;
    std::uint64_t bytes = Mat_SizeOfClass(info->class_type);
    if (bytes == 0)
        bytes = 1;
    if (info->isComplex)
        bytes *= 2;
    for (int d = 0; d < info->rank && info->dims; ++d) {
        const std::uint64_t extent = info->dims[d];
        if (extent != 0 && bytes > limit / extent)
            return nullptr;
        bytes *= extent;
    }
    if (bytes > limit)
        return nullptr;
    info.reset();
    return MatVar(Mat_VarRead(file, name));
}

} // namespace

bool IsValidMatlabName(const std::string& name) {
    if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool WriteMatMatrix(const std::string& path, const std::string& name, int rows, int columns, const double* values,
                    std::string& error) {
    if (!IsValidMatlabName(name) || rows < 0 || columns < 0 || (rows * std::size_t(columns) > 0 && !values)) {
        error = "invalid matrix " + name;
        return false;
    }
    MatFile file(Mat_CreateVer(path.c_str(), nullptr, MAT_FT_MAT5));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    std::size_t dims[2] = {std::size_t(rows), std::size_t(columns)};
    // matio only reads the data it is given here.
    MatVar var(Mat_VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, const_cast<double*>(values),
                             MAT_F_DONT_COPY_DATA));
    if (!var) {
        error = "cannot make matrix " + name;
        return false;
    }
    if (Mat_VarWrite(file.get(), var.get(), MAT_COMPRESSION_NONE) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadMatMatrix(const std::string& path, const std::string& name, int& rows, int& columns,
                   std::vector<double>& values, std::string& error) {
    rows = columns = 0;
    values.clear();
    MatFile file = OpenWhole(path);
    if (!file) {
        error = "cannot open " + path + " as a whole MAT file";
        return false;
    }
    MatVar var(ReadVariable(file.get(), name.c_str(), path));
    if (!var) {
        error = "no variable " + name + " in " + path;
        return false;
    }
    const double* data = nullptr;
    if (!DoubleMatrix(var.get(), rows, columns, data, error)) {
        error = name + " " + error;
        return false;
    }
    values.assign(data, data + std::size_t(rows) * std::size_t(columns));
    return true;
}

int ReadMatFile(const std::string& path, double& timeUnits, double& absoluteTime, std::vector<double>& data,
                int& count) {
    count = 0;
    data.clear();
    MatFile file = OpenWhole(path);
    if (!file) {
        ShowMessage("Unable to load file:\n\n%s is not a MAT file that can be read.", path.c_str());
        return 0;
    }
    // A scalar: a real double 1 x 1 matrix.
    auto scalar = [&](const char* name, double& value) {
        MatVar var(ReadVariable(file.get(), name, path));
        if (!var) {
            ShowMessage("Unable to get required variable '%s'.", name);
            return false;
        }
        int rows = 0, columns = 0;
        const double* values = nullptr;
        std::string error;
        if (!DoubleMatrix(var.get(), rows, columns, values, error) || rows != 1 || columns != 1) {
            ShowMessage("'%s' is not a 1x1 matrix.", name);
            return false;
        }
        value = values[0];
        return true;
    };
    if (!scalar("TIME_UNITS", timeUnits) || !scalar("Absolute_time", absoluteTime))
        return 0;
    MatVar var(ReadVariable(file.get(), "Data", path));
    if (!var) {
        ShowMessage("Unable to get Data matrix.");
        return 0;
    }
    int rows = 0, columns = 0;
    const double* values = nullptr;
    std::string error;
    if (!DoubleMatrix(var.get(), rows, columns, values, error) || columns != 3) {
        ShowMessage("'Data' is not a Nx3 matrix.");
        return 0;
    }
    if (rows < 1) {
        ShowMessage("Invalid number of points in 'Data' matrix.");
        return 0;
    }
    data.assign(values, values + std::size_t(rows) * 3);
    count = rows;
    return 1;
}
