/*
 * Builds slide presentations as packages of XML parts and adds slides to them. CreateNew fills the
 * entries with a minimal set of parts, LoadFromBytes takes them from an existing package, and
 * AddSlide works alike on either. A new slide is put into the entries as finished XML text, while
 * the existing parts that must point to it are changed as parsed trees and named in
 * m_ChangedParts. SaveToBytes writes back just the trees named there, so a change to an unnamed
 * part would be lost. m_Slides keeps the slide part paths in the order of the slide list.
 */
#include "io/office/PptxPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "io/office/OfficePackage.h"
#include "io/office/SlideLayout.h"

namespace {

const char* const kPresentationNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
const char* const kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
// Relationship types are this base and a kind, such as "slide" or "image"; content types are built
// on the next constant in the same way.
const std::string kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string kTypeBase = "application/vnd.openxmlformats-officedocument.";

// Declares the prefixes a, r and p, which all the hand-written slide, layout, master and
// presentation markup here uses. Each root element has to include it, or its content is not
// well-formed as namespaced XML.
std::string Namespaces() {
    return std::string("xmlns:a=\"") + kDrawingNs + "\" xmlns:r=\"" + kOfficeRelNs + "\" xmlns:p=\"" +
           kPresentationNs + "\"";
}

// The file format wants whole units, so positions given in points are scaled and rounded to the
// nearest one.
long Emu(double points) { return std::lround(points * double(kSlideEmuPerPoint)); }

// All four values are in points; the conversion happens here and nowhere earlier, so callers must
// not scale them first.
std::string Transform(double left, double top, double width, double height) {
    return "<a:xfrm><a:off x=\"" + std::to_string(Emu(left)) + "\" y=\"" + std::to_string(Emu(top)) +
           "\"/><a:ext cx=\"" + std::to_string(Emu(width)) + "\" cy=\"" + std::to_string(Emu(height)) +
           "\"/></a:xfrm>";
}

// The opening of every shape tree: the group itself, with id 1 and an empty transform. Ids must be
// unique within a slide, so the shapes that follow start at 2.
const char* const kGroupHeader =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
    "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";

// The title sits 30 points from the top, 30 high, 36 points in from both sides.
constexpr double kTitleLeft = 36, kTitleTop = 30, kTitleWidth = 648, kTitleHeight = 30;

// One paragraph per line, each run in Arial of the size.
std::string Paragraphs(const std::string& text, int points) {
    // Font sizes are written in hundredths of a point, so 16 becomes "1600".
    const std::string size = std::to_string(points * 100);
    const std::string runProperties =
        "<a:rPr lang=\"en-US\" sz=\"" + size + "\" dirty=\"0\"><a:latin typeface=\"Arial\"/><a:cs typeface=\"Arial\"/></a:rPr>";
    std::string body;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Removes the carriage return of a CRLF line end, which would otherwise end up in the text
        // of the run.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Needs start > 0 so that wholly empty text still yields its one paragraph.
        if (end == std::string::npos && line.empty() && start > 0)
            break; // the text ended with its line break
        body += "<a:p>";
        if (!line.empty())
            body += "<a:r>" + runProperties + "<a:t>" + EscapeOfficeXml(line) + "</a:t></a:r>";
        // The end properties repeat the size, so that an empty line is as high as one with text.
        body += "<a:endParaRPr lang=\"en-US\" sz=\"" + size + "\" dirty=\"0\"><a:latin typeface=\"Arial\"/></a:endParaRPr></a:p>";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return body;
}

// The id must be new within the slide; the visible name counts one lower, so id 4 is called
// "TextBox 3". The size is fixed, and text that does not fit is not shrunk.
std::string TextBox(int id, const CSlideBox& box, const std::string& text, int points) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"TextBox " + std::to_string(id - 1) +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" +
           Transform(box.m_Left, box.m_Top, box.m_Width, box.m_Height) +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap=\"square\" "
           "rtlCol=\"0\"><a:noAutofit/></a:bodyPr><a:lstStyle/>" +
           Paragraphs(text, points) + "</p:txBody></p:sp>";
}

