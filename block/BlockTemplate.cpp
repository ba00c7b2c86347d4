// The block's stream: template files (.qtp), the extra parameters kept in the
// information string, and the undo and redo snapshots, which are the same
// stream with the full state behind it.
#include "block/Block.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/BlockView.h"
#include "block/PageBefore.h"
#include "block/PageFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "graphics/Text.h"
#include "platform/AppServices.h"
#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/ObjectIds.h"
#include "platform/PrivateFolder.h"
#include "platform/Reporting.h"
#include "platform/SafeFile.h"

namespace {

const char kExtraMarker[] = "<BeginExtraParameters>";

int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return std::min(std::max(v, low), high);
}

// Sets the flag for one stream and puts it back however the stream ends.
class CFullStateScope {
public:
    CFullStateScope() { g_bSerializeFullState = 1; }
    ~CFullStateScope() { g_bSerializeFullState = 0; }
    CFullStateScope(const CFullStateScope&) = delete;
    CFullStateScope& operator=(const CFullStateScope&) = delete;
};

void ExchangeLabel(CArchive& ar, CText* label)
{
    std::string text = label ? label->m_Text : std::string();
    double size = label ? label->m_FontSpec.size : 0.0;
    ExchangeField(ar, text);
    ExchangeField(ar, size);
    if (ar.IsLoading() && label) {
        label->SetText(text);
        if (size >= 1.0 && size < 1000.0)
            label->m_FontSpec.size = size;
        label->UpdateFont(0);
    }
}

// Placed geometry beyond this many inches, or not a number, marks a corrupt
// stream: nothing drawn is that large, and pixel arithmetic on it overflows.
constexpr double kMaxInches = 1.0e5;

bool IsFiniteRect(const DRect& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

bool IsRectWithin(const DRect& r, double limit)
{
    return IsFiniteRect(r) && std::fabs(r.left) <= limit && std::fabs(r.top) <= limit &&
           std::fabs(r.right) <= limit && std::fabs(r.bottom) <= limit;
}

void CheckGeometry(const CElement* element)
{
    if (!element)
        return;
    const auto* parent = dynamic_cast<const CParent*>(element);
    if (!IsRectWithin(element->m_Rect, kMaxInches) || !IsFiniteRect(element->m_Anchor) ||
        (parent && !IsFiniteRect(parent->m_DataRect)))
        throw CArchiveException(CArchiveException::generic,
                                "The element \"" + element->m_Name + "\" has no valid position");
    if (parent)
        for (const CElement* child : parent->m_Children)
            CheckGeometry(child);
}

std::string g_SnapshotFolder;
std::uint32_t g_SnapshotStartTick = 0;

} // namespace

void CBlock::SetSnapshotFolder(const std::string& folder, std::uint32_t startTick)
{
    g_SnapshotFolder = folder;
    if (!g_SnapshotFolder.empty() && g_SnapshotFolder.back() != '/')
        g_SnapshotFolder += '/';
    g_SnapshotStartTick = startTick;
}

const std::string& CBlock::GetSnapshotFolder()
{
    if (g_SnapshotFolder.empty()) {
        // Without the application's folders: folders of this run's own,
        // chosen as the application chooses them, and removed at its exit.
        std::error_code ec;
        const std::string temp = std::filesystem::temp_directory_path(ec).string();
        static const CRunFolders s_Folders(temp.empty() ? std::string("/tmp") : temp, UserCacheFolder(), "qel-");
        if (!s_Folders.Pages().empty())
            SetSnapshotFolder(s_Folders.Pages(), GetAppServices().TickCount());
    }
    return g_SnapshotFolder;
}

std::uint32_t CBlock::GetSnapshotStartTick()
{
    return g_SnapshotStartTick;
}

