#include "io/matlab/MatFile.h"

#include <matio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/Helpers.h"

namespace {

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

// A MAT v5 file's top-level elements all lie inside the file. libmatio
// fills what a cut file lacks without a word, so a truncated file is caught
// here, before anything is read from it.
bool Mat5ElementsFit(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char header[128];
    bool fits = std::fread(header, 1, sizeof header, file) == sizeof header;
    const bool swapped = fits && header[126] == 'M' && header[127] == 'I';
    fits = fits && (swapped || (header[126] == 'I' && header[127] == 'M'));
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    long offset = 128;
    while (fits && offset < size) {
        unsigned char tag[8];
        std::fseek(file, offset, SEEK_SET);
        if (size - offset < 8 || std::fread(tag, 1, 8, file) != 8) {
            fits = false;
            break;
        }
        auto word = [&](int at) {
            return swapped ? std::uint32_t(tag[at]) << 24 | std::uint32_t(tag[at + 1]) << 16 |
                                 std::uint32_t(tag[at + 2]) << 8 | tag[at + 3]
                           : std::uint32_t(tag[at + 3]) << 24 | std::uint32_t(tag[at + 2]) << 16 |
                                 std::uint32_t(tag[at + 1]) << 8 | tag[at];
        };
        const std::uint32_t type = word(0);
        if (type >> 16) { // a small element packed into its tag
            offset += 8;
            continue;
        }
        std::uint64_t bytes = word(4);
        if (type != 15) // compressed elements are not padded
            bytes = (bytes + 7) / 8 * 8;
        if (bytes > std::uint64_t(size - offset - 8))
            fits = false;
        offset += 8 + long(bytes);
    }
    std::fclose(file);
    return fits;
}

// The file open for reading when it is a MAT file whose parts are whole.
MatFile OpenWhole(const std::string& path) {
    MatFile file(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (file && Mat_GetVersion(file.get()) == MAT_FT_MAT5 && !Mat5ElementsFit(path))
        file.reset();
    return file;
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
    MatVar var(Mat_VarRead(file.get(), name.c_str()));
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
        MatVar var(Mat_VarRead(file.get(), name));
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
    MatVar var(Mat_VarRead(file.get(), "Data"));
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
