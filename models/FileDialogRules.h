#pragma once
// What the file dialogs and the file-type dialogs decide without widgets:
// filter texts, the extension table's rules and the order of files to merge.
#include "platform/AppServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" -> the Qt form
// "Text Files (*.txt);;All Files (*)": each pair becomes "Name (*.a *.b)",
// pairs joined by ";;". A name that already lists its patterns keeps them;
// "*.*" is written "*" so files without a dot show too.
std::string ConvertFileFilter(const std::string& filter);

// The table "Restore Default Types" gives (26 entries, no STR, NTS or ABF).
std::vector<FileAssoc> RestoredFileAssociations();

// The "New" button's check of a typed extension: trimmed of blanks and
// upper-cased in place; empty when it may be added, else the message.
std::string CheckNewExtension(std::string& extension, const std::vector<FileAssoc>& table);

// OK of the extension table: each row's type text is looked up among the
// type names (exactly); a known one gives the row its code, an unknown one
// keeps the old code.
void ApplyExtensionTypeTexts(std::vector<FileAssoc>& table, const std::vector<std::string>& typeTexts,
                             const std::vector<std::string>& typeNames);

// Sorting the merge list. status(path, time) is false when the file's status
// cannot be read. By time: ascending modification time, ties and unreadable
// files keep their order. By name: byte order of the full paths, stable.
using FileTimeLookup = std::function<bool(const std::string& path, int64_t& modified)>;
void SortFilesByTime(std::vector<std::string>& files, const FileTimeLookup& status);
void SortFilesByName(std::vector<std::string>& files);
// Moves the entry one place; false (nothing moved) at the end of the list.
bool MoveListEntry(std::vector<std::string>& files, int index, bool up);

// The What's New text: the file's bytes (UTF-8, else Windows-1252), cut at
// kMaxWhatsNewBytes; ok false when the file cannot be opened.
inline constexpr size_t kMaxWhatsNewBytes = 60000;
std::string ReadWhatsNewText(const std::string& path, bool& ok);