int FindStringInArray(const std::vector<std::string>& array, const std::string& name)
{
    for (size_t i = 0; i < array.size(); ++i)
        if (array[i] == name)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// The stream

void CBlock::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Texts measure their expanded tokens: measured now, with the
        // parameters they name, a stored block reads back to the same rects.
        RefreshTextChildren();
        CParent::Serialize(ar);
        m_CellMargins.Serialize(ar);
        m_pModelGraph->Serialize(ar);
        m_StoredLayout[0] = m_MultiPage;
        m_StoredLayout[1] = m_ColumnsPerPage;
        m_StoredLayout[2] = m_RowsPerPage;
        ar << static_cast<uint16_t>(m_Type) << static_cast<int32_t>(m_DrawGrid)
           << static_cast<uint16_t>(m_MarginUnits) << static_cast<int32_t>(m_NumColumns) << m_WHRatio
           << static_cast<int32_t>(m_DrawMode) << static_cast<int32_t>(0) << static_cast<int32_t>(m_StoredLayout[0])
           << static_cast<int32_t>(m_StoredLayout[1]) << static_cast<int32_t>(m_StoredLayout[2]);
        m_LabelFontSize = m_pColLabel ? m_pColLabel->m_FontSpec.size : 0.0;
        ar << m_LabelFontSize << m_Reserved[0] << m_Reserved[1] << m_Reserved[2];
        m_TitleTemplate = m_TitleText;
        ar << m_TitleTemplate;
        WriteExtraParameters();
        ar << m_TemplateInfo;
        ar.WriteObjectArray(m_Params);
        if (!g_bSerializeFullState)
            return;
        ar << m_TemplateDataFile << m_TemplatePath << static_cast<int32_t>(m_ShowInNewWindow)
           << static_cast<int32_t>(m_SaveDefaultTemplate) << static_cast<int32_t>(m_PageCount)
           << static_cast<int32_t>(m_NeedsRecalc) << static_cast<int32_t>(m_DrawMode)
           << static_cast<int32_t>(m_MaxResultRows) << static_cast<int32_t>(m_LayoutMode)
           << static_cast<int32_t>(m_GraphCount) << static_cast<int32_t>(m_Columns) << static_cast<int32_t>(m_Rows)
           << m_CommonYMin << m_CommonYMax << m_GlobalZMin << m_GlobalZMax << m_ColorScaleFixedMin
           << m_ColorScaleFixedMax << static_cast<int32_t>(m_ColorScaleMinType)
           << static_cast<int32_t>(m_ColorScaleMaxType) << static_cast<int32_t>(m_JustRecalculated)
           << static_cast<int32_t>(m_FirstGraph);
        ExchangeLabel(ar, m_pColLabel);
        ExchangeLabel(ar, m_pRowLabel);
        if (!m_KeepStoredVariables) {
            m_SelectedVariables.clear();
            if (IBlockView* view = GetValidView())
                for (int i = 0; i < view->GetVarCount(); ++i)
                    m_SelectedVariables.push_back(
                        static_cast<uint32_t>(CObjectIds::Register(static_cast<const CObject*>(view->GetVarAt(i)))));
        }
        ar.WriteCount(m_SelectedVariables.size());
        for (uint32_t id : m_SelectedVariables)
            ar << id;
        ar.WriteObjectArray(m_Results);
        return;
    }

    DeleteResults();
    DeleteParameters(m_Params);
    // Read results come with their own parameters (below).
    DeleteParameters(m_ComputedParams);
    m_ComputedType = -1;
    CParent::Serialize(ar);
    m_CellMargins.Serialize(ar);
    m_pModelGraph->Serialize(ar);
    m_pModelGraph->m_pBlock = this;
    m_pModelGraph->SetParent(this);
    // Children placed in graph units follow the graph just read.
    for (CElement* child : m_Children)
        child->UpdatePosition(0);
    uint16_t type = 0, marginUnits = 0;
    int32_t drawGrid = 0, numColumns = 0, drawMode = 0, reserved = 0, multiPage = 0, perPage = 0, rowsPerPage = 0;
    ar >> type >> drawGrid >> marginUnits >> numColumns >> m_WHRatio >> drawMode >> reserved >> multiPage >>
        perPage >> rowsPerPage;
    m_Type = type;
    m_DrawGrid = drawGrid;
    m_MarginUnits = marginUnits;
    m_NumColumns = numColumns;
    m_DrawMode = drawMode;
    m_MultiPage = (multiPage == 0 || multiPage == 1) ? multiPage : 0;
    m_ColumnsPerPage = ClampInt(perPage, 1, 1000);
    m_RowsPerPage = ClampInt(rowsPerPage, 1, 1000);
    m_StoredLayout[0] = m_MultiPage;
    m_StoredLayout[1] = m_ColumnsPerPage;
    m_StoredLayout[2] = m_RowsPerPage;
    ar >> m_LabelFontSize;
    if (m_LabelFontSize >= 1.0 && m_LabelFontSize < 1000.0) {
        for (CText* label : {m_pColLabel, m_pRowLabel}) {
            label->m_FontSpec.size = m_LabelFontSize;
            label->UpdateFont(0);
        }
    }
    ar >> m_Reserved[0] >> m_Reserved[1] >> m_Reserved[2] >> m_TitleTemplate >> m_TemplateInfo;
    m_TitleText = m_TitleTemplate;
    SetTitleText(m_TitleText);
    ReadExtraParameters();
    // The labels follow the block just read whether or not the stream names
    // their orientation, so the geometry checked below is the same for a
    // stream and for the stream written from it.
    for (CText* label : {m_pColLabel, m_pRowLabel}) {
        label->UpdateFont(0);
        label->UpdatePosition(0);
    }
    ar.ReadObjectArray(m_Params);
    std::erase(m_Params, nullptr);

    if (g_bSerializeFullState) {
        int32_t f[10] = {};
        ar >> m_TemplateDataFile >> m_TemplatePath;
        for (int32_t& v : f)
            ar >> v;
        m_ShowInNewWindow = f[0];
        m_SaveDefaultTemplate = f[1];
        m_PageCount = f[2];
        m_NeedsRecalc = f[3];
        m_DrawMode = f[4];
        m_MaxResultRows = f[5];
        m_LayoutMode = f[6];
        m_GraphCount = f[7];
        m_Columns = f[8];
        m_Rows = f[9];
        ar >> m_CommonYMin >> m_CommonYMax >> m_GlobalZMin >> m_GlobalZMax >> m_ColorScaleFixedMin >>
            m_ColorScaleFixedMax;
        int32_t types[4] = {};
        for (int32_t& v : types)
            ar >> v;
        m_ColorScaleMinType = types[0];
        m_ColorScaleMaxType = types[1];
        m_JustRecalculated = types[2];
        m_FirstGraph = types[3];
        ExchangeLabel(ar, m_pColLabel);
        ExchangeLabel(ar, m_pRowLabel);
        const uint32_t n = ar.ReadCount(4);
        m_SelectedVariables.assign(n, 0);
        for (uint32_t& id : m_SelectedVariables)
            ar >> id;
        if (IBlockView* view = GetValidView()) {
            std::vector<CPar*> vars;
            for (uint32_t id : m_SelectedVariables) {
                auto* var = dynamic_cast<CPar*>(CObjectIds::LookupAs<CObject>(static_cast<int32_t>(id)));
                if (var && m_pDoc && m_pDoc->HasVariable(var))
                    vars.push_back(var);
            }
            view->SetVariables(vars);
        }
        ar.ReadObjectArray(m_Results);
        std::erase(m_Results, nullptr);
        SetLayoutMode(m_LayoutMode);
        // The results read (a snapshot's, undo's) were made with the
        // parameters read with them: a later stopped or refused
        // computation gives those back with them.
        if (!m_Results.empty())
            KeepComputedParameters();
    }

    RefreshTextChildren();
    CheckGeometry(this);
    CheckGeometry(m_pModelGraph);
    CheckGeometry(m_pColLabel);
    CheckGeometry(m_pRowLabel);
    if (!IsRectWithin(m_CellMargins, kMaxInches) || !std::isfinite(m_WHRatio))
        throw CArchiveException(CArchiveException::generic, "The block's layout is not valid");
    if (m_Params.size() >= 4 && m_pDoc)
        TakeAutoXRange(*m_pDoc, m_Type, m_Params);
}