// Puts the title, the picture and up to four text boxes into one shape tree; later shapes lie over
// earlier ones. imageRel must be the id the slide's own relationships give to the image part.
std::string SlideXml(const CSlideContent& content, const CSlideBox& picture, const std::string& imageRel) {
    std::string tree = kGroupHeader;
    // Written even for an empty title, as a placeholder of type "title". That type ties it to the
    // title of the layout and is what SlideTitle looks for.
    tree += "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr>"
            "<p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:spPr>" +
            Transform(kTitleLeft, kTitleTop, kTitleWidth, kTitleHeight) +
            "</p:spPr><p:txBody><a:bodyPr><a:normAutofit/></a:bodyPr><a:lstStyle/>" + Paragraphs(content.m_Title, 16) +
            "</p:txBody></p:sp>";
    tree += "<p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"Picture 2\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
            "</p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"" +
            imageRel + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr>" +
            Transform(picture.m_Left, picture.m_Top, picture.m_Width, picture.m_Height) +
            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    // Ids 1 to 3 are taken by the group, the title and the picture. The counter moves only for
    // boxes that are written, so a slide with just a comment and a date uses 4 and 5.
    int id = 4;
    if (!content.m_Parameters.empty())
        tree += TextBox(id++, {485, 90, 200, 350}, content.m_Parameters, 10);
    if (!content.m_Comment.empty())
        tree += TextBox(id++, {30, 425, 450, 100}, content.m_Comment, 10);
    if (!content.m_DataFile.empty())
        tree += TextBox(id++, {30, 500, 450, 30}, content.m_DataFile, 9);
    if (!content.m_Date.empty())
        tree += TextBox(id++, {485, 500, 180, 30}, content.m_Date, 9);
    return kOfficeXmlDeclaration + std::string("<p:sld ") + Namespaces() + "><p:cSld><p:spTree>" + tree +
           "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// Numbers the relationships from rId1 in the order given, and other markup refers to those
// numbers: swapping two pairs at a call would make an r:id or r:embed point to the wrong part.
std::string Relationships(const std::vector<std::pair<std::string, std::string>>& typeAndTarget) {
    std::string xml = kOfficeXmlDeclaration + std::string("<Relationships xmlns=\"") + kOfficePackageRelNs + "\">";
    int k = 1;
    for (const auto& [type, target] : typeAndTarget)
        xml += "<Relationship Id=\"rId" + std::to_string(k++) + "\" Type=\"" + kRelBase + type + "\" Target=\"" +
               target + "\"/>";
    return xml + "</Relationships>";
}

// The smallest theme that fills all required places: twelve colours, two fonts and the format
// lists. The order of the colours is fixed by the schema, with dk1 and lt1 first as system colours
// and the ten of the loop after them.
std::string ThemeXml() {
    std::string colours;
    const char* const names[] = {"dk2", "lt2", "accent1", "accent2", "accent3", "accent4",
                                 "accent5", "accent6", "hlink", "folHlink"};
    const char* const values[] = {"1F497D", "EEECE1", "4F81BD", "C0504D", "9BBB59", "8064A2",
                                  "4BACC6", "F79646", "0000FF", "800080"};
    // The two arrays are read in step, so a name and its value must keep the same index.
    for (int i = 0; i < 10; ++i)
        colours += std::string("<a:") + names[i] + "><a:srgbClr val=\"" + values[i] + "\"/></a:" + names[i] + ">";
    std::string fills, lines, effects;
    // Each style list of a theme must hold at least three entries, so the same plain one is
    // repeated. phClr stands for the colour of whatever refers to the style.
    for (int i = 0; i < 3; ++i) {
        fills += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
        lines += "<a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
        effects += "<a:effectStyle><a:effectLst/></a:effectStyle>";
    }
    const std::string font = "<a:latin typeface=\"Arial\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    return kOfficeXmlDeclaration + std::string("<a:theme xmlns:a=\"") + kDrawingNs +
           "\" name=\"Qel\"><a:themeElements><a:clrScheme name=\"Qel\"><a:dk1><a:sysClr val=\"windowText\" "
           "lastClr=\"000000\"/></a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>" +
           colours + "</a:clrScheme><a:fontScheme name=\"Qel\"><a:majorFont>" + font + "</a:majorFont><a:minorFont>" +
           font + "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Qel\"><a:fillStyleLst>" + fills +
           "</a:fillStyleLst><a:lnStyleLst>" + lines + "</a:lnStyleLst><a:effectStyleLst>" + effects +
           "</a:effectStyleLst><a:bgFillStyleLst>" + fills + "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

// Takes ready XML for the shape properties. Empty properties let the shape inherit its place from
// the level above, which is how the layout follows the master.
std::string TitlePlaceholder(const std::string& properties) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title Placeholder 1\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/>"
           "</p:cNvSpPr><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr><p:spPr>" +
           properties + "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang=\"en-US\"/></a:p></p:txBody></p:sp>";
}

