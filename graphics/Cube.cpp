/*
 * Holds the settings of a 3D view and its animation, shows them as a parameter list, takes the
 * edited list back, and keeps them in template files. The animation flag picks one of two lists,
 * and values are taken back by row position, so filling and applying must agree on the order.
 * Loading checks the numbers in a file before any member changes, then makes it the current
 * template, from which the key readers work. Saving sets the keys in memory and writes the file in
 * one go. The document is asked for through a check that it is still open.
 */
#include "graphics/Cube.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/PrivateProfile.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"
#include "platform/SafeFile.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

QEL_IMPLEMENT_DYNCREATE(CCube, CElement);

namespace {

// A choice is stored as its position in the list, in templates too, so reordering these lines
// would change what saved files mean: 3 is Surface.
const char* const kGraphTypeChoices = "Lines\nWalls\nStripes\nSurface";
const char* const kSmoothChoices = "None\nGauss";
const char* const kDataTypeChoices = "Bin Counts\nVariation of counts";

CPar* Button(const char* caption)
{
    // The caption goes into the choices, and the name stays Command unless the caller replaces it,
    // as the two buttons at the end of the animation list do.
    auto* p = new CPar("Command", PAR_LIST);
    p->m_Choices = caption;
    return p;
}

CPar* Flag(const char* name, int value) { return new CPar(name, static_cast<short>(value), nullptr); }

} // namespace

CCube::CCube() : CElement(DRect(1.0, 1.0, 2.0, 2.0), nullptr, 96.0)
{
    // The path comes first because ReadGraphicsKeys reads from m_TemplatePath. The animation keys
    // are not read here.
    m_TemplatePath = TemplatePath("Default/Default.3dt");
    ReadGraphicsKeys(kCubeSection);
}

// The two parts are joined as they are, so the directory setting has to end with its separator.
std::string CCube::TemplatePath(const std::string& name) { return GetCoreOptions().m_TemplateDir + name; }

CQelDoc* CCube::ValidDocument()
{
    // The owner knows which documents are open. Once it disowns this one the pointer is cleared,
    // so later calls give null as well. With no owner there is nobody to ask, and the pointer is
    // returned as it stands. Callers must be ready for null.
    if (m_pDoc && m_pOwner && !m_pOwner->IsDocumentOpen(m_pDoc))
        m_pDoc = nullptr;
    return m_pDoc;
}

AnimationSettings CCube::GetAnimationSettings() const
{
    // A copy by value: edits made to the cube afterwards do not show in settings already handed
    // out.
    AnimationSettings s;
    s.m_Reference = m_Reference;
    s.m_DataType = m_DataType;
    s.m_Start = m_Start;
    s.m_Bin = m_Bin;
    s.m_Shift = m_Shift;
    s.m_NShifts = m_NShifts;
    s.m_TimeSmooth = m_TimeSmooth;
    s.m_TimeSmoothWidth = m_TimeSmoothWidth;
    s.m_NX = m_NXAnim;
    s.m_NY = m_NYAnim;
    s.m_NeuronSize = m_SqAnim;
    s.m_Loop = m_Loop;
    return s;
}

// ---- The Parameters grid

