// MAT files through libmatio: matrices written and read back, and the
// reader of the Alpha Omega files with its refusals.
#include "io/matlab/MatFile.h"
#include "tests/support/FakeAppServices.h"

#include <gtest/gtest.h>
#include <matio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class MatFileTest : public ::testing::Test {
protected:
    MatFileTest() {
        m_Dir = std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "io_matlab" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    std::string Path(const std::string& name) const { return (m_Dir / name).string(); }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& m : m_App.m_Messages)
            texts.push_back(m.text);
        return texts;
    }

    // A MAT file of the given version holding the named matrices (column by column).
    struct Var {
        const char* name;
        std::size_t rows, columns;
        std::vector<double> values;
    };
    void Write(const std::string& file, mat_ft version, const std::vector<Var>& vars,
               matio_compression compression = MAT_COMPRESSION_NONE) {
        mat_t* mat = Mat_CreateVer(Path(file).c_str(), nullptr, version);
        ASSERT_NE(mat, nullptr);
        for (const Var& v : vars) {
            std::size_t dims[2] = {v.rows, v.columns};
            std::vector<double> data = v.values;
            matvar_t* var = Mat_VarCreate(v.name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, data.data(), 0);
            ASSERT_NE(var, nullptr);
            ASSERT_EQ(Mat_VarWrite(mat, var, compression), 0);
            Mat_VarFree(var);
        }
        Mat_Close(mat);
    }

    FakeAppServices m_App;
    std::filesystem::path m_Dir;
};

TEST(MatlabNamesTest, OnlyPlainNamesMaySpliceIntoCommands) {
    for (const char* good : {"x", "a1", "Spike_01", "Z_"})
        EXPECT_TRUE(IsValidMatlabName(good)) << good;
    for (const char* bad : {"", "1a", "_a", "a b", "a;system('x')", "a'", "a.b", "a(1)", "é"})
        EXPECT_FALSE(IsValidMatlabName(bad)) << bad;
}

TEST_F(MatFileTest, MatrixRoundTripKeepsColumnOrder) {
    const std::vector<double> values = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
    std::string error;
    ASSERT_TRUE(WriteMatMatrix(Path("m.mat"), "x", 5, 2, values.data(), error)) << error;
    int rows = 0, columns = 0;
    std::vector<double> read;
    ASSERT_TRUE(ReadMatMatrix(Path("m.mat"), "x", rows, columns, read, error)) << error;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(read, values);
    EXPECT_FALSE(ReadMatMatrix(Path("m.mat"), "y", rows, columns, read, error));
    EXPECT_FALSE(WriteMatMatrix(Path("n.mat"), "bad name", 1, 1, values.data(), error));
}