// The background refers to the first background fill of the theme with colour bg1; the colour map
// turns bg1 into lt1, the window colour, so slides come out white by default. The layout list uses
// rId1, which CreateNew gives to the layout in the master's relationships.
std::string MasterXml() {
    return kOfficeXmlDeclaration + std::string("<p:sldMaster ") + Namespaces() +
           "><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg><p:spTree>" +
           kGroupHeader +
           TitlePlaceholder(Transform(kTitleLeft, kTitleTop, kTitleWidth, kTitleHeight) +
                            "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>") +
           "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
           "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
           "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/>"
           "</p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr algn=\"ctr\"><a:defRPr sz=\"1600\"><a:solidFill>"
           "<a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"Arial\"/></a:defRPr></a:lvl1pPr></p:titleStyle>"
           "<p:bodyStyle><a:lvl1pPr><a:defRPr sz=\"1000\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"
           "</a:defRPr></a:lvl1pPr></p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz=\"1000\"><a:solidFill>"
           "<a:schemeClr val=\"tx1\"/></a:solidFill></a:defRPr></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>";
}

// Carries both the type "titleOnly" and the name "Title Only", either of which FindTitleOnlyLayout
// accepts. Its title has no transform and so takes the master's position.
std::string LayoutXml() {
    return kOfficeXmlDeclaration + std::string("<p:sldLayout ") + Namespaces() +
           " type=\"titleOnly\" preserve=\"1\"><p:cSld name=\"Title Only\"><p:spTree>" + kGroupHeader +
           TitlePlaceholder("") + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

// A missing attribute or one without a leading number counts as 0, which never wins the search for
// the highest id. A number too large for a long is clamped to the largest long.
long AttributeNumber(const COfficeXmlNode& node, const char* name) {
    const std::string* value = node.Attribute(name);
    return value ? std::strtol(value->c_str(), nullptr, 10) : 0;
}

} // namespace

// "talk" and "talk.ppt" both lead to "talk.pptx".
std::string PresentationFilePath(const std::string& name, const std::string& documentsFolder) {
    return OfficeFilePath(name, documentsFolder, ".ppt");
}

CPptxPresentation::CPptxPresentation() = default;
CPptxPresentation::~CPptxPresentation() = default;

