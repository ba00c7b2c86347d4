/*
 * Names, finds and opens the parts of a zipped office package. The free functions take namespaced
 * XML names apart and turn relationship targets into part paths and back; a folder keeps its
 * trailing slash, so paths are joined by plain concatenation. COfficeParts holds the zip entries
 * beside the trees parsed from them, and Entry and Document find nothing until the entries are
 * filled. Document hands out the same tree on each request, so edits build up in memory while the
 * entry's bytes stay old until a save writes the tree back.
 */
#include "io/office/OfficePackage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "io/office/ZipArchive.h"
#include "platform/Helpers.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

const char* const kOfficeRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kOfficePackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kOfficeXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Files may bind any prefix to a namespace, so lookups compare this part only: "p:sld" and "x:sld"
// both give "sld", and a name without a colon comes back whole.
std::string OfficeLocalName(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string OfficePrefix(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

COfficeXmlNode* FindOfficeChild(const COfficeXmlNode& node, const std::string& local) {
    for (const auto& child : node.m_Children)
        if (!child->m_Name.empty() && OfficeLocalName(child->m_Name) == local)
            return child.get();
    return nullptr;
}

// A slide list entry carries both id="256" and r:id="rId2"; the bare "id" is a different number
// and must be passed over.
const std::string* OfficeRelationshipId(const COfficeXmlNode& node) {
    for (const auto& [name, value] : node.m_Attributes)
        if (name != "id" && OfficeLocalName(name) == "id")
            return &value;
    return nullptr;
}

// May add an attribute to the root, so the caller has to count that part as changed. A default
// xmlns declaration does not help here, because an attribute without a prefix belongs to no
// namespace.
std::string OfficeRelPrefix(COfficeXmlNode& root) {
    for (const auto& [attribute, value] : root.m_Attributes)
        if (value == kOfficeRelNs && attribute.rfind("xmlns:", 0) == 0)
            return attribute.substr(6) + ":";
    root.SetAttribute("xmlns:qelr", kOfficeRelNs);
    return "qelr:";
}

// A leading slash means the package root; otherwise ownerFolder must end in a slash or be empty.
// "ppt/slideMasters/" with "../slideLayouts/slideLayout1.xml" pops "slideMasters" and gives
// "ppt/slideLayouts/slideLayout1.xml". A ".." at the root is dropped, and the result never starts
// with a slash, which is how the zip entries are named.
std::string ResolveOfficePart(const std::string& ownerFolder, const std::string& target) {
    const std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : ownerFolder + target;
    std::vector<std::string> parts;
    std::stringstream stream(path);
    std::string piece;
    while (std::getline(stream, piece, '/')) {
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else
            parts.push_back(piece);
    }
    std::string joined;
    for (const auto& p : parts)
        joined += (joined.empty() ? "" : "/") + p;
    return joined;
}

// Keeps the trailing slash: "ppt/" for "ppt/presentation.xml", empty for a part at the root.
std::string OfficeFolderOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string OfficeRelsOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return OfficeFolderOf(part) + "_rels/" + name + ".rels";
}

// Gaps are reused: with rId1 and rId3 taken the answer is rId2. The loop ends because the root has
// finitely many children.
std::string FreeOfficeRelationshipId(const COfficeXmlNode& rels) {
    for (int k = 1;; ++k) {
        const std::string id = "rId" + std::to_string(k);
        bool used = false;
        for (const auto& rel : rels.m_Children)
            used = used || (rel->Attribute("Id") && *rel->Attribute("Id") == id);
        if (!used)
            return id;
    }
}

// The inverse of ResolveOfficePart. From "ppt/presentation.xml" the part "ppt/slides/slide1.xml"
// becomes "slides/slide1.xml". An owner at the root has an empty folder, which matches at once and
// returns the part unchanged.
std::string RelativeOfficeTarget(const std::string& ownerPart, const std::string& part) {
    const std::string folder = OfficeFolderOf(ownerPart);
    if (part.compare(0, folder.size(), folder) == 0)
        return part.substr(folder.size());
    // One level up covers every part we add ("../media/image1.png").
    const std::string parent = OfficeFolderOf(folder.empty() ? folder : folder.substr(0, folder.size() - 1));
    // The parent was taken from the folder without its last slash, so "ppt/slides/" gives "ppt/"
    // and not itself again.
    if (!folder.empty() && part.compare(0, parent.size(), parent) == 0)
        return "../" + part.substr(parent.size());
    // Anything further away gets a target from the package root, which ResolveOfficePart
    // recognises by its slash.
    return "/" + part;
}

std::string OfficeFilePath(const std::string& name, const std::string& documentsFolder,
                           const std::string& oldExtension) {
    // Extensions are compared in upper case, but the name keeps its own spelling: "a.XLS" becomes
    // "a.XLSX" and "a.xls" becomes "a.xlsx".
    const std::string upper = UpperCase(name);
    const std::string oldUpper = UpperCase(oldExtension);
    std::string path = name;
    // A bare extension is no name: ".xls" becomes ".xls.xlsx".
    if (upper.ends_with(oldUpper) && upper.size() > oldUpper.size())
        path += name.back() == upper.back() ? "X" : "x";
    else if (!(upper.ends_with(oldUpper + "X") && upper.size() > oldUpper.size() + 1))
        path += oldExtension + "x";
    if (path[0] == '/' || documentsFolder.empty())
        return path;
    return (std::filesystem::path(documentsFolder) / path).string();
}

bool ReadOfficeFile(const std::string& path, std::string& bytes, std::string& error) {
    // Checked before opening, since opening a named pipe can block until something writes to it.
    if (IsSpecialFile(path)) {
        error = path + " is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The limit is applied before the buffer is sized, so a huge file is refused without
    // allocating memory for it.
    if (size < 0 || std::uint64_t(size) > kZipMaxEntrySize * 2) {
        error = "file too large";
        return false;
    }
    in.seekg(0);
    bytes.assign(std::size_t(size), '\0');
    if (!in.read(bytes.data(), size)) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool ReplaceOfficeFile(const std::string& path, const std::string& bytes, std::string& error) {
    // Saved as every other file is: synced, with the old file's owner and
    // mode, in place with a kept copy where the folder takes no new file.
    return WriteFileSafely(path, bytes, &error);
}

bool COfficeParts::OpenPackage(const std::string& bytes, std::string& mainPart, std::string& error) {
    // Trees and change marks belong to the old entries and must go with them. They are cleared
    // before the zip is read, so a failed open does not bring the old package back.
    m_Entries.clear();
    m_Documents.clear();
    m_ChangedParts.clear();
    if (!ReadZip(bytes, m_Entries, error))
        return false;
    if (!Entry("[Content_Types].xml")) {
        error = "missing part [Content_Types].xml";
        return false;
    }
    COfficeXmlNode* rels = Document("_rels/.rels", error);
    if (!rels)
        return false;
    mainPart.clear();
    // Only the end of the type is compared, so the differing namespace forms of the standard all
    // match. If several relationships match, the last one wins.
    for (const auto& rel : rels->m_Children)
        if (OfficeLocalName(rel->m_Name) == "Relationship" && rel->Attribute("Type") &&
            rel->Attribute("Type")->ends_with("/officeDocument") && rel->Attribute("Target"))
            mainPart = ResolveOfficePart("", *rel->Attribute("Target"));
    return true;
}

// Names are compared exactly, case included. The pointer leads into m_Entries and is void once an
// entry is added.
ZipEntry* COfficeParts::Entry(const std::string& name) {
    for (ZipEntry& entry : m_Entries)
        if (entry.m_Name == name)
            return &entry;
    return nullptr;
}

// The tree lives behind a unique_ptr, so the returned pointer outlasts the parsing of other parts
// and the adding of entries, until m_Documents is cleared. Only a successful parse is stored; a
// missing or broken part is reported anew on each request.
COfficeXmlNode* COfficeParts::Document(const std::string& part, std::string& error) {
    auto found = m_Documents.find(part);
    if (found != m_Documents.end())
        return found->second.get();
    const ZipEntry* entry = Entry(part);
    if (!entry) {
        error = "missing part " + part;
        return nullptr;
    }
    std::string detail;
    auto root = ParseOfficeXml(entry->m_Data, detail);
    if (!root) {
        error = "broken XML in " + part + ": " + detail;
        return nullptr;
    }
    return (m_Documents[part] = std::move(root)).get();
}
