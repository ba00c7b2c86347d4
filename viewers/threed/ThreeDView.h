#pragma once
// The 3D viewer window: analysis results as 3D histograms and the
// population-activity animation, drawn with OpenGL 1.x on a compatibility
// context. It owns its settings element (CCube), the matrices and the
// drawing record; print, clipboard, bitmap files and AVI frames are drawn
// off screen into a square framebuffer.

#include "document/DocViews.h"
#include "graphics/ActivityAnimation.h"
#include "graphics/Cube.h"
#include "graphics/SceneData.h"
#include "graphics/SceneMatrix.h"
#include "io/AviWriter.h"
#include "models/ControlGridModel.h"
#include "platform/CommandIds.h"
#include "viewers/threed/GlFont.h"
#include "viewers/threed/GlScene.h"
#include "widgets/CommandTarget.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBlock;
class CQelDoc;
class IAppShell;
class QMdiSubWindow;
class QMenu;
class QPrinter;

// The settings of the "3D View Properties" sheet.
struct GLSheetData {
    int m_GraphType = -1;
    int m_Light = 0;
    int m_DrawLines = 0;
    double m_LightX = 0, m_LightY = 0, m_LightZ = 0;
    int m_Smooth = 0;
    double m_SmWidth = 0;
    double m_ZDist = 0;
    double m_ZMax = 0;
    double m_ZMin = 0;
    unsigned m_Colors[8] = {};
    int m_ColScale = 0;
};

// The "Save Animation" dialog's fields.
struct AviDialogData {
    std::string m_FileName;
    int m_FrameSize = 800;
    int m_FramesPerSecond = 20;
};