void CCube::FillParameterList(CParList& list)
{
    if (m_AnimationMode) {
        // The four buttons must stay in rows 0 to 3, because OnParameterCommand tells them apart
        // by these numbers.
        list.push_back(Button("Start"));
        list.push_back(Button("Pause"));
        list.push_back(Button("Stop"));
        list.push_back(Button("Step"));
        // The first row that holds a value, 4 after the buttons above; ApplyParameterList counts
        // its rows from here.
        m_DataIndex = static_cast<int>(list.size());
        CQelDoc* doc = ValidDocument();
        // None takes position 0, so reference variable k of the document is choice k + 1.
        // ReadDataKeys and PutDataKeys use the same shift. Without a document None is the one
        // choice offered.
        const std::string refs = "None\n" + (doc ? doc->GetReferenceVarList() : std::string());
        list.push_back(new CPar("Reference", m_Reference, refs.c_str()));
        list.push_back(new CPar("Data Type", m_DataType, kDataTypeChoices));
        list.push_back(new CPar("Start (sec)", m_Start));
        list.push_back(new CPar("Bin (sec)", m_Bin));
        list.push_back(new CPar("Shift (sec)", m_Shift));
        list.push_back(new CPar("Number of Shifts", static_cast<double>(m_NShifts)));
        list.push_back(Flag("Time Smooth", m_TimeSmooth));
        list.push_back(new CPar("Time Sm. Width", m_TimeSmoothWidth));
        list.push_back(new CPar("Matrix NX", static_cast<double>(m_NXAnim)));
        list.push_back(new CPar("Matrix NY", static_cast<double>(m_NYAnim)));
        list.push_back(new CPar("Neuron Size", static_cast<double>(m_SqAnim)));
        list.push_back(Flag("Loop", m_Loop));
        auto* adjust = Button("Graphics Pars...");
        adjust->m_Name = "Adjust Graphics";
        list.push_back(adjust);
        // Remembered so that OnParameterCommand can recognise the button by its row, wherever the
        // value rows before it end.
        m_AdjustGraphicsIndex = static_cast<int>(list.size()) - 1;
        auto* avi = Button("Save Animation...");
        avi->m_Name = "AVI File";
        list.push_back(avi);
        m_AVIIndex = static_cast<int>(list.size()) - 1;
        return;
    }
    // These 22 rows are read back as list[0] to list[21]. A row added, removed or moved here needs
    // the same change in ApplyParameterList, or the values after it land in the wrong members.
    list.push_back(new CPar("Graph Type", m_GraphType, kGraphTypeChoices));
    list.push_back(Flag("Draw Lines", m_DrawLines));
    list.push_back(Flag("Z Color Scale", m_ColScale));
    list.push_back(Flag("Light", m_Light));
    list.push_back(new CPar("Smooth", m_Smooth, kSmoothChoices));
    list.push_back(new CPar("Smooth Radius", m_SmWidth));
    list.push_back(new CPar("Z Min", m_ZMin));
    list.push_back(new CPar("Z Max", m_ZMax));
    list.push_back(new CPar("Dist. from Camera", m_ZDist));
    list.push_back(Flag("Draw Labels", m_DrawLabels));
    list.push_back(new CPar("Title", m_Title.c_str()));
    list.push_back(new CPar("Title Font Size", m_Titlesize));
    list.push_back(new CPar("Label Font Size", m_Namesize));
    list.push_back(new CPar("Backgr. Color", static_cast<int>(m_Backcolor)));
    list.push_back(new CPar("Line Color", static_cast<int>(m_Linecolor)));
    list.push_back(new CPar("Fill Color", static_cast<int>(m_Fillcolor)));
    list.push_back(new CPar("Text Color", static_cast<int>(m_Textcolor)));
    list.push_back(new CPar("Axes Color", static_cast<int>(m_Axescolor)));
    list.push_back(new CPar("Grid Color", static_cast<int>(m_Dashcolor)));
    list.push_back(new CPar("Light X", m_LightX));
    list.push_back(new CPar("Light Y", m_LightY));
    list.push_back(new CPar("Light Z", m_LightZ));
}