// Starts over with a package that has a master, a layout, a theme and no slide. SaveToBytes
// refuses it in that state, so at least one AddSlide has to follow.
void CPptxPresentation::CreateNew() {
    m_Entries.clear();
    m_Slides.clear();
    m_Documents.clear();
    m_ChangedParts.clear();
    m_PresentationPart = "ppt/presentation.xml";
    const std::string types = kTypeBase + "presentationml.";
    // The defaults cover parts by extension; a part whose type is more specific than plain XML
    // needs an override with its full name and a leading slash. Slides get theirs later from
    // AddContentType.
    m_Entries.push_back(
        {"[Content_Types].xml",
         kOfficeXmlDeclaration + std::string("<Types xmlns=\"") + kContentTypesNs +
             "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
             "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"" +
             types + "presentation.main+xml\"/><Override PartName=\"/ppt/slideMasters/slideMaster1.xml\" ContentType=\"" +
             types + "slideMaster+xml\"/><Override PartName=\"/ppt/slideLayouts/slideLayout1.xml\" ContentType=\"" +
             types + "slideLayout+xml\"/><Override PartName=\"/ppt/theme/theme1.xml\" ContentType=\"" + kTypeBase +
             "theme+xml\"/></Types>"});
    m_Entries.push_back({"_rels/.rels", Relationships({{"officeDocument", "ppt/presentation.xml"}})});
    // The slide list is left empty here for AddSlide to fill. The master is named by rId1, so it
    // has to come first in the relationships that follow.
    m_Entries.push_back(
        {m_PresentationPart,
         kOfficeXmlDeclaration + std::string("<p:presentation ") + Namespaces() +
             " saveSubsetFonts=\"1\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>"
             "</p:sldMasterIdLst><p:sldIdLst/><p:sldSz cx=\"" +
             std::to_string(Emu(kSlideWidthPoints)) + "\" cy=\"" + std::to_string(Emu(kSlideHeightPoints)) +
             "\" type=\"screen4x3\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>"});
    m_Entries.push_back({"ppt/_rels/presentation.xml.rels",
                         Relationships({{"slideMaster", "slideMasters/slideMaster1.xml"}, {"theme", "theme/theme1.xml"}})});
    m_Entries.push_back({"ppt/slideMasters/slideMaster1.xml", MasterXml()});
    // The layout is first because the master's markup refers to it as rId1. Master and layout
    // point to each other, and FindTitleOnlyLayout follows the link from master to layout.
    m_Entries.push_back({"ppt/slideMasters/_rels/slideMaster1.xml.rels",
                         Relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"},
                                        {"theme", "../theme/theme1.xml"}})});
    m_Entries.push_back({"ppt/slideLayouts/slideLayout1.xml", LayoutXml()});
    m_Entries.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                         Relationships({{"slideMaster", "../slideMasters/slideMaster1.xml"}})});
    m_Entries.push_back({"ppt/theme/theme1.xml", ThemeXml()});
}

bool CPptxPresentation::Load(const std::string& path, std::string& error) {
    std::string bytes;
    return ReadOfficeFile(path, bytes, error) && LoadFromBytes(bytes, error);
}

bool CPptxPresentation::LoadFromBytes(const std::string& bytes, std::string& error) {
    // Clears m_Slides, which OpenPackage does not touch; without it a second load would add to the
    // slides of the first. The starter parts it creates are dropped again by OpenPackage.
    CreateNew();
    if (!OpenPackage(bytes, m_PresentationPart, error))
        return false;
    if (m_PresentationPart.empty()) {
        error = "no presentation part";
        return false;
    }
    COfficeXmlNode* presentation = Document(m_PresentationPart, error);
    // Asked for only when the presentation itself could be parsed, so the error keeps the first
    // reason.
    COfficeXmlNode* presentationRels = presentation ? Document(OfficeRelsOf(m_PresentationPart), error) : nullptr;
    if (!presentationRels)
        return false;
    if (OfficeLocalName(presentation->m_Name) != "presentation") {
        error = "the main part is not a presentation";
        return false;
    }
    // A presentation without a slide list loads with no slides. The order of the list, not the
    // numbers in the part names, gives the order of the slides.
    if (COfficeXmlNode* list = FindOfficeChild(*presentation, "sldIdLst"))
        for (const auto& slide : list->m_Children) {
            // Also passes over white space, which is a text node with an empty name.
            if (OfficeLocalName(slide->m_Name) != "sldId")
                continue;
            const std::string* id = OfficeRelationshipId(*slide);
            std::string part;
            // The list entry holds just a relationship id; the path is the target of the
            // relationship with that id, resolved against the presentation's folder.
            // "slides/slide1.xml" becomes "ppt/slides/slide1.xml".
            for (const auto& rel : presentationRels->m_Children)
                if (id && rel->Attribute("Id") && *rel->Attribute("Id") == *id && rel->Attribute("Target"))
                    part = ResolveOfficePart(OfficeFolderOf(m_PresentationPart), *rel->Attribute("Target"));
            // An entry without an id, without a matching relationship or with a target that is not
            // in the package fails the whole load. The slide's XML is not parsed yet, so broken
            // markup inside it shows only on use.
            if (part.empty() || !Entry(part)) {
                error = "missing slide part";
                return false;
            }
            m_Slides.push_back(part);
        }
    return true;
}

