#pragma once
// The settings element of a 3D view: graph type, smoothing, Z range,
// colours, light and labels, and in animation mode the data settings of the
// activity animation. It is never drawn; it is an element so that the
// Parameters grid shows and edits it, and it reads and writes the .3dt and
// .3da templates.

#include "graphics/ActivityAnimation.h"
#include "graphics/Element.h"
#include "graphics/GridViewerElement.h"

#include <string>

class CPrivateProfileText;
class CQelDoc;

// What the cube needs of the 3D view that embeds it.
class ICubeOwner {
public:
    virtual ~ICubeOwner() = default;
    virtual void RefreshData() = 0;
    virtual void StartAnimation() = 0;
    virtual void PauseAnimation() = 0;
    virtual void StopAnimation() = 0;
    virtual void StepAnimation() = 0;
    virtual void OnGraphicsParameters() = 0;
    virtual void OnSaveAnimationAvi() = 0;
    // The document is still open.
    virtual bool IsDocumentOpen(const CQelDoc* doc) const = 0;
};

inline constexpr const char* kCubeSection = "this template";

// An animation bin is a finite number of seconds greater than 0, and not so
// small that a template's 15 decimals write it as 0 (at least 1e-15).
bool IsValidAnimationBin(double seconds);

// Why a template cannot be loaded for a number key (the graphics keys, and
// with withData the animation's): the sentence that names the first key
// whose text begins as a number but does not read as one whole ("1e400x",
// "0x1p+1024", "nan"), or holds one beyond what the key keeps ("1e400",
// "inf", "1e-400", a whole number past 32 bits). Empty when there is none;
// a word that is no number ("abc") reads as the key's default.
std::string RefusedTemplateNumber(const std::string& path, bool withData);

class CCube : public CElement, public IGridViewerElement {
    QEL_DECLARE_DYNCREATE(CCube);

public:
    CCube();
    ~CCube() override = default;

    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;
    int IsAnimationMode() const override { return m_AnimationMode; }
    void OnParameterCommand(int index) override;

    void ReadGraphicsKeys(const std::string& section);
    void WriteGraphicsKeys(const std::string& section);
    void ReadDataKeys(const std::string& section);
    void WriteDataKeys(const std::string& section);
    int LoadGraphicsTemplate(const std::string& path);
    int LoadAnimationTemplate(const std::string& path);
    // Saves replace the template whole once all its keys are written; a
    // failure is shown, leaves the old template as it was and gives 0.
    int SaveNewGraphicsTemplate(const std::string& path);
    int SaveNewAnimationTemplate(const std::string& path);
    int SaveGraphicsTemplate();
    int SaveAnimationTemplate();

    // The templates folder followed by the name (e.g. "Default/Default.3da").
    static std::string TemplatePath(const std::string& name);
    // The document, or null once it has closed (then forgotten).
    CQelDoc* ValidDocument();
    AnimationSettings GetAnimationSettings() const;

    ICubeOwner* m_pOwner = nullptr;
    std::string m_TemplatePath;
    std::string m_ReadBuffer;
    int m_AdjustGraphicsIndex = -1;
    int m_AVIIndex = -1;
    int m_DataIndex = -1;
    int m_AnimationMode = 0;
    CQelDoc* m_pDoc = nullptr;
    int m_Reference = 0;
    int m_DataType = 0;
    double m_Start = 0.0;
    double m_Bin = 10.0;
    double m_Shift = 1.0;
    int m_NShifts = 100;
    int m_TimeSmooth = 1;
    double m_TimeSmoothWidth = 3.0;
    int m_NXAnim = 20;
    int m_NYAnim = 20;
    int m_SqAnim = 5;
    int m_Loop = 0;
    int m_GraphType = 3;
    int m_Smooth = 0;
    double m_SmWidth = 3.0;
    double m_ZMin = 0.0;
    double m_ZMax = 2.0;
    COLORREF m_Backcolor = 0;
    COLORREF m_Linecolor = 16777215;
    COLORREF m_Fillcolor = 12632256;
    COLORREF m_Textcolor = 16777215;
    COLORREF m_Axescolor = 65280;
    COLORREF m_Dashcolor = 16777215;
    COLORREF m_ZFromcolor = 255;
    COLORREF m_ZTocolor = 65535;
    std::string m_Title = "3D View";
    double m_Titlesize = 0.2;
    double m_Namesize = 0.15;
    double m_ZDist = 6.0;
    int m_Light = 0;
    int m_ColScale = 1;
    int m_DrawLabels = 1;
    double m_LightX = 5.0;
    double m_LightY = 5.0;
    double m_LightZ = 5.0;
    int m_DrawLines = 1;

protected:
    int KindCode() const override { return KIND_CUBE; }

private:
    int ReadInt(const std::string& section, const char* key, int def);
    double ReadDouble(const std::string& section, const char* key, double def);
    // Sets the keys in the template's text (empty when `fresh`, else the
    // template's) and writes it in place of `target` once, whole;
    // m_TemplatePath then names it, and is left as it was on a failure.
    int WriteTemplateFile(const std::string& target, bool fresh, bool withData);
    void PutGraphicsKeys(CPrivateProfileText& keys, const std::string& section);
    void PutDataKeys(CPrivateProfileText& keys, const std::string& section);
    static void PutText(CPrivateProfileText& keys, const std::string& section, const char* key,
                        const std::string& value);
    static void PutInt(CPrivateProfileText& keys, const std::string& section, const char* key, int value);
    static void PutDouble(CPrivateProfileText& keys, const std::string& section, const char* key, double value);
    // The mode a template that was not there is made with: the default
    // templates are the user's alone.
    static unsigned NewFileMode(const std::string& path);
    void AfterApply();
};