class C3DView : public QOpenGLWidget,
                public IDocView,
                public IDocFrame,
                public ICubeOwner,
                public IGridView,
                public ICommandTarget {
    Q_OBJECT

public:
    enum : int {
        kGraphicsParametersCommand = CommandId::kGraphicsParameters3D,
        kApply3DTemplateCommand = CommandId::kApply3DTemplate,
        kSaveAsNew3DTemplateCommand = CommandId::kSaveAsNew3DTemplate,
        kSaveCurrent3DTemplateCommand = CommandId::kSaveCurrent3DTemplate,
        kSaveAsNewAnimationTemplateCommand = CommandId::kSaveAsNewAnimationTemplate,
        kSaveCurrentAnimationTemplateCommand = CommandId::kSaveCurrentAnimationTemplate,
        kSaveAnimationAviCommand = CommandId::kSaveAnimationAvi,
        kCopyCommand = CommandId::kEditCopy,
        kCopyGraphicsCommand = CommandId::kCopyGraphics,
        kSaveGraphicsCommand = CommandId::kSaveGraphics,
        kPrintDirectCommand = CommandId::kFilePrintDirect,
        kAnimationTimerMs = 40,
    };

    // The shell is the application the viewer lives in (null: it stands alone).
    C3DView(CQelDoc* doc, IAppShell* shell, QWidget* parent = nullptr);
    ~C3DView() override;

    // What the window shows once it is placed (histograms of a block, or the
    // animation of a document), picked up by OnInitialUpdate.
    void SetInitialRequest(CBlock* block, int variations, CQelDoc* animationDoc, int animation,
                           const std::string& templatePath);
    void OnInitialUpdate();
    void OnActivateView();

    // Data (histograms)
    void SetHistogramData(CBlock* block, int variations);
    // The matrix, names and ranges of built data (a refused or empty one
    // leaves the picture as it was).
    void ShowHistogramData(SceneHistogramData d);
    void RefreshData() override;
    void SmoothMatrix();
    bool AllocateMatrices(int nx, int ny);
    // Templates
    int Apply3DTemplate(const std::string& path);
    int ApplyAnimationTemplate(const std::string& path);
    std::string GetTemplateName() const;
    void OnApply3DTemplate();
    void OnSaveAsNew3DTemplate();
    void OnSaveCurrent3DTemplate();
    void OnSaveAsNewAnimationTemplate();
    void OnSaveCurrentAnimationTemplate();
    void OnGraphicsParameters() override;
    // Animation
    void SetupAnimation(CQelDoc* doc);
    void PrepareAnimationData();
    void StartAnimation() override;
    void PauseAnimation() override;
    void StopAnimation() override;
    void StepAnimation() override;
    void StepFrame(bool redraw, bool wrap);
    void OnAnimationTimer();
    int StartAnimationTimer(int ms);
    void StopAnimationTimer();
    void ComputeVertexNormals();
    void OnSaveAnimationAvi() override;
    // Output
    // The scene at the side's size, as the print bitmap or an AVI frame.
    QImage RenderImage(int side, int target, std::string& error);
    int PrintBitmapSide() const;
    void OnEditCopy();
    void OnSaveGraphics();
    void PrintTo(QPrinter& printer);
    // The printed square on a page of that many device pixels.
    static QRect PrintSquare(int pageWidth, int pageHeight);
    // The scene as it would be drawn now.
    GlScene BuildScene(int target);

    bool IsDocumentOpen(const CQelDoc* doc) const override;
    CCube& Cube() { return m_Cube; }
    CQelDoc* Document() const { return m_Doc; }
    const CSceneMatrix& SourceMatrix() const { return m_Source; }
    const CSceneMatrix& DisplayMatrix() const { return m_Display; }
    double m_RotX = -65.0;
    double m_RotZ = -35.0;
    double m_XMin = -1, m_XMax = 1, m_YMin = -1, m_YMax = 1;
    std::vector<std::string> m_Names;
    std::string m_3DTemplateName = "Default";
    std::string m_AnimationTemplateName = "Default";
    // Animation state
    std::vector<NeuronSeries> m_Series;
    int m_Frame = 0;
    int m_Frames = 0;
    int m_Running = 0;
    int m_Recording = 0;
    std::string m_TimeText;
    CAnimationTimeText m_TimeFormat;
    std::string m_AVIFileName;
    int m_AVIFrameSize = 0;
    bool IsTimerActive() const { return m_Timer.isActive(); }

    // Hooks the tests replace: file dialogs (empty: cancelled), the two
    // dialogs (false: cancelled), the printer run.
    std::function<std::string(const std::string& caption, const std::string& folder, const std::string& filter,
                              const std::string& extension, bool save)>
        m_RunFileDialog;
    std::function<bool(AviDialogData&)> m_RunAviDialog;
    std::function<bool(GLSheetData&)> m_RunGraphicsSheet;
    std::function<bool(QPrinter&)> m_RunPrintDialog;

    // IDocView, IDocFrame
    DocViewKind GetViewKind() const override { return DocViewKind::Viewer3D; }
    IDocFrame* GetFrame() override { return this; }
    void OnDocumentUpdate(int hint) override;
    void Activate() override;
    void Close() override;
    // IGridView
    IDocData* GetGridDocument() override;
    bool IsGraphView() const override { return false; }
    void InvalidateView() override { update(); }
    void ShowNumericalResults() override {}
    void CutSelectedElement() override {}
    // ICommandTarget
    bool IsCommandEnabled(int id) const override;
    void OnCommand(int id) override;
    QMenu* CreateContextMenu();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

private:
    // again: the window is shown again, and what the user changed in the
    // grid and has not applied stays.
    void ShowCubeParameters(bool again = false);
    QMdiSubWindow* SubWindow() const;
    std::string AskTemplatePath(bool animation, bool save);
    void ExportAviFrames();
    void EndRecording();
    void ReleaseGl();

    CQelDoc* m_Doc;
    IAppShell* m_Shell;
    CCube m_Cube;
    CSceneMatrix m_Source, m_Display, m_NormalX, m_NormalY, m_NormalZ;
    int m_MeshDirty = 1;
    CGlFont m_WindowFont;
    bool m_GlReady = false;
    bool m_Dragging = false;
    QPoint m_LastPoint;
    QTimer m_Timer;
    std::unique_ptr<CAviWriter> m_Avi;
    // The pending request of SetInitialRequest.
    CBlock* m_InitBlock = nullptr;
    int m_InitVariations = 0;
    CQelDoc* m_InitAnimationDoc = nullptr;
    int m_InitAnimation = 0;
    std::string m_InitTemplatePath;
};

// The document's 3D windows (the document's Open3DView and
// OpenActivityAnimation): an open 3D view of the document is reused.
void Open3DView(CQelDoc* doc, CBlock* block, int variations, const std::string* templatePath, IAppShell* shell);
void OpenActivityAnimation(CQelDoc* doc, const std::string& templatePath, IAppShell* shell);
// The 3D view of the document, or null.
C3DView* Find3DView(CQelDoc* doc);