// Indexes start at 0. An empty result is also right for a slide without a title, and `error` is
// not cleared here, so a caller who must tell the cases apart has to pass it in empty.
std::string CPptxPresentation::SlideTitle(int slide, std::string& error) {
    if (slide < 0 || slide >= SlideCount()) {
        error = "no such slide";
        return {};
    }
    COfficeXmlNode* root = Document(m_Slides[std::size_t(slide)], error);
    COfficeXmlNode* data = root ? FindOfficeChild(*root, "cSld") : nullptr;
    COfficeXmlNode* tree = data ? FindOfficeChild(*data, "spTree") : nullptr;
    if (!tree)
        return {};
    // Follows nvSpPr, nvPr and ph down to the type, where each missing step leaves null and drops
    // the shape. Pictures and text nodes fall out at the first step.
    for (const auto& shape : tree->m_Children) {
        COfficeXmlNode* properties = FindOfficeChild(*shape, "nvSpPr");
        COfficeXmlNode* nv = properties ? FindOfficeChild(*properties, "nvPr") : nullptr;
        COfficeXmlNode* placeholder = nv ? FindOfficeChild(*nv, "ph") : nullptr;
        const std::string* type = placeholder ? placeholder->Attribute("type") : nullptr;
        // Title slides use the centred form "ctrTitle". A placeholder without a text body does not
        // end the search.
        if (type && (*type == "title" || *type == "ctrTitle"))
            if (COfficeXmlNode* body = FindOfficeChild(*shape, "txBody"))
                return body->InnerText();
    }
    return {};
}

// The "Title Only" layout of the first master that has one, else the first
// layout of the first master.
std::string CPptxPresentation::FindTitleOnlyLayout(std::string& error) {
    // The relationships of the presentation lead to the masters, and those of each master to its
    // layouts. Both are walked in file order.
    COfficeXmlNode* rels = Document(OfficeRelsOf(m_PresentationPart), error);
    if (!rels)
        return {};
    std::string fallback;
    for (const auto& rel : rels->m_Children) {
        if (!rel->Attribute("Type") || !rel->Attribute("Type")->ends_with("/slideMaster") ||
            !rel->Attribute("Target"))
            continue;
        const std::string master = ResolveOfficePart(OfficeFolderOf(m_PresentationPart), *rel->Attribute("Target"));
        // A master or layout that is missing or broken ends the search with an error, even when a
        // usable fallback was already seen.
        COfficeXmlNode* masterRels = Document(OfficeRelsOf(master), error);
        if (!masterRels)
            return {};
        for (const auto& layoutRel : masterRels->m_Children) {
            if (!layoutRel->Attribute("Type") || !layoutRel->Attribute("Type")->ends_with("/slideLayout") ||
                !layoutRel->Attribute("Target"))
                continue;
            const std::string layout = ResolveOfficePart(OfficeFolderOf(master), *layoutRel->Attribute("Target"));
            COfficeXmlNode* root = Document(layout, error);
            if (!root)
                return {};
            // Set once, so later layouts and masters cannot replace it.
            if (fallback.empty())
                fallback = layout;
            // The type is the reliable sign, being independent of language; the name helps with
            // files that leave the type out. The name sits on the cSld child and not on the root.
            const std::string* type = root->Attribute("type");
            COfficeXmlNode* data = FindOfficeChild(*root, "cSld");
            const std::string* name = data ? data->Attribute("name") : nullptr;
            if ((type && *type == "titleOnly") || (name && *name == "Title Only"))
                return layout;
        }
    }
    if (fallback.empty())
        error = "the presentation has no slide layout";
    return fallback;
}