void CBlock::RefreshTextChildren()
{
    for (CElement* child : m_Children)
        if (child && child->GetKind() == KIND_TEXT) {
            auto* text = static_cast<CText*>(child);
            // Measured from the origin, so the rect does not depend on where
            // the text was before (centring would round its ends each time).
            text->m_Rect.left = 0.0;
            text->m_Rect.top = 0.0;
            text->UpdateFont(0);
            text->UpdatePosition(0);
        }
}

// ---------------------------------------------------------------------------
// Reading into a fresh block first: a bad stream leaves this block as it was.

int CBlock::ReadStreamSafely(CArchive& ar, std::uint64_t pageBytes)
{
    // A page read beside the one the block holds (a snapshot's, a
    // template's) grows in pieces that no single allocation asks for: its
    // room is asked for first, so where it is short the read is refused
    // (std::bad_alloc) before the kernel ends the program. A small stream
    // (a block without its results, as the page before keeps it) grows
    // within the margin every ask leaves, and asks nothing: giving a page
    // back must not be refused where the computation over it just was.
    // The stream holds the results' arrays and little of their objects: a
    // page of many small results takes about twice its bytes once read.
    // The room asked for is what the page took when it was written, where
    // that is known, and what the read takes beyond it asks as a
    // computation's pieces do, so a read that would pass the margin is
    // refused in time.
    std::optional<CRoomWatch> watch;
    if (ar.BytesLeft() > kResultsKeptAside) {
        const auto bytes = static_cast<int64_t>(std::max<std::uint64_t>(ar.BytesLeft(), pageBytes));
        AskForRoom(bytes);
        watch.emplace(bytes);
    }
    auto fresh = std::make_unique<CBlock>(m_Rect, m_Type, m_PixelsPerInch);
    fresh->m_pDoc = m_pDoc;
    fresh->Serialize(ar); // throws on a bad stream
    // The rest is small, and this block's own read below must not fail
    // half-way.
    watch.reset();
    // Read whole, the block takes it: the results as they were read, the
    // rest through a stream of its own, so the page is never held twice.
    CParList results;
    results.swap(fresh->m_Results);
    struct Owned {
        CParList& list;
        ~Owned() { DeleteParameters(list); }
    } owned{results};
    std::vector<unsigned char> bytes;
    {
        CArchive out(CArchive::store, bytes);
        fresh->m_KeepStoredVariables = true;
        fresh->Serialize(out);
        out.Close();
    }
    fresh.reset();
    CArchive in(bytes.data(), bytes.size());
    Serialize(in);
    if (!results.empty()) {
        m_Results.swap(results);
        // The results read were made with the parameters read with them.
        KeepComputedParameters();
    }
    return 1;
}

