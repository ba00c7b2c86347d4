#pragma once

// The texts of the file-type codes, as the "File Type Unknown" dialog lists
// them. The codes and their readers are the table FileTypes of
// document/ReaderKind.h.

#include <string>
#include <vector>

#include "document/ReaderKind.h"

constexpr int kImportFileTypeCount = kFileTypeCount;

// The dialog's texts of the codes (kFileTypeCount), in code order.
const std::vector<std::string>& ImportFileTypeNames();