// Declares the type of one part by its full name with a leading slash, or of a whole extension
// when isDefault is set. What is already declared stays as it is, since a second entry for the
// same key is not allowed.
void CPptxPresentation::AddContentType(const std::string& partOrExtension, const std::string& type, bool isDefault) {
    std::string error;
    COfficeXmlNode* types = Document("[Content_Types].xml", error);
    if (!types)
        return;
    const char* key = isDefault ? "Extension" : "PartName";
    // Extensions are compared without regard to case, so an existing "PNG" covers "png"; part
    // names must match exactly. Elements of the other kind lack the key attribute and are passed
    // over.
    for (const auto& child : types->m_Children) {
        const std::string* value = child->Attribute(key);
        if (value && (isDefault ? std::equal(value->begin(), value->end(), partOrExtension.begin(),
                                             partOrExtension.end(),
                                             [](char a, char b) { return std::tolower(a) == std::tolower(b); })
                                : *value == partOrExtension))
            return;
    }
    // Takes over the prefix of the root so that the new element lands in the same namespace.
    COfficeXmlNode& node = types->AddChild(OfficePrefix(types->m_Name) + (isDefault ? "Default" : "Override"));
    node.SetAttribute(key, partOrExtension);
    node.SetAttribute("ContentType", type);
    // Marked only when something was added; otherwise the part is saved with its original bytes.
    m_ChangedParts.insert("[Content_Types].xml");
}

// Appends one slide with its picture. The steps that can fail come before the package is changed,
// so after an error it can still be used as it was. m_Picture must hold PNG data, as it is stored
// under that extension and type.
bool CPptxPresentation::AddSlide(const CSlideContent& content, std::string& error) {
    CSlideBox picture;
    if (!SlidePictureBox(content.m_PictureWidth, content.m_PictureHeight, picture)) {
        error = "the picture has no size";
        return false;
    }
    if (content.m_Picture.empty()) {
        error = "the picture is empty";
        return false;
    }
    // AddContentType does not report a failure, so the content types are parsed here first. Its
    // later request then finds the tree ready.
    COfficeXmlNode* types = Document("[Content_Types].xml", error);
    COfficeXmlNode* presentation = types ? Document(m_PresentationPart, error) : nullptr;
    const std::string relsPart = OfficeRelsOf(m_PresentationPart);
    COfficeXmlNode* rels = presentation ? Document(relsPart, error) : nullptr;
    if (!rels)
        return false;
    const std::string layout = FindTitleOnlyLayout(error);
    if (layout.empty())
        return false;

    // Takes the first free number by looking at the entries: with slide1.xml and slide3.xml
    // present the new part is slide2.xml. The number says nothing about the place in the show.
    int number = 1;
    while (Entry("ppt/slides/slide" + std::to_string(number) + ".xml"))
        ++number;
    const std::string slidePart = "ppt/slides/slide" + std::to_string(number) + ".xml";
    // The images have a name of their own and so stay apart from pictures named in the usual way.
    int imageNumber = 1;
    while (Entry("ppt/media/qelimage" + std::to_string(imageNumber) + ".png"))
        ++imageNumber;
    const std::string imagePart = "ppt/media/qelimage" + std::to_string(imageNumber) + ".png";

    // The slide list stands after the master, notes and handout lists.
    COfficeXmlNode* list = FindOfficeChild(*presentation, "sldIdLst");
    const std::string prefix = OfficePrefix(presentation->m_Name);
    // The schema fixes the order of the children, so a new list cannot simply go to the end. `at`
    // ends up behind the last of the three lists found, or at the front when there is none.
    if (!list) {
        auto node = std::make_unique<COfficeXmlNode>();
        node->m_Name = prefix + "sldIdLst";
        auto& children = presentation->m_Children;
        auto at = children.begin();
        for (auto it = children.begin(); it != children.end(); ++it) {
            const std::string local = OfficeLocalName((*it)->m_Name);
            if (local == "sldMasterIdLst" || local == "notesMasterIdLst" || local == "handoutMasterIdLst")
                at = it + 1;
        }
        list = children.insert(at, std::move(node))->get();
    }
    // Slide ids start at 256, hence 255 as the base: an empty list gives 256, and ids 256 and 260
    // give 261. A list created just above is empty, so the check below cannot fail after that
    // insertion.
    long slideId = 255;
    for (const auto& slide : list->m_Children)
        slideId = std::max(slideId, AttributeNumber(*slide, "id"));
    if (slideId >= 2147483647L) {
        error = "no slide id left";
        return false;
    }
    // The same new id goes into the relationship and the slide list entry; that pair is what makes
    // the part a slide of the presentation.
    const std::string relId = FreeOfficeRelationshipId(*rels);
    COfficeXmlNode& rel = rels->AddChild(OfficePrefix(rels->m_Name) + "Relationship");
    rel.SetAttribute("Id", relId);
    rel.SetAttribute("Type", kRelBase + "slide");
    rel.SetAttribute("Target", RelativeOfficeTarget(m_PresentationPart, slidePart));
    COfficeXmlNode& entry = list->AddChild(prefix + "sldId");
    entry.SetAttribute("id", std::to_string(slideId + 1));
    // The attribute must lie in the relationships namespace, whatever prefix the file uses for it,
    // usually "r:id". If the root does not declare one, this call adds the declaration.
    entry.SetAttribute(OfficeRelPrefix(*presentation) + "id", relId);
    AddContentType("/" + slidePart, kTypeBase + "presentationml.slide+xml", false);
    AddContentType("png", "image/png", true);
    // Both trees were edited above and would otherwise not be written on save. AddContentType
    // marks its own part.
    m_ChangedParts.insert({m_PresentationPart, relsPart});

    // "rId2" is the image because it is the second pair in the relationships written next; the
    // layout comes first as rId1.
    m_Entries.push_back({slidePart, SlideXml(content, picture, "rId2")});
    m_Entries.push_back({OfficeRelsOf(slidePart), Relationships({{"slideLayout", RelativeOfficeTarget(slidePart, layout)},
                                                                 {"image", RelativeOfficeTarget(slidePart, imagePart)}})});
    // From here the new parts exist as entries only. Document parses the slide if it is asked for,
    // for example by SlideTitle.
    m_Entries.push_back({imagePart, content.m_Picture});
    m_Slides.push_back(slidePart);
    return true;
}

