// Any bytes as a MAT file read through libmatio: one named matrix (as the
// matrices that come back from GNU Octave), or the Alpha Omega layout. A
// refusal with a detail or values that fit their size, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "io/matlab/MatFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("fuzz.mat", data, size);
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
    std::string error;
    if (ReadMatMatrix(path, "m", rows, columns, values, error)) {
        if (rows < 0 || columns < 0 || values.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    double timeUnits = 0.0;
    double absoluteTime = 0.0;
    int count = 0;
    std::vector<double> triples;
    if (ReadMatFile(path, timeUnits, absoluteTime, triples, count) &&
        (count < 0 || triples.size() != 3 * static_cast<size_t>(count)))
        __builtin_trap();
    return 0;
}