int CBlock::LoadTemplateFile(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return 0;
    try {
        CArchive ar(path, CArchive::load);
        ReadStreamSafely(ar);
    } catch (const std::exception& e) {
        CErrorReporting().ReportException("Unable to restore template from file", e);
        return 0;
    }
    return 1;
}

// The archive writes a new file beside path that replaces it only once it is
// whole on the disk, so a failed save never damages the file that was there.
int CBlock::WriteStreamFile(const std::string& path, const char* errorContext, unsigned newFileMode)
{
    try {
        CArchive ar(path, CArchive::store, newFileMode);
        Serialize(ar);
        ar.Close();
    } catch (const std::exception& e) {
        CErrorReporting().ReportException(errorContext, e);
        return 0;
    }
    return 1;
}

int CBlock::SaveDefaultTemplate()
{
    return WriteStreamFile(GetDefaultTemplatePath(), "Unable to save default template", kPrivateFileMode);
}

void CBlock::PrepareDefaultTemplates(const std::string& defaultDir)
{
    std::string folder = defaultDir;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const DRect rect(1.25, 2.0, 7.25, 7.0);
    // An empty recording with the lists every document has ("None" and
    // "AllFile" among the interval filters), so that the choices stored in
    // the templates name what any document offers.
    CQelDoc doc;
    doc.UpdateVariableLists(SELECT_NEURONS_EVENTS);
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const std::string shortName = GetAnalysisShortName(type);
        const std::string path = folder + shortName + ".qtp";
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            CBlock stored(rect, type, 96.0);
            if (stored.LoadTemplateFile(path) && !(shortName == "Spectrum" && stored.IsOutdatedSpectrumTemplate()) &&
                !(shortName == "Burst" && stored.IsOutdatedBurstTemplate()))
                continue;
        }
        CBlock block(rect, type, 96.0);
        block.SetFunction(type, &doc);
        block.SetDefaultAxisTitles();
        block.WriteStreamFile(path, "Unable to save default template", kPrivateFileMode);
    }
}