void CCube::ApplyParameterList(CParList& list)
{
    if (m_AnimationMode) {
        // A negative m_DataIndex falls back to 4, the number of button rows ahead of the values.
        const size_t d = static_cast<size_t>(m_DataIndex < 0 ? 4 : m_DataIndex);
        // Rows d to d + 11 are read below, so with d = 4 the list needs at least 16 rows. The two
        // buttons after them carry no value and are not required.
        RequireParameterList(list, d + 12, "3D animation");
        m_Reference = list[d]->GetInt();
        m_DataType = list[d + 1]->GetInt();
        m_Start = list[d + 2]->GetDouble();
        const double bin = list[d + 3]->GetDouble();
        // A refused bin keeps its old value and the user is told; the other rows are still
        // applied.
        if (IsValidAnimationBin(bin))
            m_Bin = bin;
        else
            ShowMessage("Bin (sec) must be a number of seconds greater than 0 (at least 1e-15).\n\nThe bin stays "
                        "%g seconds.",
                        m_Bin);
        m_Shift = list[d + 4]->GetDouble();
        // The number of shifts is rounded, while the matrix and neuron sizes below are cut: 20.9
        // becomes 20.
        m_NShifts = RoundToNearest(list[d + 5]->GetDouble());
        m_TimeSmooth = list[d + 6]->GetInt();
        m_TimeSmoothWidth = list[d + 7]->GetDouble();
        // Values beyond int are held at its limits, since converting such a double directly is
        // undefined: 3e9 gives 2147483647. The lower limit is written as a subtraction because
        // 2147483648 does not fit an int literal.
        auto truncated = [](double v) { return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1
                                                                                                      : static_cast<int>(v); };
        m_NXAnim = truncated(list[d + 8]->GetDouble());
        m_NYAnim = truncated(list[d + 9]->GetDouble());
        m_SqAnim = truncated(list[d + 10]->GetDouble());
        m_Loop = list[d + 11]->GetInt();
        AfterApply();
        return;
    }
    RequireParameterList(list, 22, "3D view");
    m_GraphType = list[0]->GetInt();
    m_DrawLines = list[1]->GetInt();
    m_ColScale = list[2]->GetInt();
    m_Light = list[3]->GetInt();
    m_Smooth = list[4]->GetInt();
    m_SmWidth = list[5]->GetDouble();
    m_ZMin = list[6]->GetDouble();
    m_ZMax = list[7]->GetDouble();
    m_ZDist = list[8]->GetDouble();
    m_DrawLabels = list[9]->GetInt();
    // The title and the Z limits live in the cube alone: PutGraphicsKeys writes no key for them.
    m_Title = list[10]->GetValueText();
    m_Titlesize = list[11]->GetDouble();
    m_Namesize = list[12]->GetDouble();
    m_Backcolor = static_cast<COLORREF>(list[13]->GetInt());
    m_Linecolor = static_cast<COLORREF>(list[14]->GetInt());
    m_Fillcolor = static_cast<COLORREF>(list[15]->GetInt());
    m_Textcolor = static_cast<COLORREF>(list[16]->GetInt());
    m_Axescolor = static_cast<COLORREF>(list[17]->GetInt());
    m_Dashcolor = static_cast<COLORREF>(list[18]->GetInt());
    m_LightX = list[19]->GetDouble();
    m_LightY = list[20]->GetDouble();
    m_LightZ = list[21]->GetDouble();
    // With this option on, each applied change of the view also goes into the current template.
    // The animation branch has returned by now, so its changes are not written this way.
    if (GetCoreOptions().m_AlwaysSaveDefPars)
        SaveGraphicsTemplate();
    // Comes after the members are set, since it makes the owner refresh its data.
    AfterApply();
}

void CCube::AfterApply()
{
    if (m_pOwner)
        m_pOwner->RefreshData();
}

void CCube::OnParameterCommand(int index)
{
    // Without an owner there is nothing to drive, and without an open document the buttons do
    // nothing. The index is a row of the animation list: 0 to 3 are fixed, the last two were
    // recorded when the list was filled.
    if (!m_pOwner || !ValidDocument())
        return;
    if (index == 0)
        m_pOwner->StartAnimation();
    else if (index == 1)
        m_pOwner->PauseAnimation();
    else if (index == 2)
        m_pOwner->StopAnimation();
    else if (index == 3)
        m_pOwner->StepAnimation();
    else if (index == m_AdjustGraphicsIndex)
        m_pOwner->OnGraphicsParameters();
    else if (index == m_AVIIndex)
        m_pOwner->OnSaveAnimationAvi();
}

// Templates keep 15 decimals: a shorter bin would come back as 0.
bool IsValidAnimationBin(double seconds) { return std::isfinite(seconds) && seconds >= 1e-15; }

// ---- Keys

int CCube::ReadInt(const std::string& section, const char* key, int def)
{
    return GetPrivateProfileInteger(section, key, def, m_TemplatePath);
}

double CCube::ReadDouble(const std::string& section, const char* key, double def)
{
    // The text "#" stands for a missing key. The limit of 255 characters is the one PutDouble
    // keeps its text within.
    m_ReadBuffer = GetPrivateProfileText(section, key, "#", m_TemplatePath, 255);
    double value = 0.0;
    // Text that is not a number as a whole, or is not finite, gives the default without a message.
    // Loading a template reports such numbers earlier, through RefusedTemplateNumber.
    if (m_ReadBuffer == "#" || !ParseDoubleStrict(m_ReadBuffer, value) || !std::isfinite(value))
        return def;
    return value;
}

