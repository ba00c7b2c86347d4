#pragma once
// Reads the reference tables of tests/data/<folder> (written once by the
// python script beside them): '#' lines are comments, other lines rows of
// numbers.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

inline std::vector<std::vector<double>> ReadReferenceTable(const std::string& name, const char* folder = "numeric")
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(std::string(QEL_TEST_DATA_DIR) + "/" + folder + "/" + name);
    EXPECT_TRUE(in.good()) << "missing reference table " << name;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::vector<double> row;
        double value = 0.0;
        while (fields >> value)
            row.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

// 1-based buffer of the values: element 0 is unused.
template <typename T>
std::vector<T> OneBased(const std::vector<double>& values)
{
    std::vector<T> out(values.size() + 1, T(0));
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i + 1] = static_cast<T>(values[i]);
    return out;
}
