// Any bytes as a .xlsx workbook: read, look at its cells, write into it and
// save; a refusal with a detail, never a crash, a hang or a huge allocation.

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/office/XlsxWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CXlsxWorkbook book;
    std::string error;
    if (!book.LoadFromBytes(bytes, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const int sheets = int(book.SheetNames().size());
    for (int sheet = 0; sheet < sheets && sheet < 4; ++sheet) {
        std::string text;
        for (int row = 1; row <= 3; ++row)
            for (int column = 1; column <= 3; ++column)
                book.CellText(sheet, row, column, text, error);
        int empty = 0;
        book.FirstEmptyRowInColumnA(sheet, 100, empty, error);
    }
    if (book.FindSheet("Fuzz") < 0 && book.AddSheet("Fuzz", error) < 0)
        return 0;
    if (!book.WriteArray(book.FindSheet("Fuzz"), 2, 2, {{"1.5", "text"}, {"", "2"}}, error))
        return 0;
    std::string saved;
    if (book.SaveToBytes(saved, error)) {
        CXlsxWorkbook again;
        if (!again.LoadFromBytes(saved, error) || again.FindSheet("Fuzz") < 0)
            __builtin_trap(); // what we wrote must read back
    }
    return 0;
}