namespace {

// The number keys of a template, graphics first, then the animation's.
const char* const kGraphicsDoubleKeys[] = {"m_SmWidth", "m_Titlesize", "m_Namesize", "m_ZDist",
                                           "m_LightX",  "m_LightY",    "m_LightZ"};
// The bin is left out because LoadAnimationTemplate checks it by its own, stricter rule.
const char* const kDataDoubleKeys[] = {"m_Start", "m_Shift", "m_TimeSmoothWidth"};
// A key missing from these arrays is not checked on loading, so a number key added to the read and
// write functions belongs here too. The last argument of the message, whole or not, follows from
// which array the key is in.
const char* const kGraphicsIntKeys[] = {"m_GraphType",  "m_Smooth",     "m_Backcolor",  "m_Linecolor", "m_Fillcolor",
                                        "m_Textcolor",  "m_Axescolor",  "m_Dashcolor",  "m_ZFromcolor", "m_ZTocolor",
                                        "m_Light",      "m_ColScale",   "m_DrawLabels", "m_DrawLines"};
const char* const kDataIntKeys[] = {"DataType", "m_NShifts", "m_NXAnim", "m_NYAnim", "m_SqAnim", "m_TimeSmooth",
                                    "m_Loop"};

// What the text of a number key is. A word ("abc", a blank value) reads as
// the key's default; a text that begins as a number but does not read as
// one whole ("1e400x", "0x1p+1024"), or a number beyond what the key holds,
// cannot be taken.
enum class NumberText { Number, Word, NotANumber, TooLarge, TooSmall };

std::string Lowered(std::string text)
{
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// After the sign: where a number begins, or the text is a word.
const char* NumberStart(const std::string& text)
{
    // The result points into the given text and is good only as long as that text is. "+5" gives
    // the 5 and "-.5" the point, while "-", ".x" and a text with a leading blank give null.
    // Looking at p[1] is within bounds because the text ends in a zero byte.
    const char* p = text.c_str();
    if (*p == '+' || *p == '-')
        ++p;
    const bool digit = *p >= '0' && *p <= '9';
    const bool point = *p == '.' && p[1] >= '0' && p[1] <= '9';
    return digit || point ? p : nullptr;
}

bool OnlyBlanks(const char* p, const char* end)
{
    for (; p < end; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

NumberText DoubleText(const std::string& text)
{
    const std::string lower = Lowered(text);
    // The sign is skipped for the comparisons below, so "-inf" counts as too large in size, just
    // like "inf".
    const size_t sign = !lower.empty() && (lower[0] == '+' || lower[0] == '-') ? 1 : 0;
    // The C library's words: what a template of an older build holds for a
    // number beyond range, and no number at all.
    if (lower.compare(sign, std::string::npos, "inf") == 0 || lower.compare(sign, std::string::npos, "infinity") == 0)
        return NumberText::TooLarge;
    // Three letters are compared, so forms such as "nan(1)" are caught as well.
    if (lower.compare(sign, 3, "nan") == 0)
        return NumberText::NotANumber;
    // Parsing starts after the sign, as from_chars does not accept a plus. The sign has no bearing
    // on whether the size fits.
    const char* p = NumberStart(text);
    if (!p)
        return NumberText::Word;
    const char* end = text.c_str() + text.size();
    double value = 0.0;
    const auto r = std::from_chars(p, end, value, std::chars_format::general);
    // What follows the number is judged before its range. from_chars moves past the whole number
    // even when it is out of range, so "1e400x" is no number while "1e400" is too large.
    // "0x1p+1024" stops after the 0 and is refused for the rest.
    if (!OnlyBlanks(r.ptr, end))
        return NumberText::NotANumber;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars gives the same error for both ends of the range. strtod tells them apart:
        // "1e400" comes back as infinity and "1e-400" as 0. It needs a terminated string, hence
        // the copy, and it follows the locale's decimal point, hence the scope.
        const std::string number(p, r.ptr);
        CCLocaleScope cLocale;
        return std::fabs(std::strtod(number.c_str(), nullptr)) > 1.0 ? NumberText::TooLarge : NumberText::TooSmall;
    }
    return r.ec == std::errc() && std::isfinite(value) ? NumberText::Number : NumberText::NotANumber;
}

NumberText IntText(const std::string& text)
{
    // A whole number must start with a digit: ".5" is refused here, and "5.7" below, where parsing
    // stops at the point.
    const char* p = NumberStart(text);
    if (!p || *p == '.')
        return p ? NumberText::NotANumber : NumberText::Word;
    const char* end = text.c_str() + text.size();
    // p is already past the sign, so value is never negative and the sign has to be taken from the
    // text.
    const bool negative = text[0] == '-';
    long long value = 0;
    const auto r = std::from_chars(p, end, value);
    if (!OnlyBlanks(r.ptr, end))
        return NumberText::NotANumber;
    // The two limits differ by one: "-2147483648" is accepted and "2147483648" is not. Both ends
    // are reported as TooLarge, whose message names the whole range.
    if (r.ec == std::errc::result_out_of_range || (negative ? -value < INT32_MIN : value > INT32_MAX))
        return NumberText::TooLarge;
    return NumberText::Number;
}

} // namespace

std::string RefusedTemplateNumber(const std::string& path, bool withData)
{
    auto sentence = [&](const char* key, bool whole) -> std::string {
        // A missing key is fine, as the readers have a default for it.
        const std::string text = GetPrivateProfileText(kCubeSection, key, "#", path, 255);
        if (text == "#")
            return {};
        const std::string line = std::string(key) + "=" + text;
        switch (whole ? IntText(text) : DoubleText(text)) {
        case NumberText::Number:
        // A word passes because the key's default is used in its place, unlike a damaged number,
        // which stops the load.
        case NumberText::Word:
            return {};
        case NumberText::NotANumber:
            return FormatString("The value (%s) is not %s.", line.c_str(), whole ? "a whole number" : "a number");
        case NumberText::TooSmall:
            return FormatString("The value (%s) is out of range: it must be 0 or a number of at least "
                                "4.9406564584124654e-324 in size.",
                                line.c_str());
        case NumberText::TooLarge:
            // The one kind that leaves the switch; the texts below are for it.
            break;
        }
        if (whole)
            return FormatString("The value (%s) is out of range: it must be a whole number from -2147483648 to "
                                "2147483647.",
                                line.c_str());
        return FormatString("The value (%s) is out of range: it must be a number of at most "
                            "1.7976931348623157e308 in size.",
                            line.c_str());
    };
    std::vector<std::pair<const char*, bool>> keys;
    // A graphics load leaves the animation keys unchecked, so a bad number there does not keep the
    // view's settings from loading. In an animation load they are checked first, and so reported
    // first.
    if (withData) {
        for (const char* key : kDataDoubleKeys)
            keys.emplace_back(key, false);
        for (const char* key : kDataIntKeys)
            keys.emplace_back(key, true);
    }
    for (const char* key : kGraphicsDoubleKeys)
        keys.emplace_back(key, false);
    for (const char* key : kGraphicsIntKeys)
        keys.emplace_back(key, true);
    // One sentence is enough to refuse a template: the first key that fails ends the search.
    for (const auto& [key, whole] : keys)
        if (std::string why = sentence(key, whole); !why.empty())
            return why;
    return {};
}

namespace {

bool RefuseTemplateNumber(const std::string& path, bool withData)
{
    // True means refused, with the reason already shown, so callers just return 0.
    const std::string why = RefusedTemplateNumber(path, withData);
    if (why.empty())
        return false;
    ShowMessage("Unable to load template %s:\n\n%s", path.c_str(), why.c_str());
    return true;
}

} // namespace

void CCube::PutText(CPrivateProfileText& keys, const std::string& section, const char* key, const std::string& value)
{
    keys.Set(section, key, value);
}

void CCube::PutInt(CPrivateProfileText& keys, const std::string& section, const char* key, int value)
{
    PutText(keys, section, key, FormatString("%d", value));
}

void CCube::PutDouble(CPrivateProfileText& keys, const std::string& section, const char* key, double value)
{
    // Fifteen decimals, unless that text is longer than a template's value
    // is read (a number above about 1e239): then all its digits in
    // exponent form, so that it reads back as it was.
    std::string text = FormatString("%.15f", value);
    // A number of 239 digits before the point takes 239 + 1 + 15 = 255 characters and still fits.
    // One more digit, or a minus sign, switches to exponent form, where 17 significant digits are
    // enough to bring back the same double.
    if (text.size() > 255)
        text = FormatString("%.17g", value);
    PutText(keys, section, key, text);
}

void CCube::ReadGraphicsKeys(const std::string& s)
{
    // Colours are kept as decimal COLORREF values with red in the low byte, so the default 255 is
    // red and 65535, red plus green, is yellow.
    m_GraphType = ReadInt(s, "m_GraphType", 3);
    m_Smooth = ReadInt(s, "m_Smooth", 0);
    m_SmWidth = ReadDouble(s, "m_SmWidth", 3.0);
    m_Backcolor = static_cast<COLORREF>(ReadInt(s, "m_Backcolor", 0));
    m_Linecolor = static_cast<COLORREF>(ReadInt(s, "m_Linecolor", 16777215));
    m_Fillcolor = static_cast<COLORREF>(ReadInt(s, "m_Fillcolor", 12632256));
    m_Textcolor = static_cast<COLORREF>(ReadInt(s, "m_Textcolor", 16777215));
    m_Axescolor = static_cast<COLORREF>(ReadInt(s, "m_Axescolor", 65280));
    m_Dashcolor = static_cast<COLORREF>(ReadInt(s, "m_Dashcolor", 16777215));
    m_ZFromcolor = static_cast<COLORREF>(ReadInt(s, "m_ZFromcolor", 255));
    m_ZTocolor = static_cast<COLORREF>(ReadInt(s, "m_ZTocolor", 65535));
    m_Titlesize = ReadDouble(s, "m_Titlesize", 0.2);
    m_Namesize = ReadDouble(s, "m_Namesize", 0.15);
    m_ZDist = ReadDouble(s, "m_ZDist", 6.0);
    m_Light = ReadInt(s, "m_Light", 0);
    m_ColScale = ReadInt(s, "m_ColScale", 1);
    m_DrawLabels = ReadInt(s, "m_DrawLabels", 1);
    m_DrawLines = ReadInt(s, "m_DrawLines", 1);
    m_LightX = ReadDouble(s, "m_LightX", 5.0);
    m_LightY = ReadDouble(s, "m_LightY", 5.0);
    m_LightZ = ReadDouble(s, "m_LightZ", 5.0);
}

void CCube::PutGraphicsKeys(CPrivateProfileText& keys, const std::string& s)
{
    // The names must match those in ReadGraphicsKeys, or a saved value would come back as its
    // default. The two Z colours are kept here although the parameter list has no row for them.
    PutInt(keys, s, "m_GraphType", m_GraphType);
    PutInt(keys, s, "m_Smooth", m_Smooth);
    PutDouble(keys, s, "m_SmWidth", m_SmWidth);
    PutInt(keys, s, "m_Backcolor", static_cast<int>(m_Backcolor));
    PutInt(keys, s, "m_Linecolor", static_cast<int>(m_Linecolor));
    PutInt(keys, s, "m_Fillcolor", static_cast<int>(m_Fillcolor));
    PutInt(keys, s, "m_Textcolor", static_cast<int>(m_Textcolor));
    PutInt(keys, s, "m_Axescolor", static_cast<int>(m_Axescolor));
    PutInt(keys, s, "m_Dashcolor", static_cast<int>(m_Dashcolor));
    PutInt(keys, s, "m_ZFromcolor", static_cast<int>(m_ZFromcolor));
    PutInt(keys, s, "m_ZTocolor", static_cast<int>(m_ZTocolor));
    PutDouble(keys, s, "m_Titlesize", m_Titlesize);
    PutDouble(keys, s, "m_Namesize", m_Namesize);
    PutDouble(keys, s, "m_ZDist", m_ZDist);
    PutInt(keys, s, "m_Light", m_Light);
    PutInt(keys, s, "m_ColScale", m_ColScale);
    PutInt(keys, s, "m_DrawLabels", m_DrawLabels);
    PutInt(keys, s, "m_DrawLines", m_DrawLines);
    PutDouble(keys, s, "m_LightX", m_LightX);
    PutDouble(keys, s, "m_LightY", m_LightY);
    PutDouble(keys, s, "m_LightZ", m_LightZ);
}

void CCube::WriteGraphicsKeys(const std::string& s)
{
    // Write failures are ignored: the keys stay in the cube.
    CPrivateProfileText keys;
    // The file is loaded first so that the keys not set here stay in it. If that fails nothing is
    // written, and the file is not replaced by one with graphics keys alone.
    if (keys.Load(m_TemplatePath)) {
        PutGraphicsKeys(keys, s);
        (void)WriteFileSafely(m_TemplatePath, keys.Text(), nullptr, NewFileMode(m_TemplatePath));
    }
}

void CCube::ReadDataKeys(const std::string& s)
{
    // Stays 0, None, when there is no document or no variable has the stored name.
    m_Reference = 0;
    CQelDoc* doc = ValidDocument();
    m_ReadBuffer = GetPrivateProfileText(s, "Ref", "None", m_TemplatePath, 255);
    if (doc && m_ReadBuffer != "None") {
        // The template holds a name rather than a position, as the same variable may stand
        // elsewhere in another document. The first variable with that name is taken, and its
        // choice is one higher because None comes first.
        for (int k = 0; k < doc->GetReferenceVarCount(); ++k) {
            const CPar* candidate = doc->GetReferenceVar(k);
            if (candidate && candidate->m_Name == m_ReadBuffer) {
                m_Reference = k + 1;
                break;
            }
        }
    }
    m_DataType = ReadInt(s, "DataType", 0);
    m_Start = ReadDouble(s, "m_Start", 0.0);
    m_Bin = ReadDouble(s, "m_Bin", 10.0);
    // Catches finite values such as 0 or -5, which ReadDouble lets through, so that the cube does
    // not end up with a bin that is no length of time.
    if (!IsValidAnimationBin(m_Bin))
        m_Bin = 10.0;
    m_Shift = ReadDouble(s, "m_Shift", 1.0);
    m_NShifts = ReadInt(s, "m_NShifts", 100);
    m_NXAnim = ReadInt(s, "m_NXAnim", 20);
    m_NYAnim = ReadInt(s, "m_NYAnim", 20);
    m_SqAnim = ReadInt(s, "m_SqAnim", 5);
    m_TimeSmooth = ReadInt(s, "m_TimeSmooth", 1);
    m_TimeSmoothWidth = ReadDouble(s, "m_TimeSmoothWidth", 3.0);
    m_Loop = ReadInt(s, "m_Loop", 0);
}

void CCube::PutDataKeys(CPrivateProfileText& keys, const std::string& s)
{
    std::string ref = "None";
    CQelDoc* doc = ValidDocument();
    // The stored choice may not fit the current document. With no open document, or a choice
    // beyond its list, None is written instead.
    if (m_Reference >= 1 && doc && m_Reference - 1 < doc->GetReferenceVarCount())
        if (const CPar* candidate = doc->GetReferenceVar(m_Reference - 1))
            ref = candidate->m_Name;
    PutText(keys, s, "Ref", ref);
    PutInt(keys, s, "DataType", m_DataType);
    PutDouble(keys, s, "m_Start", m_Start);
    PutDouble(keys, s, "m_Bin", m_Bin);
    PutDouble(keys, s, "m_Shift", m_Shift);
    PutInt(keys, s, "m_NShifts", m_NShifts);
    PutInt(keys, s, "m_NXAnim", m_NXAnim);
    PutInt(keys, s, "m_NYAnim", m_NYAnim);
    PutInt(keys, s, "m_SqAnim", m_SqAnim);
    PutInt(keys, s, "m_TimeSmooth", m_TimeSmooth);
    PutDouble(keys, s, "m_TimeSmoothWidth", m_TimeSmoothWidth);
    PutInt(keys, s, "m_Loop", m_Loop);
}

void CCube::WriteDataKeys(const std::string& s)
{
    CPrivateProfileText keys;
    // Like WriteGraphicsKeys, but for the animation keys alone, and as quiet about failure.
    // SaveAnimationTemplate writes both groups and reports errors.
    if (keys.Load(m_TemplatePath)) {
        PutDataKeys(keys, s);
        (void)WriteFileSafely(m_TemplatePath, keys.Text(), nullptr, NewFileMode(m_TemplatePath));
    }
}

// ---- Whole templates

namespace {

bool CanRead(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

} // namespace

int CCube::LoadGraphicsTemplate(const std::string& path)
{
    // Both checks come before the first assignment, so a failed load leaves the settings and the
    // current path as they were. An unreadable file gives 0 without a message from here; a refused
    // number has shown one.
    if (!CanRead(path) || RefuseTemplateNumber(path, false))
        return 0;
    m_TemplatePath = path;
    ReadGraphicsKeys(kCubeSection);
    return 1;
}

int CCube::LoadAnimationTemplate(const std::string& path)
{
    if (!CanRead(path))
        return 0;
    // A bin that is there but no length of time (0, negative, "inf", text)
    // would animate nothing: the template is refused rather than read with
    // another bin in its place.
    const std::string bin = GetPrivateProfileText(kCubeSection, "m_Bin", "#", path, 255);
    double value = 0.0;
    // A template without the key is accepted, and ReadDataKeys then uses 10 seconds.
    if (bin != "#" && (!ParseDoubleStrict(bin, value) || !IsValidAnimationBin(value))) {
        ShowMessage("Unable to load template %s:\n\nThe bin (m_Bin=%s) must be a number of seconds greater than 0 "
                    "(at least 1e-15).",
                    path.c_str(), bin.c_str());
        return 0;
    }
    if (RefuseTemplateNumber(path, true))
        return 0;
    // Must come before the two reads, which take their keys from m_TemplatePath. The document
    // should be set by now too, or the reference name cannot be matched and becomes None.
    m_TemplatePath = path;
    ReadDataKeys(kCubeSection);
    ReadGraphicsKeys(kCubeSection);
    return 1;
}

// The paths are compared as text, so a default template reached by another spelling of its path
// counts as an ordinary file.
unsigned CCube::NewFileMode(const std::string& path)
{
    // The default templates are the program's own files.
    return path == TemplatePath("Default/Default.3dt") || path == TemplatePath("Default/Default.3da")
               ? kPrivateFileMode
               : kNewFileMode;
}

// Fresh starts from empty text, so whatever the target held is replaced. Otherwise the file is
// loaded and its other keys are kept. Returns 1 when the file was written, 0 after showing a
// message.
int CCube::WriteTemplateFile(const std::string& target, bool fresh, bool withData)
{
    // A copy: the target may be m_TemplatePath, which changes below.
    const std::string path = target;
    // All keys are set in memory and the template is written once, whole,
    // beside itself: a failed or killed save leaves the old one as it was.
    CPrivateProfileText keys;
    if (!fresh && !keys.Load(path)) {
        // The reason is taken from errno, so no other call should be put between the load and this
        // message.
        ShowMessage("Unable to save template %s: it cannot be read (%s). The template was not changed.", path.c_str(),
                    std::strerror(errno));
        return 0;
    }
    if (withData)
        PutDataKeys(keys, kCubeSection);
    PutGraphicsKeys(keys, kCubeSection);
    std::string error;
    if (!WriteFileSafely(path, keys.Text(), &error, NewFileMode(path))) {
        ShowMessage("%s", error.c_str());
        return 0;
    }
    // Changes after a successful write, so a failed save leaves later saves and reads on the
    // previous template.
    m_TemplatePath = path;
    return 1;
}

int CCube::SaveNewGraphicsTemplate(const std::string& path) { return WriteTemplateFile(path, true, false); }

int CCube::SaveNewAnimationTemplate(const std::string& path) { return WriteTemplateFile(path, true, true); }

int CCube::SaveGraphicsTemplate() { return WriteTemplateFile(m_TemplatePath, false, false); }

// Writes the graphics keys along with the animation's, as LoadAnimationTemplate reads both groups
// from one file.
int CCube::SaveAnimationTemplate() { return WriteTemplateFile(m_TemplatePath, false, true); }
