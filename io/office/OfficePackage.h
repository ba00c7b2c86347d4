#pragma once

// Pieces that every office package (.xlsx, .pptx) needs: names inside
// namespaced XML, part paths and relationships, the safe file write.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "io/office/OfficeXml.h"
#include "io/office/ZipArchive.h"

extern const char* const kOfficeRelNs;        // the relationships namespace of parts
extern const char* const kOfficePackageRelNs; // the namespace of .rels parts
extern const char* const kOfficeXmlDeclaration;

std::string OfficeLocalName(const std::string& name);
// "p:" for "p:sld"; empty without a prefix.
std::string OfficePrefix(const std::string& name);
// First child element of that local name, whatever its prefix.
COfficeXmlNode* FindOfficeChild(const COfficeXmlNode& node, const std::string& local);
// The r:id attribute, whatever prefix the file gave its namespace.
const std::string* OfficeRelationshipId(const COfficeXmlNode& node);
// The prefix (with its colon) under which the element declares the
// relationships namespace; declares "qelr:" when it has none.
std::string OfficeRelPrefix(COfficeXmlNode& root);
// A relationship target resolved against the folder of the part that owns it.
std::string ResolveOfficePart(const std::string& ownerFolder, const std::string& target);
std::string OfficeFolderOf(const std::string& part);
// "ppt/_rels/presentation.xml.rels" for "ppt/presentation.xml".
std::string OfficeRelsOf(const std::string& part);
// The first "rIdN" that no relationship of the .rels root uses.
std::string FreeOfficeRelationshipId(const COfficeXmlNode& rels);
// The target of part relative to the folder of owner ("../media/x.png").
std::string RelativeOfficeTarget(const std::string& ownerPart, const std::string& part);

// The package file a name stands for, given the extension of the older
// format (".xls"): a name with the new extension (".xlsx") is kept, one with
// the old gains an "x" in its case, other names get the new extension; a
// name not starting with "/" lies in the documents folder.
std::string OfficeFilePath(const std::string& name, const std::string& documentsFolder, const std::string& oldExtension);

// Reads a whole file of at most twice the zip entry limit.
bool ReadOfficeFile(const std::string& path, std::string& bytes, std::string& error);
// Saves the file through CSafeFile (platform/SafeFile.h), so that a failed
// or killed save leaves the old file as it was; false with the whole
// message, naming the file, in `error`.
bool ReplaceOfficeFile(const std::string& path, const std::string& bytes, std::string& error);

// The zip entries of a package with the parts parsed so far (parsed once,
// on first use) and the names of those changed since loading.
class COfficeParts {
protected:
    // Takes the zip entries of a package in place of those held and finds
    // its main part, the target of the package's officeDocument
    // relationship ("" when it has none). False with a detail for a package
    // that is no zip or lacks its content types or relationships.
    bool OpenPackage(const std::string& bytes, std::string& mainPart, std::string& error);
    ZipEntry* Entry(const std::string& name);
    // The parsed part; null with a detail when it is missing or broken.
    COfficeXmlNode* Document(const std::string& part, std::string& error);

    std::vector<ZipEntry> m_Entries;
    std::map<std::string, std::unique_ptr<COfficeXmlNode>> m_Documents;
    std::set<std::string> m_ChangedParts; // written anew on save; the others go out as they came
};