TEST_F(MatFileTest, ReadsDataOfVersion5And73) {
    for (mat_ft version : {MAT_FT_MAT5, MAT_FT_MAT73}) {
        Write("ao.mat", version,
              {{"TIME_UNITS", 1, 1, {0.001}}, {"Absolute_time", 1, 1, {12.5}}, {"Data", 2, 3, {1, 4, 2, 5, 3, 6}}});
        double units = 0, start = 0;
        std::vector<double> data;
        int count = -1;
        ASSERT_EQ(ReadMatFile(Path("ao.mat"), units, start, data, count), 1) << version;
        EXPECT_EQ(count, 2);
        EXPECT_EQ(data, (std::vector<double>{1, 4, 2, 5, 3, 6}));
        EXPECT_DOUBLE_EQ(units, 0.001);
        EXPECT_DOUBLE_EQ(start, 12.5);
        std::filesystem::remove(Path("ao.mat"));
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(MatFileTest, BadFilesGiveTheirMessages) {
    const Var units{"TIME_UNITS", 1, 1, {1}};
    const Var start{"Absolute_time", 1, 1, {0}};
    struct Case {
        std::vector<Var> vars;
        const char* message;
    } cases[] = {
        {{{"TIME_UNITS", 1, 2, {1, 2}}, start, {"Data", 1, 3, {1, 2, 3}}}, "'TIME_UNITS' is not a 1x1 matrix."},
        {{units, {"Data", 1, 3, {1, 2, 3}}}, "Unable to get required variable 'Absolute_time'."},
        {{units, start, {"Data", 10, 4, std::vector<double>(40, 1.0)}}, "'Data' is not a Nx3 matrix."},
        {{units, start, {"Data", 0, 3, {}}}, "Invalid number of points in 'Data' matrix."},
        {{units, start}, "Unable to get Data matrix."},
    };
    for (const Case& c : cases) {
        m_App.m_Messages.clear();
        std::filesystem::remove(Path("bad.mat"));
        Write("bad.mat", MAT_FT_MAT5, c.vars);
        double u = 0, s = 0;
        std::vector<double> data;
        int count = -1;
        EXPECT_EQ(ReadMatFile(Path("bad.mat"), u, s, data, count), 0) << c.message;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    }
}

TEST_F(MatFileTest, TextsTruncatedAndForeignFilesAreRefused) {
    // A text where Data should be.
    {
        mat_t* mat = Mat_CreateVer(Path("text.mat").c_str(), nullptr, MAT_FT_MAT5);
        ASSERT_NE(mat, nullptr);
        double one = 1;
        std::size_t scalar[2] = {1, 1};
        for (const char* name : {"TIME_UNITS", "Absolute_time"}) {
            matvar_t* v = Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &one, 0);
            Mat_VarWrite(mat, v, MAT_COMPRESSION_NONE);
            Mat_VarFree(v);
        }
        char text[] = "abc";
        std::size_t dims[2] = {1, 3};
        matvar_t* v = Mat_VarCreate("Data", MAT_C_CHAR, MAT_T_UINT8, 2, dims, text, 0);
        Mat_VarWrite(mat, v, MAT_COMPRESSION_NONE);
        Mat_VarFree(v);
        Mat_Close(mat);
    }
    Write("good.mat", MAT_FT_MAT5,
          {{"TIME_UNITS", 1, 1, {1}}, {"Absolute_time", 1, 1, {0}}, {"Data", 100, 3, std::vector<double>(300, 2.0)}});
    std::ifstream in(Path("good.mat"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(Path("cut.mat"), std::ios::binary) << bytes.substr(0, bytes.size() - 1000);
    std::ofstream(Path("plain.mat")) << "this is not a MAT file at all, only some words of text";

    for (const char* file : {"text.mat", "cut.mat", "plain.mat", "missing.mat"}) {
        m_App.m_Messages.clear();
        double u = 0, s = 0;
        std::vector<double> data;
        int count = -1;
        EXPECT_EQ(ReadMatFile(Path(file), u, s, data, count), 0) << file;
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(m_App.m_Messages.size(), 1u) << file;
    }
    EXPECT_EQ(Messages().front(), "Unable to load file:\n\n" + Path("missing.mat") + " is not a MAT file that can be read.");
}

} // namespace

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

// Compressed and version 4 files read as the plain ones; a file whose
// dimensions or name length claim more than the file holds is refused
// before anything of that size is reserved.
TEST_F(MatFileTest, ClaimsBeyondTheFileAreRefusedBeforeReading) {
    const std::vector<double> values{1, 2, 3, 4, 5, 6};
    Write("zlib.mat", MAT_FT_MAT5, {{"m", 2, 3, values}}, MAT_COMPRESSION_ZLIB);
    Write("v4.mat", MAT_FT_MAT4, {{"other", 1, 1, {9}}, {"m", 2, 3, values}});
    Write("plain.mat", MAT_FT_MAT5, {{"m", 2, 3, values}});
    for (const char* name : {"zlib.mat", "v4.mat", "plain.mat"}) {
        int rows = 0, columns = 0;
        std::vector<double> read;
        std::string error;
        EXPECT_TRUE(ReadMatMatrix(Path(name), "m", rows, columns, read, error)) << name << ": " << error;
        EXPECT_EQ(read, values) << name;
    }

    // The dimensions of the v5 matrix: its second tag's two words after the
    // 128-byte header, the matrix tag and the array flags.
    std::string huge = ReadBytes(Path("plain.mat"));
    const std::uint32_t rows = 1u << 30;
    huge.replace(128 + 8 + 16 + 8, 4, reinterpret_cast<const char*>(&rows), 4);
    WriteBytes(Path("huge-dims.mat"), huge);
    std::string dimsTag = ReadBytes(Path("plain.mat"));
    const std::uint32_t dimsBytes = 0x6E755320;
    dimsTag.replace(128 + 8 + 16 + 4, 4, reinterpret_cast<const char*>(&dimsBytes), 4);
    WriteBytes(Path("huge-tag.mat"), dimsTag);
    // Version 4: type, rows, columns, imaginary flag, name length.
    std::string name = ReadBytes(Path("v4.mat"));
    const std::uint32_t length = 0x66000000;
    name.replace(16, 4, reinterpret_cast<const char*>(&length), 4);
    WriteBytes(Path("huge-name.mat"), name);
    // An array flags tag that claims 30 bytes: libmatio reads the
    // dimensions 16 bytes in all the same, here a count of 2^32 - 248 bytes.
    std::string flags = ReadBytes(Path("plain.mat"));
    const std::uint32_t flagsBytes = 30, dimsCount = 0xFFFFFF08;
    flags.replace(128 + 8 + 4, 4, reinterpret_cast<const char*>(&flagsBytes), 4);
    flags.replace(128 + 8 + 16 + 4, 4, reinterpret_cast<const char*>(&dimsCount), 4);
    WriteBytes(Path("flags-length.mat"), flags);
    // A variable whose matrix element is empty: libmatio reads its flags and
    // dimensions from the element after it, here a dimensions count of
    // 2^32 - 248 bytes, though an empty cell or field is read as empty.
    std::string empty = ReadBytes(Path("plain.mat")).substr(0, 128);
    for (std::uint32_t word : {14u, 0u, 0x78u, 32u, 6u, 0u, 5u, 0xFFFFFF08u, 0u, 0u, 0u, 0u})
        empty.append(reinterpret_cast<const char*>(&word), 4);
    empty += ReadBytes(Path("plain.mat")).substr(128);
    WriteBytes(Path("empty-variable.mat"), empty);
    // An empty element at the top level holds no variable: the file reads
    // as without it, the empty element before the variable or after it.
    const std::string plain = ReadBytes(Path("plain.mat"));
    const std::string emptyElement("\x0E\0\0\0\0\0\0\0", 8);
    WriteBytes(Path("empty-first.mat"), plain.substr(0, 128) + emptyElement + plain.substr(128));
    WriteBytes(Path("empty-last.mat"), plain + emptyElement);
    for (const char* name : {"empty-first.mat", "empty-last.mat"}) {
        int r = 0, c = 0;
        std::vector<double> read;
        std::string error;
        EXPECT_TRUE(ReadMatMatrix(Path(name), "m", r, c, read, error)) << name << ": " << error;
        EXPECT_EQ(read, values) << name;
    }
    for (const char* bad : {"huge-dims.mat", "huge-tag.mat", "huge-name.mat", "flags-length.mat", "empty-variable.mat"}) {
        int r = 0, c = 0;
        std::vector<double> read;
        std::string error;
        EXPECT_FALSE(ReadMatMatrix(Path(bad), "m", r, c, read, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        // Refused at the open, before the library reserves what the claims ask.
        EXPECT_EQ(error.rfind("cannot open ", 0), 0u) << bad << ": " << error;
    }
}

namespace {

// A MAT v4 variable "m" written word by word: the type word in its own byte
// order, the other four words in theirs, then the name and the values.
std::string Mat4Variable(std::uint32_t type, bool typeBig, std::uint32_t rows, std::uint32_t columns,
                         std::uint32_t imaginary, std::uint32_t nameLength, bool wordsBig,
                         const std::vector<double>& values, std::size_t nameBytes = 2) {
    auto put = [](std::string& out, std::uint32_t v, bool big) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(big ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    std::string out;
    put(out, type, typeBig);
    put(out, rows, wordsBig);
    put(out, columns, wordsBig);
    put(out, imaginary, false); // read in the machine's order, whatever the file's
    put(out, nameLength, wordsBig);
    out += 'm';
    out.append(nameBytes - 1, '\0');
    for (double v : values) {
        char b[8];
        std::memcpy(b, &v, 8);
        if (wordsBig)
            std::reverse(b, b + 8);
        out.append(b, 8);
    }
    return out;
}

} // namespace

// The v4 header is read as libmatio reads it: the type word in either byte
// order, its thousands digit naming the order of the other words. A header
// whose name or values, read so, would not fit in the file is refused before
// the library reserves anything for them.
TEST_F(MatFileTest, Version4HeadersAreReadInTheOrderTheirTypeNames) {
    const std::vector<double> values{1.5, -2, 3, 4};
    struct Case {
        const char* what;
        std::string bytes;
        bool reads;
    } cases[] = {
        {"little-endian", Mat4Variable(0, false, 2, 2, 0, 2, false, values), true},
        {"big-endian (type 1000 stored big-endian)", Mat4Variable(1000, true, 2, 2, 0, 2, true, values), true},
        // The type word says big-endian but is stored little-endian: the
        // other words are big-endian all the same.
        {"type 1000 stored little-endian", Mat4Variable(1000, false, 2, 2, 0, 2, true, values), true},
        // 84 bytes: a name of 64 bytes read big-endian, of 1 GB read as the
        // type says (little-endian).
        {"the 84-byte file", Mat4Variable(10, true, 1, 0, 0, 64, true, {}, 64), false},
        {"name length 2^31 - 1", Mat4Variable(0, false, 1, 1, 0, 0x7FFFFFFF, false, {1}), false},
        {"name length 2^31 - 1, big-endian", Mat4Variable(1000, true, 1, 1, 0, 0x7FFFFFFF, true, {1}), false},
        {"negative rows", Mat4Variable(0, false, 0xFFFFFFFF, 1, 0, 2, false, {1}), false},
        {"rows beyond the file", Mat4Variable(0, false, 0x10000000, 0x10, 0, 2, false, {1}), false},
        {"imaginary flag 1 doubles the values", Mat4Variable(0, false, 2, 2, 1, 2, false, values), false},
        {"VAX order (M = 2)", Mat4Variable(2000, false, 2, 2, 0, 2, false, values), false},
        {"O digit not 0", Mat4Variable(100, false, 2, 2, 0, 2, false, values), false},
        {"precision 6", Mat4Variable(60, false, 2, 2, 0, 2, false, values), false},
        {"sparse", Mat4Variable(2, false, 2, 2, 0, 2, false, values), false},
        {"name length 0", Mat4Variable(0, false, 2, 2, 0, 0, false, values), false},
    };
    for (const Case& c : cases) {
        WriteBytes(Path("v4.mat"), c.bytes);
        int rows = 0, columns = 0;
        std::vector<double> read;
        std::string error;
        const bool ok = ReadMatMatrix(Path("v4.mat"), "m", rows, columns, read, error);
        EXPECT_EQ(ok, c.reads) << c.what << ": " << error;
        if (ok && c.reads) {
            EXPECT_EQ(rows, 2) << c.what;
            EXPECT_EQ(columns, 2) << c.what;
            EXPECT_EQ(read, values) << c.what;
        } else if (!ok) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
    // The kept fuzz input is the 84-byte case, byte for byte.
    const std::string kept = ReadBytes(std::string(QEL_TEST_DATA_DIR) + "/../../fuzz/corpus/mat/v4-name-length-order.mat");
    EXPECT_EQ(kept, cases[3].bytes);
}

// Structs, cells and sparse matrices beside the matrix asked for do not
// stop it being read; asked for, they are named for what they are. A struct
// whose elements and fields would need more pointers than the file has
// elements is refused before the library reserves them.
TEST_F(MatFileTest, OtherVariablesAreWalkedButOnlyDoubleMatricesRead) {
    for (matio_compression compression : {MAT_COMPRESSION_NONE, MAT_COMPRESSION_ZLIB}) {
        const std::string path = Path(compression == MAT_COMPRESSION_NONE ? "mixed.mat" : "mixed-zlib.mat");
        mat_t* mat = Mat_CreateVer(path.c_str(), nullptr, MAT_FT_MAT5);
        ASSERT_NE(mat, nullptr);
        std::size_t one[2] = {1, 1}, two[2] = {2, 1};
        double x = 5, y[2] = {1, 2};
        const char* fields[] = {"a", "b"};
        matvar_t* s = Mat_VarCreateStruct("s", 2, one, fields, 2);
        Mat_VarSetStructFieldByName(s, "a", 0, Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, one, &x, 0));
        Mat_VarSetStructFieldByName(s, "b", 0, Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, two, y, 0));
        matvar_t* c = Mat_VarCreate("c", MAT_C_CELL, MAT_T_CELL, 2, two, nullptr, 0);
        Mat_VarSetCell(c, 0, Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, one, &x, 0));
        Mat_VarSetCell(c, 1, Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, two, y, 0));
        mat_uint32_t ir[1] = {1}, jc[2] = {0, 1};
        double value = 3;
        mat_sparse_t sparse{};
        sparse.nzmax = 1;
        sparse.ir = ir;
        sparse.nir = 1;
        sparse.jc = jc;
        sparse.njc = 2;
        sparse.ndata = 1;
        sparse.data = &value;
        std::size_t square[2] = {2, 1};
        matvar_t* sp = Mat_VarCreate("sp", MAT_C_SPARSE, MAT_T_DOUBLE, 2, square, &sparse, MAT_F_DONT_COPY_DATA);
        matvar_t* m = Mat_VarCreate("m", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, two, y, 0);
        for (matvar_t* var : {s, c, sp, m}) {
            ASSERT_NE(var, nullptr);
            ASSERT_EQ(Mat_VarWrite(mat, var, compression), 0);
            Mat_VarFree(var);
        }
        Mat_Close(mat);

        int rows = 0, columns = 0;
        std::vector<double> read;
        std::string error;
        EXPECT_TRUE(ReadMatMatrix(path, "m", rows, columns, read, error)) << path << ": " << error;
        EXPECT_EQ(read, (std::vector<double>{1, 2})) << path;
        for (const char* other : {"s", "c", "sp"}) {
            EXPECT_FALSE(ReadMatMatrix(path, other, rows, columns, read, error)) << other;
            EXPECT_EQ(error, std::string(other) + " is not a real double matrix") << path;
        }
    }
    // The kept fuzz input: a 16000 x 1 struct claiming 2048 fields in 2 KB.
    const std::string kept = std::string(QEL_TEST_DATA_DIR) + "/../../fuzz/corpus/mat/struct-fields.mat";
    int rows = 0, columns = 0;
    std::vector<double> read;
    std::string error;
    EXPECT_FALSE(ReadMatMatrix(kept, "m", rows, columns, read, error));
    EXPECT_FALSE(error.empty());
}