int CBlock::SaveTemplate(const char* path, int withDataFile, int withVariableNames)
{
    if (path)
        m_TemplatePath = path;
    m_TemplateInfo.clear();
    if (withDataFile && m_pDoc)
        m_TemplateInfo = m_pDoc->GetPathName() + "|";
    if (withVariableNames) {
        if (IBlockView* view = GetValidView()) {
            if (m_TemplateInfo.empty())
                m_TemplateInfo = "|";
            for (int i = 0; i < view->GetVarCount(); ++i)
                if (const CPar* var = view->GetVarAt(i))
                    m_TemplateInfo += var->m_Name + ",";
        }
    }
    WriteExtraParameters();
    return WriteStreamFile(m_TemplatePath, "Unable to save template");
}

// ---------------------------------------------------------------------------
// The information string

void CBlock::WriteExtraParameters()
{
    const size_t at = m_TemplateInfo.find(kExtraMarker);
    if (at == std::string::npos)
        m_TemplateInfo += kExtraMarker;
    else
        m_TemplateInfo.resize(at + sizeof(kExtraMarker) - 1);
    auto number = [](double v) { return FixExponentDigits(FormatString("%.16e", v)); };
    m_TemplateInfo += "m_GlobalZMin=" + number(m_GlobalZMin) + "&";
    m_TemplateInfo += "m_GlobalZMax=" + number(m_GlobalZMax) + "&";
    m_TemplateInfo += "m_ColorScaleFixedMin=" + number(m_ColorScaleFixedMin) + "&";
    m_TemplateInfo += "m_ColorScaleFixedMax=" + number(m_ColorScaleFixedMax) + "&";
    m_TemplateInfo += FormatString("m_ColorScaleMinType=%d&", m_ColorScaleMinType);
    m_TemplateInfo += FormatString("m_ColorScaleMaxType=%d&", m_ColorScaleMaxType);
    m_TemplateInfo += FormatString("LeftLabelVert=%d&", m_pRowLabel ? m_pRowLabel->m_Orientation : 0);
    m_TemplateInfo += FormatString("TopLabelVert=%d&", m_pColLabel ? m_pColLabel->m_Orientation : 0);
}

void CBlock::ReadExtraParameters()
{
    const size_t at = m_TemplateInfo.find(kExtraMarker);
    if (at == std::string::npos)
        return;
    const std::string tail = m_TemplateInfo.substr(at + sizeof(kExtraMarker) - 1);
    std::vector<std::string> seen;
    size_t start = 0;
    while (start < tail.size()) {
        size_t end = tail.find('&', start);
        if (end == std::string::npos)
            end = tail.size();
        const std::string piece = tail.substr(start, end - start);
        start = end + 1;
        const size_t eq = piece.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == piece.size())
            continue;
        const std::string name = piece.substr(0, eq);
        if (FindStringInArray(seen, name) >= 0)
            continue;
        seen.push_back(name);
        const std::string value = piece.substr(eq + 1);
        // strtod reads the C locale's point: the flag scope keeps it so.
        CCLocaleScope cLocale;
        const double number = std::strtod(value.c_str(), nullptr);
        const int integer = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        if (name == "m_GlobalZMin")
            m_GlobalZMin = number;
        else if (name == "m_GlobalZMax")
            m_GlobalZMax = number;
        else if (name == "m_ColorScaleFixedMin")
            m_ColorScaleFixedMin = number;
        else if (name == "m_ColorScaleFixedMax")
            m_ColorScaleFixedMax = number;
        else if (name == "m_ColorScaleMinType")
            m_ColorScaleMinType = integer;
        else if (name == "m_ColorScaleMaxType")
            m_ColorScaleMaxType = integer;
        else if (name == "LeftLabelVert" || name == "TopLabelVert") {
            CText* label = name == "LeftLabelVert" ? m_pRowLabel : m_pColLabel;
            if (label)
                label->m_Orientation = integer ? 1 : 0;
        }
    }
}

