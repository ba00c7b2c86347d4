/*
 * Finds the help context number of a dialog or page. DialogHelpContext takes an explicit property
 * first, then looks up the widget's object name and last its C++ class name in a fixed table of
 * resource numbers. Numbers from the table are shifted by kHelpResourceBase, while a number from
 * the property is returned unchanged.
 */
#include "qtplatform/HelpContexts.h"

#include <QVariant>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

// The table is built on the first call. Its std::less<> comparison lets find take the string_view
// without making a std::string. Names must match exactly, including case, and since no entry is 0,
// that value can stand for "not found".
int DialogResourceId(std::string_view className)
{
    // The templates of the dialogs and pages, by class.
    static const std::map<std::string, int, std::less<>> resources = {
      {"CAVIDialog", 299},
      {"CAboutDlg", 100},
      {"CAddIntAndColor", 351},
      {"CAddPopDlg", 218},
      {"CAutoPage", 196},
      {"CBlockPage", 200},
      {"CBlockRowColLabelProp", 405},
      {"CBurstPage", 211},
      {"CCEDImpPage", 242},
      {"CCoherencePage", 399},
      {"CColorScaleDlg", 324},
      {"CContTextImp", 246},
      {"CCoordPage", 107},
      {"CCopyVarsDlg", 261},
      {"CCorrContPage", 245},
      {"CCumActPage", 402},
      {"CDelVarsDlg", 238},
      {"CDistPage", 205},
      {"CEpochsDlg", 308},
      {"CEpochsPage", 398},
      {"CExcelExportDlg", 307},
      {"CExcelPage", 212},
      {"CExtractPosDataDlg", 541},
      {"CFileErrorsWarningDlg", 323},
      {"CFilterSelDlg", 257},
      {"CFontsAutoScaleDlg", 260},
      {"CGLColPage", 234},
      {"CGLGenPage", 233},
      {"CGLabelDlg", 190},
      {"CGetFromML", 264},
      {"CGraphGrid", 113},
      {"CGraphProp2", 184},
      {"CGraphProp3", 401},
      {"CHistPeakDlg", 353},
      {"CIIHPropPage", 195},
      {"CITCPage", 395},
      {"CIVTPage", 393},
      {"CImportMatlabVarDlg", 356},
      {"CInstFreqPage", 392},
      {"CJPPage", 202},
      {"CLabelsDlg", 189},
      {"CLineProp", 109},
      {"CLynxPage", 394},
      {"CMCSPage", 396},
      {"CMCorPage", 266},
      {"CMLPropPage", 194},
      {"CMPageSetup", 117},
      {"CMarkersDlgGrid", 355},
      {"CMergeDlg", 124},
      {"CMessageBoxDlg", 543},
      {"CNevImpPage", 254},
      {"CNewFileExtensionDlg", 295},
      {"CNewIntDlg", 208},
      {"CNewSelDlg", 314},
      {"CNewVarNameDlg", 352},
      {"CNlynxOnlineOptionsDlg", 540},
      {"COnlineOpDlg", 225},
      {"CPCAPage", 220},
      {"CPERasPage", 201},
      {"CPPTdlg", 301},
      {"CPeriPage", 197},
      {"CPeriRasterBackgroundDlg", 350},
      {"CPeriRasterGraphDlg", 404},
      {"CPeriTimePage", 223},
      {"CPlacePage", 263},
      {"CPlxImpPage", 240},
      {"CPoinPage", 204},
      {"CPosDlg", 232},
      {"CPostProcPage", 193},
      {"CPrePage2", 258},
      {"CPreProcPage1", 255},
      {"CRCESamplingInterval", 316},
      {"CRasterPage", 199},
      {"CRateHistPage", 191},
      {"CRectProp", 112},
      {"CRefSelDlg", 171},
      {"CRegPage", 249},
      {"CRowParDlg", 170},
      {"CScriptParsDlg", 119},
      {"CSelVarsDlg", 219},
      {"CShufPage1", 256},
      {"CSpecrPage2", 243},
      {"CSpectrogramPage", 535},
      {"CSplitDlg", 247},
      {"CSwitchDlg", 187},
      {"CTemplateSaveOptionsDlg", 297},
      {"CTextExpDlg", 239},
      {"CTextImpDlg", 214},
      {"CTextProp", 108},
      {"CTrialPage", 206},
      {"CUniqNameDlg", 244},
      {"CWhatsNewDlg", 253},
      {"CXLineProp", 110},
      {"CXNumProp", 111},
      {"CYAxisMinMaxPage", 544},
      {"CYNumProp", 121}};
    const auto found = resources.find(className);
    return found == resources.end() ? 0 : found->second;
}

namespace {

// The C++ class of a widget without its namespaces.
std::string ClassNameOf(const QWidget& widget)
{
    // QWidget is polymorphic, so typeid on the reference gives the class of the actual object. A
    // class derived from a listed one therefore yields its own name and needs its own entry in the
    // table.
    const char* mangled = typeid(widget).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free and not
    // with delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Keeps what follows the last "::": for "qel::CNewIntDlg", scope is 3 and the name starts at
    // 5, giving "CNewIntDlg". The table holds bare class names, so a qualified one would not be
    // found.
    const size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

} // namespace

int DialogHelpContext(const QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant context = widget->property("helpContext");
    // A property that is 0 or not a number counts as not set, and the search goes on by name.
    if (context.isValid() && context.toInt() != 0)
        return context.toInt();
    // The object name comes before the class, so a widget of a general class can have a dialog's
    // topic by bearing that dialog's class name.
    int id = DialogResourceId(widget->objectName().toStdString());
    if (id == 0)
        id = DialogResourceId(ClassNameOf(*widget));
    // The 0 is kept apart so that an unknown widget does not yield the bare base as a context.
    // CNewIntDlg has resource 208 and gives 0x20000 + 208 = 0x200D0.
    return id == 0 ? 0 : kHelpResourceBase + id;
}
