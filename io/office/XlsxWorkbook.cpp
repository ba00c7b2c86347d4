/*
 * Reads, edits and writes .xlsx workbooks as sheets of cell texts, keeping the package as raw
 * entries and parsing an entry into an XML tree only when it is needed. CreateNew or a load fills
 * the entry and sheet lists; cell access then goes through Cells, which indexes a sheet's tree by
 * row and column. WriteArray changes that tree at once, while WriteRows stores a row source that
 * is merged in at the next cell access or during the save. m_ChangedParts names the parts that a
 * save must write from their trees instead of their stored bytes.
 */
#include "io/office/XlsxWorkbook.h"

#include "io/office/OfficePackage.h"
#include "platform/Format.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = kOfficeRelNs;
const char* const kPackageRelNs = kOfficePackageRelNs;
const char* const kWorksheetRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char* const kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// LocalName drops a namespace prefix, so files that prefix their elements are read the same way.
// Prefix returns it with its colon, ready to be put in front of the name of a new element.
std::string LocalName(const std::string& name) { return OfficeLocalName(name); }
std::string Prefix(const std::string& name) { return OfficePrefix(name); }
COfficeXmlNode* FindLocal(const COfficeXmlNode& node, const std::string& local) { return FindOfficeChild(node, local); }
const std::string* RelationshipId(const COfficeXmlNode& node) { return OfficeRelationshipId(node); }
std::string ResolvePart(const std::string& ownerFolder, const std::string& target) {
    return ResolveOfficePart(ownerFolder, target);
}
std::string FolderOf(const std::string& part) { return OfficeFolderOf(part); }
std::string RelsOf(const std::string& part) { return OfficeRelsOf(part); }

// A shared or inline string: plain text or rich-text runs; phonetic hints
// are not part of the text.
std::string StringItemText(const COfficeXmlNode& item) {
    // Runs are joined in order, so "Net" and " sum" give "Net sum". Phonetic elements have another
    // local name than "r" and drop out that way.
    std::string text;
    if (COfficeXmlNode* t = FindLocal(item, "t"))
        text = t->InnerText();
    for (const auto& run : item.m_Children)
        if (LocalName(run->m_Name) == "r")
            if (COfficeXmlNode* t = FindLocal(*run, "t"))
                text += t->InnerText();
    return text;
}

} // namespace