std::string CBlock::GetTemplateDataFile()
{
    const size_t bar = m_TemplateInfo.find('|');
    m_TemplateDataFile = (bar != std::string::npos && bar != 0) ? m_TemplateInfo.substr(0, bar) : std::string();
    return m_TemplateDataFile;
}

void CBlock::GetTemplateVariableNames(std::vector<std::string>& names) const
{
    const size_t bar = m_TemplateInfo.find('|');
    if (bar == std::string::npos || bar + 1 >= m_TemplateInfo.size())
        return;
    const size_t marker = m_TemplateInfo.find(kExtraMarker, bar + 1);
    const std::string list =
        m_TemplateInfo.substr(bar + 1, marker == std::string::npos ? std::string::npos : marker - bar - 1);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------
// Undo and redo

namespace {

// True where `bytes` more fit in the memory's room as any ask fits (the
// free heap handed back first where that is short), with the margin every
// ask leaves for what grows unasked after it: a snapshot kept in memory is
// memory the work after it no longer has.
bool MemoryHolds(int64_t bytes)
{
    try {
        AskForRoom(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

bool CBlock::HasRoomForSnapshot(std::uint64_t estimate) const
{
    const std::string& folder = GetSnapshotFolder();
    // A folder kept in memory (no disk folder took the snapshots) holds a
    // snapshot in memory: there it is written only where the memory has
    // room for it as for any ask (and it gives way to the work that
    // follows, SnapshotGivesWay).
    if (IsFolderInMemory(folder)) {
        // The file holds the arrays and about a third of what the result
        // objects around them take in memory (their heap headers and spare
        // room are not written): 13.7 MB of a 29.6 MB page of bin counts
        // whose arrays hold 7.6, 27.4 of one of 59 whose arrays hold 15.2.
        const std::uint64_t objects = std::max<std::uint64_t>(ResultBytes(m_Results), estimate) - estimate;
        if (!MemoryHolds(static_cast<int64_t>(estimate + objects * 3 / 10)))
            return false;
    }
    std::uint64_t available = 0, total = 0;
    if (!m_FreeSpaceQuery(folder, available, total) || total == 0)
        return true;
    // The page file's rule: neither takes the room the other keeps free.
    return DiskHoldsMore(available, total, estimate);
}

bool CBlock::QueryFreeSpace(const std::string& folder, std::uint64_t& available, std::uint64_t& total)
{
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return false;
    available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    total = static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
    return true;
}

namespace {

std::uint64_t EstimateBytes(const CPar* par)
{
    if (!par)
        return 0;
    std::uint64_t bytes = 8 * par->m_Values.size() + 4 * par->m_Timestamps.size() + 4 * par->m_Ends.size() +
                          2 * par->m_Samples.size() + 2 * par->m_EnvLevelCount.size();
    for (const CPar* sub : par->m_SubValues)
        bytes += EstimateBytes(sub);
    return bytes;
}

} // namespace

namespace {

// The names an undo list holds for a step whose snapshot could not be
// written, for want of room or as the disk failed the write: the step stays
// in its place, and its Undo or Redo says that it lacks its page instead of
// doing nothing, or taking an older one. Neither is a file's name.
const std::string kNoSnapshot;
const std::string kNotWritten(1, '\0');

bool HoldsFile(const std::string& name)
{
    return !name.empty() && name != kNotWritten;
}

const char* SnapshotNotKeptNote(int toRedo, bool noRoom)
{
    if (!noRoom)
        return toRedo ? "Redo will not bring back the page before this undo: it could not be written."
                      : "Undo will not bring back the page before this change: it could not be written.";
    return toRedo ? "Redo will not bring back the page before this undo: there was no room to keep it."
                  : "Undo will not bring back the page before this change: there was no room to keep it.";
}

// A write the disk refused for want of room (or of the user's quota); any
// other failure is the disk's or the system's.
bool IsNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

void CBlock::SaveUndoSnapshot(int toRedo)
{
    // What was said of an earlier step is not this one's.
    m_SnapshotNote.clear();
    if (!m_SnapshotsEnabled || (m_pDoc && m_pDoc->m_pOnlineState))
        return;
    auto& list = toRedo ? m_RedoFiles : m_UndoFiles;
    const auto notKept = [&](bool noRoom) {
        list.insert(list.begin(), noRoom ? kNoSnapshot : kNotWritten);
        m_SnapshotNote = SnapshotNotKeptNote(toRedo, noRoom);
        SayStatus(m_SnapshotNote);
    };
    std::uint64_t estimate = 0;
    for (const CPar* result : m_Results)
        estimate += EstimateBytes(result);
    if (!HasRoomForSnapshot(estimate))
        return notKept(true);
    ++m_SnapshotCounter;
    const std::string name = FormatString("%s%u_%u_%d.tmp", GetSnapshotFolder().c_str(), g_SnapshotStartTick,
                                          m_CreationTick, m_SnapshotCounter);
    std::FILE* file = std::fopen(name.c_str(), "wbx"); // never over another file
    if (!file)
        return notKept(IsNoRoom(errno));
    std::fclose(file);
    int error = 0;
    try {
        CFullStateScope full;
        CArchive ar(name, CArchive::store);
        Serialize(ar);
        ar.Close();
    } catch (const CArchiveException& e) {
        error = e.m_errno != 0 ? e.m_errno : EIO;
    } catch (const std::exception&) {
        error = EIO;
    }
    if (error != 0) {
        std::error_code ec;
        std::filesystem::remove(name, ec);
        return notKept(IsNoRoom(error));
    }
    m_SnapshotBytes[name] = ResultBytes(m_Results);
    list.insert(list.begin(), name);
}

std::unique_ptr<CYieldingRoom> CBlock::SnapshotGivesWay(std::vector<std::string>& list, int toRedo)
{
    if (list.empty() || !HoldsFile(list.front()) || !IsFolderInMemory(GetSnapshotFolder()))
        return nullptr;
    const std::string name = list.front();
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(name, ec);
    if (ec)
        return nullptr;
    return std::make_unique<CYieldingRoom>(static_cast<int64_t>(bytes), [this, &list, name, toRedo] {
        const auto at = std::find(list.begin(), list.end(), name);
        if (at == list.end())
            return;
        RemoveSnapshotFile(name);
        *at = kNoSnapshot;
        m_SnapshotNote = SnapshotNotKeptNote(toRedo, true);
    });
}

namespace {

// The status of an undo (toRedo 1) or a redo that was refused, by what the
// give-back of the page shown did; empty where it is as it was.
std::string RefusedRestoreNote(int toRedo, CPageBefore::GivenBack back)
{
    const std::string start = toRedo ? "Undo refused: " : "Redo refused: ";
    switch (back) {
    case CPageBefore::GivenBack::AsItWas:
        break;
    case CPageBefore::GivenBack::WithoutResults:
        return start + "the page shown could not be kept (not enough memory, and the disk could not hold it), "
                       "so the window is empty.";
    case CPageBefore::GivenBack::Not:
        return start + "the page shown could not be given back, so the window is empty.";
    }
    return {};
}

} // namespace

void CBlock::RestoreSnapshot(std::vector<std::string>& from, int toRedo)
{
    if (from.empty())
        return;
    // A step whose snapshot could not be written: said, and gone.
    if (!HoldsFile(from.front())) {
        const bool noRoom = from.front() == kNoSnapshot;
        from.erase(from.begin());
        if (noRoom)
            SayStatus(toRedo ? "Nothing was undone: there was no room to keep the page before that change."
                             : "Nothing was redone: there was no room to keep the page before that undo.");
        else
            SayStatus(toRedo ? "Nothing was undone: the page before that change could not be written."
                             : "Nothing was redone: the page before that undo could not be written.");
        return;
    }
    std::vector<std::string>& other = toRedo ? m_RedoFiles : m_UndoFiles;
    const size_t kept = other.size();
    SaveUndoSnapshot(toRedo);
    // What that said is said; a snapshot that gives way to the read below
    // is said after it.
    m_SnapshotNote.clear();
    const std::string name = from.front();
    // The page shown waits aside while the snapshot's is read, and gives
    // way to its reading where the room is short, as to a computation; a
    // read that fails gives it back, and the status says where that left
    // the window empty.
    const std::unique_ptr<CYieldingRoom> written = other.size() > kept ? SnapshotGivesWay(other, toRedo) : nullptr;
    CPageBefore shown;
    const bool held = shown.Take(*this, CPageBefore::Road::Results);
    const auto giveBack = [&] {
        const CPageBefore::GivenBack back = shown.GiveBack(*this);
        if (held && back == CPageBefore::GivenBack::Not)
            ClearPage(GetValidView());
        return held ? RefusedRestoreNote(toRedo, back) : std::string();
    };
    try {
        CFullStateScope full;
        CArchive ar(name, CArchive::load);
        const auto known = m_SnapshotBytes.find(name);
        ReadStreamSafely(ar, known == m_SnapshotBytes.end() ? 0 : known->second);
    } catch (const std::bad_alloc&) {
        std::string note = giveBack();
        // The block, the snapshot and both lists stay as they were: where
        // the page shown was let go, the snapshot just written of it gives
        // it back.
        if (other.size() > kept) {
            const std::string written = other.front();
            if (!note.empty() && HoldsFile(written) && ReadPageFromSnapshot(written))
                note.clear();
            other.erase(other.begin());
            RemoveSnapshotFile(written);
        }
        if (!note.empty())
            SayStatus(note);
        ShowMessage("%s", toRedo ? "Not enough memory to undo." : "Not enough memory to redo.");
        return;
    } catch (const std::exception&) {
        const std::string note = giveBack();
        // A snapshot that cannot be read is dropped; the block stays as it was.
        from.erase(from.begin());
        RemoveSnapshotFile(name);
        SayStatus(!note.empty() ? note
                                        : toRedo      ? "Nothing was undone: the page kept for it could not be read."
                                                      : "Nothing was redone: the page kept for it could not be read.");
        return;
    }
    from.erase(from.begin());
    RefreshAfterRestore();
    RemoveSnapshotFile(name);
    // The snapshot of the page that was shown gave way to the read.
    if (!m_SnapshotNote.empty())
        SayStatus(std::exchange(m_SnapshotNote, {}));
}

void CBlock::RemoveSnapshotFile(const std::string& name)
{
    if (!HoldsFile(name))
        return;
    std::error_code ec;
    std::filesystem::remove(name, ec);
    m_SnapshotBytes.erase(name);
}

bool CBlock::ReadPageFromSnapshot(const std::string& name)
{
    try {
        CFullStateScope full;
        CArchive ar(name, CArchive::load);
        const auto known = m_SnapshotBytes.find(name);
        ReadStreamSafely(ar, known == m_SnapshotBytes.end() ? 0 : known->second);
    } catch (const std::exception&) {
        return false;
    }
    RefreshAfterRestore();
    m_NeedsRecalc = 0;
    return true;
}

size_t CBlock::SaveChangeSnapshot()
{
    const size_t steps = m_UndoFiles.size();
    SaveUndoSnapshot(0);
    return m_UndoFiles.size() > steps ? m_UndoFiles.size() : 0;
}

bool CBlock::DropChangeStep(size_t step)
{
    if (step == 0 || m_UndoFiles.size() != step)
        return false;
    DiscardLastUndoSnapshot();
    return true;
}

bool CBlock::ChangeStepHoldsPage(size_t step) const
{
    return step != 0 && m_UndoFiles.size() == step && HoldsFile(m_UndoFiles.front());
}

bool CBlock::StoreState(std::vector<unsigned char>& bytes)
{
    bytes.clear();
    try {
        CFullStateScope full;
        CArchive out(CArchive::store, bytes);
        Serialize(out);
        out.Close();
    } catch (const std::exception&) {
        bytes.clear();
        return false;
    }
    return true;
}

bool CBlock::ReadStateStream(const std::vector<unsigned char>& bytes)
{
    try {
        CFullStateScope full;
        CArchive in(bytes.data(), bytes.size());
        ReadStreamSafely(in);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool CBlock::RestoreState(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty() || !ReadStateStream(bytes))
        return false;
    RefreshAfterRestore();
    return true;
}

void CBlock::Undo()
{
    RestoreSnapshot(m_UndoFiles, 1);
}

void CBlock::Redo()
{
    RestoreSnapshot(m_RedoFiles, 0);
}