// Puts the changed trees back into their entries and zips everything; untouched entries keep the
// data they were loaded with. The marks are kept, so a later save writes those parts again with
// whatever was added since.
bool CPptxPresentation::SaveToBytes(std::string& bytes, std::string& error) {
    if (m_Slides.empty()) {
        error = "a presentation needs a slide";
        return false;
    }
    for (const std::string& part : m_ChangedParts) {
        ZipEntry* entry = Entry(part);
        COfficeXmlNode* root = Document(part, error);
        if (!entry || !root)
            return false;
        entry->m_Data = WriteOfficeXml(*root);
    }
    bytes = WriteZip(m_Entries);
    return true;
}

// The whole file is built in memory first, so an error up to that point leaves the file on disk
// alone.
bool CPptxPresentation::Save(const std::string& path, std::string& error) {
    std::string bytes;
    return SaveToBytes(bytes, error) && ReplaceOfficeFile(path, bytes, error);
}

// Extends the file when it exists and starts a new presentation otherwise. An existing file that
// cannot be loaded is an error and is not replaced by a new one. Saving comes last, after the
// slide was added, so a refused slide does not touch the file.
bool AddSlideToPresentationFile(const std::string& path, const CSlideContent& content, std::string& error) {
    CPptxPresentation presentation;
    std::error_code code;
    if (std::filesystem::exists(path, code)) {
        if (!presentation.Load(path, error))
            return false;
    } else {
        presentation.CreateNew();
    }
    return presentation.AddSlide(content, error) && presentation.Save(path, error);
}