// Columns count in base 26 with digits 1 to 26 and no zero, hence the subtraction of 1 in both
// steps. For 28 the first pass gives 27 % 26 = 1, "B", and leaves 27 / 26 = 1; the second puts "A"
// in front: "AB". Zero or less gives an empty name.
std::string XlsxColumnName(int column) {
    std::string name;
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.insert(name.begin(), char('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

// The inverse of XlsxColumnName with a row behind it: "AB12" gives column 1 * 26 + 2 = 28 and row
// 12. Small letters and "$" signs do not pass. Both outputs may already be overwritten when the
// result is false, so they must not be used then.
bool ParseXlsxCellReference(const std::string& reference, int& column, int& row) {
    std::size_t i = 0;
    column = 0;
    while (i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && i < 3)
        column = column * 26 + (reference[i++] - 'A' + 1);
    // After at most three letters a digit from 1 to 9 must follow, which turns down a fourth
    // letter, a sign and a leading zero as in "A01".
    if (i == 0 || column > kXlsxMaxColumn || i == reference.size() || reference[i] < '1' || reference[i] > '9')
        return false;
    const char* end = reference.data() + reference.size();
    const auto [stop, code] = std::from_chars(reference.data() + i, end, row);
    // The parse has to reach the end, so "A1x" fails, and a row too big for int fails through its
    // code.
    return code == std::errc() && stop == end && row >= 1 && row <= kXlsxMaxRow;
}

// Decides whether a cell is stored as a number or as a string. The whole text must parse, whatever
// the locale: "-2.5" and "1e3" are numbers, while " 5", "+5", "1,5" and "5 kg" are strings. The
// finite test keeps out "inf" and "nan", which from_chars accepts.
bool IsXlsxNumberText(const std::string& text) {
    if (text.empty())
        return false;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, code] = std::from_chars(text.data(), end, value);
    return code == std::errc() && stop == end && std::isfinite(value);
}

// The rows of a sheet by number, each with its cells by column; the nodes
// live in the sheet's XML tree.
struct CXlsxWorkbook::CSheetCells {
    // Parent of the row nodes; new rows are appended here and get their place at the next save.
    COfficeXmlNode* m_SheetData = nullptr;
    // Prefix of the sheet's elements with its colon, empty for none; added nodes take it too.
    std::string m_Prefix;
    // Nodes are held by pointer in their parent's list, so these pointers survive when siblings
    // are added or sorted.
    struct CRow {
        COfficeXmlNode* m_Node = nullptr;
        std::map<int, COfficeXmlNode*> m_Cells;
    };
    std::map<int, CRow> m_Rows;
    // Set by the write methods to have the sheet sorted at a save; a sheet that was only read
    // stays as it is.
    bool m_Changed = false;
};

CXlsxWorkbook::CXlsxWorkbook() = default;
CXlsxWorkbook::~CXlsxWorkbook() = default;

// Drops all state and builds the smallest package, with an empty sheet list. At least one AddSheet
// has to follow before a save, since WritePackage refuses a workbook without sheets.
void CXlsxWorkbook::CreateNew() {
    m_Entries.clear();
    m_Sheets.clear();
    m_Documents.clear();
    m_ChangedParts.clear();
    m_Cells.clear();
    m_Pending.clear();
    m_SharedStrings.clear();
    // A new workbook has no shared strings part, so there is nothing to load later.
    m_SharedStringsLoaded = true;
    m_WorkbookPart = "xl/workbook.xml";
    m_WorkbookRelsPart = "xl/_rels/workbook.xml.rels";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    m_Entries.push_back(
        {"[Content_Types].xml",
         declaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "</Types>"});
    m_Entries.push_back({"_rels/.rels", declaration + "<Relationships xmlns=\"" + kPackageRelNs +
                                            "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
                                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    m_Entries.push_back({m_WorkbookPart, declaration + "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                                             "\"><sheets/></workbook>"});
    m_Entries.push_back({m_WorkbookRelsPart, declaration + "<Relationships xmlns=\"" + kPackageRelNs + "\"/>"});
}

bool CXlsxWorkbook::Load(const std::string& path, std::string& error) {
    std::string bytes;
    return ReadOfficeFile(path, bytes, error) && LoadFromBytes(bytes, error);
}

// Lists the sheets by name and part but does not parse them, so damage inside a sheet shows up at
// its first cell access. After a failure the sheet list may be incomplete; another load or
// CreateNew starts over.
bool CXlsxWorkbook::LoadFromBytes(const std::string& bytes, std::string& error) {
    CreateNew();
    m_SharedStringsLoaded = false;
    if (!OpenPackage(bytes, m_WorkbookPart, error))
        return false;
    if (m_WorkbookPart.empty()) {
        error = "no workbook part";
        return false;
    }
    m_WorkbookRelsPart = RelsOf(m_WorkbookPart);
    COfficeXmlNode* workbook = Document(m_WorkbookPart, error);
    // A failed first parse skips the second, so its detail stays in error.
    COfficeXmlNode* workbookRels = workbook ? Document(m_WorkbookRelsPart, error) : nullptr;
    if (!workbookRels)
        return false;
    COfficeXmlNode* sheets = FindLocal(*workbook, "sheets");
    if (!sheets) {
        error = "workbook without sheets";
        return false;
    }
    for (const auto& sheet : sheets->m_Children) {
        if (LocalName(sheet->m_Name) != "sheet")
            continue;
        const std::string* name = sheet->Attribute("name");
        const std::string* id = RelationshipId(*sheet);
        if (!name || !id) {
            error = "sheet without name or relationship";
            return false;
        }
        std::string part;
        // A sheet element holds only a relationship id; the relationship with that id has the
        // target, relative to the workbook's folder. "worksheets/sheet1.xml" in "xl/" leads to
        // "xl/worksheets/sheet1.xml".
        for (const auto& rel : workbookRels->m_Children)
            if (rel->Attribute("Id") && *rel->Attribute("Id") == *id && rel->Attribute("Target"))
                part = ResolvePart(FolderOf(m_WorkbookPart), *rel->Attribute("Target"));
        if (part.empty() || !Entry(part)) {
            error = "missing part of sheet \"" + *name + "\"";
            return false;
        }
        m_Sheets.push_back({*name, part});
    }
    return true;
}

std::vector<std::string> CXlsxWorkbook::SheetNames() const {
    std::vector<std::string> names;
    for (const auto& sheet : m_Sheets)
        names.push_back(sheet.m_Name);
    return names;
}

// Compares exactly, so upper and lower case differ. The index is what the other methods take as
// their sheet; it stays valid when sheets are added, since they go to the end.
int CXlsxWorkbook::FindSheet(const std::string& name) const {
    for (std::size_t i = 0; i < m_Sheets.size(); ++i)
        if (m_Sheets[i].m_Name == name)
            return int(i);
    return -1;
}

// Registers the sheet in the content types, the workbook relationships and the sheet list, then
// adds its empty part. Everything that can report an error comes before the first change, so a
// refused name adds nothing. Returns the new index, or -1.
int CXlsxWorkbook::AddSheet(const std::string& name, std::string& error) {
    if (name.empty() || name.size() > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
        name.front() == '\'' || name.back() == '\'') {
        error = "a sheet cannot be named \"" + name + "\"";
        return -1;
    }
    COfficeXmlNode* types = Document("[Content_Types].xml", error);
    COfficeXmlNode* workbook = types ? Document(m_WorkbookPart, error) : nullptr;
    COfficeXmlNode* rels = workbook ? Document(m_WorkbookRelsPart, error) : nullptr;
    if (!rels)
        return -1;
    COfficeXmlNode* sheets = FindLocal(*workbook, "sheets");
    if (!sheets) {
        error = "workbook without sheets";
        return -1;
    }
    // Numbers no part, relationship or sheet uses yet.
    int number = 1;
    while (Entry("xl/worksheets/sheet" + std::to_string(number) + ".xml"))
        ++number;
    const std::string part = "xl/worksheets/sheet" + std::to_string(number) + ".xml";
    const std::string relId = FreeOfficeRelationshipId(*rels);
    long sheetId = 0;
    // One above the highest id is free even when there are gaps: ids 1 and 5 give 6.
    for (const auto& sheet : sheets->m_Children)
        if (const std::string* id = sheet->Attribute("sheetId"))
            sheetId = std::max(sheetId, std::strtol(id->c_str(), nullptr, 10));

    // Without these marks a save would write the three parts from their stored bytes and the new
    // sheet would not be listed.
    m_ChangedParts.insert({"[Content_Types].xml", m_WorkbookPart, m_WorkbookRelsPart});
    COfficeXmlNode& typeNode = types->AddChild(Prefix(types->m_Name) + "Override");
    typeNode.SetAttribute("PartName", "/" + part);
    typeNode.SetAttribute("ContentType", kWorksheetType);
    COfficeXmlNode& relNode = rels->AddChild(Prefix(rels->m_Name) + "Relationship");
    relNode.SetAttribute("Id", relId);
    relNode.SetAttribute("Type", kWorksheetRel);
    // A target is read relative to the workbook's folder: in "xl/" it becomes
    // "worksheets/sheet2.xml", elsewhere the leading "/" makes it absolute within the package.
    relNode.SetAttribute("Target", FolderOf(m_WorkbookPart) == "xl/" ? part.substr(3) : "/" + part);
    // The relationships prefix the workbook declares, "r:" in the usual case.
    const std::string relPrefix = OfficeRelPrefix(*workbook);
    COfficeXmlNode& sheetNode = sheets->AddChild(Prefix(sheets->m_Name) + "sheet");
    sheetNode.SetAttribute("name", name);
    sheetNode.SetAttribute("sheetId", std::to_string(sheetId + 1));
    sheetNode.SetAttribute(relPrefix + "id", relId);

    // There is no tree yet; ParsedCells parses this text at the first cell access, and a sheet
    // that is not touched is saved as this text.
    m_Entries.push_back({part, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") +
                                   "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                                   "\"><sheetData/></worksheet>"});
    m_Sheets.push_back({name, part});
    return int(m_Sheets.size()) - 1;
}

// For callers that need the complete tree: rows left pending by WriteRows are written into it
// first. StreamSheet calls ParsedCells instead, so that the pending rows stay out of the tree.
CXlsxWorkbook::CSheetCells* CXlsxWorkbook::Cells(int sheet, std::string& error) {
    CSheetCells* cells = ParsedCells(sheet, error);
    auto pending = m_Pending.find(sheet);
    if (!cells || pending == m_Pending.end())
        return cells;
    // The block leaves the map before it is applied, so a later save does not merge it a second
    // time.
    const CPendingRows rows = std::move(pending->second);
    m_Pending.erase(pending);
    std::vector<std::string> texts;
    for (int i = 0; i < rows.m_Rows; ++i) {
        texts.clear();
        rows.m_Source(i, texts);
        SetRowCells(*cells, rows.m_Row + i, rows.m_Column, texts);
    }
    return cells;
}

// Builds the index of a sheet at its first use and returns the stored one afterwards. References
// may be left out in the file, so missing ones are counted on from the last and written into the
// nodes: a cell without one after C4 becomes D4. Merging and sorting rely on these numbers being
// there.
CXlsxWorkbook::CSheetCells* CXlsxWorkbook::ParsedCells(int sheet, std::string& error) {
    if (sheet < 0 || std::size_t(sheet) >= m_Sheets.size()) {
        error = "no such sheet";
        return nullptr;
    }
    auto found = m_Cells.find(sheet);
    if (found != m_Cells.end())
        return found->second.get();
    COfficeXmlNode* root = Document(m_Sheets[std::size_t(sheet)].m_Part, error);
    if (!root)
        return nullptr;
    COfficeXmlNode* data = FindLocal(*root, "sheetData");
    if (!data) {
        error = "sheet \"" + m_Sheets[std::size_t(sheet)].m_Name + "\" has no cell data";
        return nullptr;
    }
    auto cells = std::make_unique<CSheetCells>();
    cells->m_SheetData = data;
    cells->m_Prefix = Prefix(data->m_Name);
    int lastRow = 0;
    for (const auto& rowNode : data->m_Children) {
        if (LocalName(rowNode->m_Name) != "row")
            continue;
        int rowNumber = lastRow + 1;
        if (const std::string* r = rowNode->Attribute("r")) {
            const auto [stop, code] = std::from_chars(r->data(), r->data() + r->size(), rowNumber);
            // A number that does not parse becomes 0, which the test below turns down.
            if (code != std::errc() || stop != r->data() + r->size())
                rowNumber = 0;
        }
        // Rows have to rise; a repeated number is an error because the map holds one node per row.
        if (rowNumber <= lastRow || rowNumber > kXlsxMaxRow) {
            error = "bad row number in sheet \"" + m_Sheets[std::size_t(sheet)].m_Name + "\"";
            return nullptr;
        }
        lastRow = rowNumber;
        rowNode->SetAttribute("r", std::to_string(rowNumber));
        CSheetCells::CRow& row = cells->m_Rows[rowNumber];
        row.m_Node = rowNode.get();
        int lastColumn = 0;
        for (const auto& cellNode : rowNode->m_Children) {
            if (LocalName(cellNode->m_Name) != "c")
                continue;
            int column = lastColumn + 1;
            int cellRow = rowNumber;
            if (const std::string* r = cellNode->Attribute("r"))
                if (!ParseXlsxCellReference(*r, column, cellRow))
                    column = 0;
            // The reference must also agree with the row around it: B7 inside row 6 is refused. A
            // reference that did not parse arrives here as column 0.
            if (column <= lastColumn || column > kXlsxMaxColumn || cellRow != rowNumber) {
                error = "bad cell reference in sheet \"" + m_Sheets[std::size_t(sheet)].m_Name + "\"";
                return nullptr;
            }
            lastColumn = column;
            cellNode->SetAttribute("r", XlsxColumnName(column) + std::to_string(rowNumber));
            row.m_Cells[column] = cellNode.get();
        }
    }
    // Stored only once the whole sheet is read, so a damaged one reports its error again at the
    // next call.
    return (m_Cells[sheet] = std::move(cells)).get();
}

// CellText calls this at a shared string cell, so a workbook without such cells does not get its
// table parsed. When no relationship matches, the table stays empty but counts as loaded, and
// CellText then refuses every index.
bool CXlsxWorkbook::LoadSharedStrings(std::string& error) {
    if (m_SharedStringsLoaded)
        return true;
    COfficeXmlNode* rels = Document(m_WorkbookRelsPart, error);
    if (!rels)
        return false;
    for (const auto& rel : rels->m_Children) {
        // Only the end of the type is compared, because the strict and transitional forms of the
        // standard begin differently.
        if (!rel->Attribute("Type") || !rel->Attribute("Type")->ends_with("/sharedStrings") || !rel->Attribute("Target"))
            continue;
        COfficeXmlNode* sst = Document(ResolvePart(FolderOf(m_WorkbookPart), *rel->Attribute("Target")), error);
        if (!sst)
            return false;
        for (const auto& item : sst->m_Children) {
            if (LocalName(item->m_Name) != "si")
                continue;
            // Cells refer to a string by its position, so empty items are added too; skipping one
            // would shift all that follow.
            m_SharedStrings.push_back(StringItemText(*item));
        }
    }
    m_SharedStringsLoaded = true;
    return true;
}

// A missing row, cell or value is a success with an empty text; false means an unknown sheet or
// damaged data. A formula cell gives its stored result, nothing is calculated, and a boolean gives
// "1" or "0".
bool CXlsxWorkbook::CellText(int sheet, int row, int column, std::string& text, std::string& error) {
    text.clear();
    CSheetCells* cells = Cells(sheet, error);
    if (!cells)
        return false;
    auto foundRow = cells->m_Rows.find(row);
    if (foundRow == cells->m_Rows.end())
        return true;
    auto foundCell = foundRow->second.m_Cells.find(column);
    if (foundCell == foundRow->second.m_Cells.end())
        return true;
    const COfficeXmlNode& cell = *foundCell->second;
    const std::string* type = cell.Attribute("t");
    if (type && *type == "inlineStr") {
        if (COfficeXmlNode* is = FindLocal(cell, "is"))
            text = StringItemText(*is);
        return true;
    }
    COfficeXmlNode* v = FindLocal(cell, "v");
    if (!v)
        return true;
    text = v->InnerText();
    if (type && *type == "s") {
        if (!LoadSharedStrings(error))
            return false;
        std::size_t index = 0;
        const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), index);
        // The value must be a whole index below the table size: with 3 strings "0" to "2" pass,
        // while "3", "-1" and "1.0" fail.
        if (code != std::errc() || stop != text.data() + text.size() || index >= m_SharedStrings.size()) {
            error = "bad shared string index";
            return false;
        }
        text = m_SharedStrings[index];
    }
    return true;
}

// Looks for the first row from 1 to lastRow whose cell in column A has no text, whatever the other
// columns hold. With A1 and A2 filled and A3 present but blank, row becomes 3. When all are
// filled, or lastRow is below 1, it succeeds with row 0.
bool CXlsxWorkbook::FirstEmptyRowInColumnA(int sheet, int lastRow, int& row, std::string& error) {
    CSheetCells* cells = Cells(sheet, error);
    if (!cells)
        return false;
    std::string text;
    for (row = 1; row <= lastRow; ++row) {
        if (!cells->m_Rows.count(row))
            return true;
        if (!CellText(sheet, row, 1, text, error))
            return false;
        if (text.empty())
            return true;
    }
    row = 0;
    return true;
}

// Writes the texts from the given column on. An empty text clears an existing cell but creates
// nothing: "5", "", "abc" from C2 make C2 a number, blank D2 if it is there and make E2 a string.
// New nodes go to the end of their parent, so the rows and cells have to be sorted before they are
// written out.
void CXlsxWorkbook::SetRowCells(CSheetCells& cells, int r, int column, const std::vector<std::string>& texts) {
    const std::string& p = cells.m_Prefix;
    for (std::size_t j = 0; j < texts.size(); ++j) {
        const int c = column + int(j);
        const std::string& text = texts[j];
        CSheetCells::CRow* target = nullptr;
        // Looked up for each text, because the first one that is not empty may create the row.
        auto foundRow = cells.m_Rows.find(r);
        if (foundRow != cells.m_Rows.end()) {
            target = &foundRow->second;
        } else {
            if (text.empty())
                continue;
            target = &cells.m_Rows[r];
            target->m_Node = &cells.m_SheetData->AddChild(p + "row");
            target->m_Node->SetAttribute("r", std::to_string(r));
        }
        COfficeXmlNode* cell = nullptr;
        auto foundCell = target->m_Cells.find(c);
        if (foundCell != target->m_Cells.end()) {
            cell = foundCell->second;
        } else {
            if (text.empty())
                continue;
            cell = &target->m_Node->AddChild(p + "c");
            cell->SetAttribute("r", XlsxColumnName(c) + std::to_string(r));
            target->m_Cells[c] = cell;
        }
        // The style stays; value, type and formula are replaced.
        std::erase_if(cell->m_Attributes, [](const auto& a) { return a.first != "r" && a.first != "s"; });
        // A formula goes with the old value. The type had to go as well: a leftover "s" would make
        // a new number read as a shared string index.
        cell->m_Children.clear();
        if (IsXlsxNumberText(text)) {
            cell->AddChild(p + "v").AddText(text);
        } else if (!text.empty()) {
            // The string is kept in the cell itself, so the shared string table needs no change.
            cell->SetAttribute("t", "inlineStr");
            COfficeXmlNode& t = cell->AddChild(p + "is").AddChild(p + "t");
            // Without this a reader may drop blanks at the start or end of the text.
            t.SetAttribute("xml:space", "preserve");
            t.AddText(text);
        }
        // A row's column span is only a hint; a stale one is worse than none.
        std::erase_if(target->m_Node->m_Attributes, [](const auto& a) { return a.first == "spans"; });
    }
}

// Changes the tree at once. Lines may differ in length; the longest one counts for the range test,
// which comes before the first write, so a block that does not fit changes no cell.
bool CXlsxWorkbook::WriteArray(int sheet, int row, int column, const std::vector<std::vector<std::string>>& array,
                               std::string& error) {
    CSheetCells* cells = Cells(sheet, error);
    if (!cells)
        return false;
    std::size_t width = 0;
    for (const auto& line : array)
        width = std::max(width, line.size());
    // row and column are tested first because the sums are unsigned: row 0 with one line would
    // give 0 and pass.
    if (row < 1 || column < 1 || row - 1 + array.size() > std::size_t(kXlsxMaxRow) ||
        column - 1 + width > std::size_t(kXlsxMaxColumn)) {
        error = "cells outside the sheet";
        return false;
    }
    for (std::size_t i = 0; i < array.size(); ++i)
        SetRowCells(*cells, row + int(i), column, array[i]);
    // Both marks are needed: this one gets the sheet sorted, the next one gets its part written
    // from the tree.
    cells->m_Changed = true;
    m_ChangedParts.insert(m_Sheets[std::size_t(sheet)].m_Part);
    return true;
}

// Keeps the block without asking the source for a row. The source runs later, in Cells or in
// StreamSheet, so whatever it refers to must live until then.
bool CXlsxWorkbook::WriteRows(int sheet, int row, int column, int rows, int columns, XlsxRowSource source,
                              std::string& error) {
    // An earlier block of the sheet goes into its tree first: this one is
    // written over it.
    CSheetCells* cells = Cells(sheet, error);
    if (!cells)
        return false;
    // The 64-bit sums cannot overflow where int would. columns is tested here but not stored;
    // StreamSheet tests the real width of each row.
    if (row < 1 || column < 1 || rows < 0 || columns < 0 || row - 1 + std::int64_t(rows) > kXlsxMaxRow ||
        column - 1 + std::int64_t(columns) > kXlsxMaxColumn || (rows > 0 && !source)) {
        error = "cells outside the sheet";
        return false;
    }
    if (rows > 0)
        m_Pending[sheet] = {row, column, rows, std::move(source)};
    cells->m_Changed = true;
    m_ChangedParts.insert(m_Sheets[std::size_t(sheet)].m_Part);
    return true;
}

namespace {

// The sheet's text goes to the archive in pieces of about this size.
constexpr std::size_t kSheetPieceBytes = std::size_t(1) << 20;

int RowNumberOf(const COfficeXmlNode& row) {
    const std::string* r = row.Attribute("r");
    return r ? std::atoi(r->c_str()) : 0;
}

int CellColumnOf(const COfficeXmlNode& cell) {
    int column = 0, row = 0;
    const std::string* r = cell.Attribute("r");
    return r && ParseXlsxCellReference(*r, column, row) ? column : 0;
}

// SetRowCells appends, so B3 added to a row with A3 and C3 stands last until this sort. Nodes
// without a name are the text between cells and are dropped.
void SortCells(COfficeXmlNode& row) {
    std::erase_if(row.m_Children, [](const auto& node) { return node->m_Name.empty(); });
    std::stable_sort(row.m_Children.begin(), row.m_Children.end(),
                     [](const auto& a, const auto& b) { return CellColumnOf(*a) < CellColumnOf(*b); });
}

// The text of a new row of cells as the sheet's tree would write it; no
// text when all its cells are empty.
class CRowText {
public:
    // These pieces are the same for each cell of a block, so they are joined once. m_CellOpen ends
    // inside the reference attribute; the number and text pieces begin by closing it.
    CRowText(const std::string& prefix, int column)
        : m_Column(column), m_RowOpen("<" + prefix + "row r=\""), m_RowClose("</" + prefix + "row>"),
          m_CellOpen("<" + prefix + "c r=\""), m_NumberOpen("\"><" + prefix + "v>"),
          m_NumberClose("</" + prefix + "v></" + prefix + "c>"),
          m_TextOpen("\" t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">"),
          m_TextClose("</" + prefix + "t></" + prefix + "is></" + prefix + "c>") {}

    // Has to make the same cells as SetRowCells, because a row takes one way or the other
    // depending on whether the tree has it. Row 7 from column 2 with "5", "", "abc" gives B7 as a
    // number and D7 as a string.
    void Append(int row, const std::vector<std::string>& texts, std::string& out) {
        const std::size_t start = out.size();
        const std::string number = std::to_string(row);
        bool any = false;
        out += m_RowOpen;
        out += number;
        out += "\">";
        for (std::size_t j = 0; j < texts.size(); ++j) {
            const std::string& text = texts[j];
            if (text.empty())
                continue;
            any = true;
            // The list also grows over skipped empty texts, so entry j stays the name of column
            // m_Column + j.
            while (m_Names.size() <= j)
                m_Names.push_back(XlsxColumnName(m_Column + int(m_Names.size())));
            out += m_CellOpen;
            out += m_Names[j];
            out += number;
            if (IsXlsxNumberText(text)) {
                out += m_NumberOpen;
                // Only digits, a sign, a point and an exponent pass as a number, so nothing needs
                // escaping.
                out += text;
                out += m_NumberClose;
            } else {
                out += m_TextOpen;
                out += EscapeOfficeXml(text);
                out += m_TextClose;
            }
        }
        out += m_RowClose;
        // Cuts off the row tags already written when no cell came between them.
        if (!any)
            out.resize(start);
    }

private:
    int m_Column;
    std::string m_RowOpen, m_RowClose, m_CellOpen, m_NumberOpen, m_NumberClose, m_TextOpen, m_TextClose;
    std::vector<std::string> m_Names;
};

} // namespace

// Writes a sheet straight into the archive without making nodes for pending rows that the tree
// lacks. WritePackage must have sorted the tree before and found a pending block, since at()
// throws without one. The block stays pending, so a second save asks the source again and needs
// the same rows from it.
bool CXlsxWorkbook::StreamSheet(int sheet, CZipWriter& zip, std::string& error) {
    const CSheet& info = m_Sheets[std::size_t(sheet)];
    CSheetCells* cells = ParsedCells(sheet, error);
    COfficeXmlNode* root = cells ? Document(info.m_Part, error) : nullptr;
    if (!root)
        return false;
    const CPendingRows& pending = m_Pending.at(sheet);
    std::string out = kOfficeXmlDeclaration;
    // The text made so far goes out once it passes a piece (all of it at
    // the end).
    auto flush = [&](bool all) {
        // Below 1048576 bytes the text is kept, which counts as success.
        if (!all && out.size() < kSheetPieceBytes)
            return true;
        if (!zip.Write(out.data(), out.size(), error))
            return false;
        out.clear();
        return true;
    };
    if (!zip.BeginEntry(info.m_Part, error))
        return false;
    AppendOfficeXmlStartTag(*root, out);
    for (const auto& child : root->m_Children) {
        if (child.get() != cells->m_SheetData) {
            AppendOfficeXml(*child, out);
            continue;
        }
        // The rows of the tree and the new ones, merged by number: a row
        // in both takes the new texts into its cells, keeping their styles.
        AppendOfficeXmlStartTag(*child, out);
        const auto& rows = child->m_Children;
        std::size_t next = 0;
        CRowText rowText(cells->m_Prefix, pending.m_Column);
        std::vector<std::string> texts;
        for (int i = 0; i < pending.m_Rows; ++i) {
            const int r = pending.m_Row + i;
            texts.clear();
            pending.m_Source(i, texts);
            // The width is known only when the source delivers the row. The archive is unfinished
            // at this point, and neither way of saving hands it on.
            if (pending.m_Column - 1 + std::int64_t(texts.size()) > kXlsxMaxColumn) {
                error = "cells outside the sheet";
                return false;
            }
            // With rows 2, 5 and 9 in the tree and 5 and 6 pending, the order is 2, the merged 5,
            // the new 6, and then 9 from the loop at the end.
            for (; next < rows.size() && RowNumberOf(*rows[next]) < r; ++next) {
                AppendOfficeXml(*rows[next], out);
                if (!flush(false))
                    return false;
            }
            if (next < rows.size() && RowNumberOf(*rows[next]) == r) {
                // The index already has this row, so no row node is added and the list being
                // walked does not change under the loop. New cells land at the end of the row,
                // hence the sort.
                SetRowCells(*cells, r, pending.m_Column, texts);
                SortCells(*rows[next]);
                AppendOfficeXml(*rows[next++], out);
            } else {
                rowText.Append(r, texts, out);
            }
            if (!flush(false))
                return false;
        }
        for (; next < rows.size(); ++next) {
            AppendOfficeXml(*rows[next], out);
            if (!flush(false))
                return false;
        }
        out += "</";
        out += child->m_Name;
        out += '>';
    }
    out += "</";
    out += root->m_Name;
    out += '>';
    return flush(true) && zip.EndEntry(error);
}

// Shared by both ways of saving. It first puts the changed trees in order, which the merge in
// StreamSheet depends on, and then writes the entries in their stored order: streamed, from a tree
// or as stored.
bool CXlsxWorkbook::WritePackage(CZipWriter& zip, std::string& error) {
    if (m_Sheets.empty()) {
        error = "a workbook needs a sheet";
        return false;
    }
    // Rows and cells in order, as readers expect; the old extent is dropped
    // rather than kept wrong.
    for (auto& [sheet, cells] : m_Cells) {
        if (!cells->m_Changed)
            continue;
        auto& rows = cells->m_SheetData->m_Children;
        std::erase_if(rows, [](const auto& node) { return node->m_Name.empty(); });
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return RowNumberOf(*a) < RowNumberOf(*b); });
        for (auto& rowNode : rows)
            SortCells(*rowNode);
        COfficeXmlNode* root = Document(m_Sheets[std::size_t(sheet)].m_Part, error);
        if (!root)
            return false;
        std::erase_if(root->m_Children,
                      [](const auto& node) { return !node->m_Name.empty() && LocalName(node->m_Name) == "dimension"; });
    }
    for (const ZipEntry& entry : m_Entries) {
        int pendingSheet = -1;
        // Pending blocks are kept by sheet index but entries by part name, so the name of the
        // sheet's part links the two.
        for (const auto& [sheet, rows] : m_Pending)
            if (m_Sheets[std::size_t(sheet)].m_Part == entry.m_Name)
                pendingSheet = sheet;
        if (pendingSheet >= 0) {
            if (!StreamSheet(pendingSheet, zip, error))
                return false;
            continue;
        }
        auto parsed = m_Documents.find(entry.m_Name);
        // Being parsed is not enough: a part that was only read goes out with its stored content.
        if (parsed != m_Documents.end() && m_ChangedParts.count(entry.m_Name)) {
            if (!zip.AddEntry({entry.m_Name, WriteOfficeXml(*parsed->second)}, error))
                return false;
        } else if (!zip.AddEntry(entry, error)) {
            return false;
        }
    }
    return zip.Finish(error);
}

// bytes is assigned only after success, so a failure leaves the caller's old content in place.
bool CXlsxWorkbook::SaveToBytes(std::string& bytes, std::string& error) {
    std::string out;
    CZipWriter zip = CZipWriter::IntoString(out);
    if (!WritePackage(zip, error))
        return false;
    bytes = std::move(out);
    return true;
}

bool CXlsxWorkbook::Save(const std::string& path, std::string& error) {
    // WritePackage tests this too; testing here avoids opening a file for a workbook that cannot
    // be saved.
    if (m_Sheets.empty()) {
        error = "a workbook needs a sheet";
        return false;
    }
    CSafeFile file(path);
    if (!file.Open()) {
        error = file.Error();
        return false;
    }
    // A new file beside the old one takes the archive as it is made, its
    // headers completed in place; what cannot be written at an offset (a
    // pipe, a device, a folder that takes no new file) gets the whole
    // archive at once.
    const int fd = file.Descriptor();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string bytes;
        if (!SaveToBytes(bytes, error))
            return false;
        if (!file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
            error = file.Error();
            return false;
        }
        return true;
    }
    // Tells a file error from an error in the workbook, since WritePackage returns false for both.
    bool fileFailed = false;
    CZipWriter zip(
        [&](const char* data, std::size_t size) {
            fileFailed = !file.Write(data, size);
            return !fileFailed;
        },
        [&](std::uint64_t offset, const char* data, std::size_t size) {
            while (size > 0) {
                // pwrite leaves the file position alone, so appending goes on at the end. It may
                // write less than asked: after 10 of 16 bytes the loop continues with 6 at offset
                // + 10.
                const ssize_t done = ::pwrite(fd, data, size, off_t(offset));
                if (done < 0 && errno == EINTR)
                    continue;
                // A result of 0 sets no errno, so the message then uses EIO.
                if (done <= 0) {
                    error = FormatString("Unable to write file %s: %s. The file was not changed.", path.c_str(),
                                         std::strerror(done < 0 ? errno : EIO));
                    fileFailed = true;
                    return false;
                }
                data += done;
                size -= std::size_t(done);
                offset += std::uint64_t(done);
            }
            return true;
        });
    // WritePackage gets a string of its own, because the second callback may already have put its
    // message with the path into error.
    std::string detail;
    if (!WritePackage(zip, detail)) {
        // A workbook error comes from detail and a failed append from the file. After a failed
        // pwrite the file may have no message, and the one set by the callback stays.
        if (!fileFailed)
            error = detail;
        else if (!file.Error().empty())
            error = file.Error();
        return false;
    }
    // Reached only with a finished archive; this step can still fail, so its result decides the
    // save.
    if (!file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}
