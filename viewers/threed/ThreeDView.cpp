/*
 * Shows a matrix of values as a 3D scene in a Qt OpenGL widget, taken either from a block's
 * histogram or from frames of an activity animation. Data runs from m_Source through SmoothMatrix
 * into m_Display, then into the normals, and BuildScene hands the lot to the drawing code, on
 * screen or offscreen for print, clipboard, bitmap and AVI. Settings live in m_Cube, which the
 * parameter grid, templates and graphics sheet edit. m_MeshDirty marks stale normals, while
 * m_Running, m_Recording and g_Drawing decide which actions may go ahead. A new window needs
 * SetInitialRequest before OnInitialUpdate.
 */
#include "viewers/threed/ThreeDView.h"

#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "graphics/SceneData.h"
#include "io/BmpWriter.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryStatus.h"
#include "platform/Options.h"
#include "viewers/threed/GLPages.h"
#include "viewers/threed/GlOffscreen.h"
#include "widgets/DocumentViews.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Drawing and printing are never nested, across all 3D views.
bool g_Drawing = false;

// Drops the folder and what follows the last dot only, so "a/b.c.3dt" gives "b.c".
std::string FileTitle(const std::string& path) { return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString(); }

int AlwaysSaveDefPars() { return GetCoreOptions().m_AlwaysSaveDefPars; }

} // namespace

// The format has to be set before Qt creates the context, hence in the constructor. A 20 by 20 set
// of matrices gives the first frames something to draw before data arrives. ComputeVertexNormals
// clears m_MeshDirty, so it is set again afterwards to have the first draw work the normals out
// anew.
C3DView::C3DView(CQelDoc* doc, IAppShell* shell, QWidget* parent) : QOpenGLWidget(parent), m_Doc(doc), m_Shell(shell)
{
    setFormat(GlViewerFormat());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    m_Cube.m_pOwner = this;
    AllocateMatrices(20, 20);
    SmoothMatrix();
    ComputeVertexNormals();
    m_MeshDirty = 1;
    m_Timer.setTimerType(Qt::PreciseTimer);
    connect(&m_Timer, &QTimer::timeout, this, &C3DView::OnAnimationTimer);
    if (m_Doc)
        m_Doc->AddView(this);
}

// The order matters: the timer stops before anything it uses goes away, an open AVI is closed, and
// the GL objects are released while the widget still has its context. The document comes last, as
// letting go of it may close it, so m_Doc must not be used after that.
C3DView::~C3DView()
{
    StopAnimationTimer();
    if (m_Avi) {
        // Filled by Close but not shown, as the window is already going away.
        std::string error;
        m_Avi->Close(error);
    }
    ReleaseGl();
    m_Cube.m_pOwner = nullptr;
    if (IAppShell* shell = m_Shell) {
        // The last window of a document closes the document.
        if (shell->IsValidDocument(m_Doc))
            ReleaseDocumentView(m_Doc, this);
        shell->OnViewClosed(this);
    } else if (m_Doc) {
        // Without a shell there is no list of open documents to ask, so this undoes the
        // constructor's AddView directly.
        m_Doc->RemoveView(this);
    }
}

// Glyphs can only be deleted with the context that made them current. m_GlReady is set by
// initializeGL, so a view that was never shown has nothing to release, and a second call does
// nothing.
void C3DView::ReleaseGl()
{
    if (!m_GlReady)
        return;
    makeCurrent();
    m_WindowFont.Destroy();
    doneCurrent();
    m_GlReady = false;
}

// With a shell the pointer is looked up among the open documents, so one kept from earlier can be
// tested after its document has closed. Without a shell only the view's own document counts as
// open.
bool C3DView::IsDocumentOpen(const CQelDoc* doc) const
{
    if (!doc)
        return false;
    IAppShell* shell = m_Shell;
    return shell ? shell->IsValidDocument(doc) : doc == m_Doc;
}

IDocData* C3DView::GetGridDocument() { return IsDocumentOpen(m_Doc) ? m_Doc : nullptr; }

void C3DView::OnDocumentUpdate(int) {}

// Walks up the parents to the MDI frame around this view. The result is null when the view is not
// inside one; Activate then does nothing and Close closes the widget itself.
QMdiSubWindow* C3DView::SubWindow() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

void C3DView::Activate()
{
    if (QMdiSubWindow* sub = SubWindow(); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

void C3DView::Close()
{
    if (QMdiSubWindow* sub = SubWindow())
        sub->close();
    else
        close();
}

// Does nothing without a shell. Both calls pass a pointer to m_Cube, so the grid works on the
// view's own settings, not on a copy.
void C3DView::ShowCubeParameters(bool again)
{
    IAppShell* shell = m_Shell;
    if (!shell)
        return;
    if (again)
        shell->ShowParametersAgain(&m_Cube, this, nullptr, 2);
    else
        shell->ShowParameters(&m_Cube, this, nullptr, 2);
}

// ---- Window set-up

void C3DView::SetInitialRequest(CBlock* block, int variations, CQelDoc* animationDoc, int animation,
                                const std::string& templatePath)
{
    // Only stores what to show. OnInitialUpdate acts on it later, once the view has been handed to
    // the shell's window.
    m_InitBlock = block;
    m_InitVariations = variations;
    m_InitAnimationDoc = animationDoc;
    m_InitAnimation = animation;
    m_InitTemplatePath = templatePath;
}

void C3DView::OnInitialUpdate()
{
    const std::string title = FormatString("%s: 3D Viewer", m_Doc ? m_Doc->GetTitle().c_str() : "");
    setWindowTitle(QString::fromStdString(title));
    if (QMdiSubWindow* sub = SubWindow()) {
        sub->setWindowTitle(QString::fromStdString(title));
        // The signal also comes for minimising, maximising and the like, so only the change from
        // inactive to active counts as activation.
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                OnActivateView();
        });
    }
    if (IAppShell* shell = m_Shell)
        shell->PostRedrawTabs();
    // An animation request wins over a block. The template is applied after the data, so what it
    // sets replaces what the data put into m_Cube.
    if (m_InitAnimation) {
        SetupAnimation(m_InitAnimationDoc);
        if (!m_InitTemplatePath.empty())
            ApplyAnimationTemplate(m_InitTemplatePath);
    } else if (m_InitBlock) {
        SetHistogramData(m_InitBlock, m_InitVariations);
        if (!m_InitTemplatePath.empty())
            Apply3DTemplate(m_InitTemplatePath);
    }
    // The request is used up here, so no block or document pointer is kept that could outlive its
    // object.
    SetInitialRequest(nullptr, 0, nullptr, 0, std::string());
}

// Clears the selection bar's target, as a 3D view offers none, and brings this view's parameters
// back unless the grid dialog is open.
void C3DView::OnActivateView()
{
    IAppShell* shell = m_Shell;
    if (!shell)
        return;
    shell->SetVarSelBarTarget(nullptr, nullptr);
    if (!shell->IsGridDialogOpen())
        ShowCubeParameters(true);
}

bool C3DView::event(QEvent* e)
{
    // Qt sends WindowActivate to every widget of the main window when the program gets the focus
    // back. Only the view in the active MDI window may react, or several 3D views would compete
    // for the parameter grid.
    if (e->type() == QEvent::WindowActivate && SubWindow() && SubWindow()->mdiArea() &&
        SubWindow()->mdiArea()->activeSubWindow() == SubWindow())
        OnActivateView();
    return QOpenGLWidget::event(e);
}

// ---- OpenGL

void C3DView::initializeGL()
{
    // Missing fonts are reported but do not stop the set-up: the scene is still drawn, and
    // m_GlReady is set so that ReleaseGl runs.
    if (!m_WindowFont.Create())
        ShowMessage("Unable to create OpenGL fonts");
    m_GlReady = true;
}

void C3DView::resizeGL(int w, int h)
{
    // Qt gives logical sizes while the viewport needs device pixels: a width of 400 at a ratio of
    // 1.5 becomes 600. Empty sizes are skipped.
    if (w > 0 && h > 0)
        GlResize(static_cast<int>(w * devicePixelRatioF()), static_cast<int>(h * devicePixelRatioF()));
}

// Settings and texts are copied, but the matrices, normals and m_MeshDirty are passed as pointers
// into this view. The scene must therefore be drawn before any matrix is replaced and must not
// outlive the view. m_Font stays null here because glyphs belong to one context; paintGL adds its
// own.
GlScene C3DView::BuildScene(int target)
{
    GlScene s;
    // The order must be that of GlColorIndex, as the drawing code picks colours by position: index
    // 4 is GLC_AXES, so the axes colour stands fifth.
    const unsigned colors[8] = {m_Cube.m_Backcolor, m_Cube.m_Linecolor, m_Cube.m_Fillcolor, m_Cube.m_Textcolor,
                                m_Cube.m_Axescolor, m_Cube.m_Dashcolor, m_Cube.m_ZFromcolor, m_Cube.m_ZTocolor};
    for (int k = 0; k < 8; ++k)
        ColorToGl(colors[k], s.m_Colors[k]);
    s.m_LightPosition[0] = static_cast<float>(m_Cube.m_LightX);
    s.m_LightPosition[1] = static_cast<float>(m_Cube.m_LightY);
    s.m_LightPosition[2] = static_cast<float>(m_Cube.m_LightZ);
    s.m_DrawLabels = m_Cube.m_DrawLabels;
    s.m_Title = m_Cube.m_Title.substr(0, 127);
    s.m_TitleSize = m_Cube.m_Titlesize;
    s.m_Names = m_Names;
    s.m_LabelSize = m_Cube.m_Namesize;
    s.m_Distance = m_Cube.m_ZDist;
    s.m_RotX = m_RotX;
    s.m_RotZ = m_RotZ;
    s.m_XMin = m_XMin;
    s.m_XMax = m_XMax;
    s.m_YMin = m_YMin;
    s.m_YMax = m_YMax;
    s.m_ZMin = m_Cube.m_ZMin;
    s.m_ZMax = m_Cube.m_ZMax;
    // The grid size comes from the matrix that is drawn, so it cannot disagree with m_Values.
    s.m_NX = m_Display.NX();
    s.m_NY = m_Display.NY();
    s.m_GraphType = m_Cube.m_GraphType;
    s.m_Values = &m_Display;
    s.m_NormalX = &m_NormalX;
    s.m_NormalY = &m_NormalY;
    s.m_NormalZ = &m_NormalZ;
    s.m_MeshDirty = &m_MeshDirty;
    s.m_Light = m_Cube.m_Light;
    s.m_ColorScale = m_Cube.m_ColScale;
    s.m_DrawLines = m_Cube.m_DrawLines;
    s.m_Target = target;
    s.m_AnimationMode = m_Cube.m_AnimationMode;
    s.m_TimeText = m_TimeText.substr(0, 31);
    return s;
}

void C3DView::paintGL()
{
    // A paint that arrives while another 3D scene is being drawn is dropped, not queued. Code that
    // sets g_Drawing for long work calls update() afterwards to make up for it.
    if (g_Drawing)
        return;
    g_Drawing = true;
    // The viewport is set again for each frame, so a frame does not depend on what an earlier
    // resize left behind.
    GlResize(static_cast<int>(width() * devicePixelRatioF()), static_cast<int>(height() * devicePixelRatioF()));
    GlScene scene = BuildScene(GL_TARGET_WINDOW);
    scene.m_Font = &m_WindowFont;
    GlDrawScene(scene);
    g_Drawing = false;
}

// Draws the scene into a square of side by side pixels in a context of its own, so the window's
// size and contents play no part. Callers detect failure by a null image.
QImage C3DView::RenderImage(int side, int target, std::string& error)
{
    CGlOffscreen offscreen;
    if (!offscreen.Create(side, error))
        return QImage();
    // Holds off paintGL in every 3D view until the offscreen frame is finished.
    g_Drawing = true;
    QImage image = offscreen.Render(BuildScene(target));
    g_Drawing = false;
    if (image.isNull())
        error = "Unable to create bitmap to copy window contents";
    return image;
}

// ---- Matrices and histogram data

bool C3DView::AllocateMatrices(int nx, int ny)
{
    // The old matrices go first: the room asked for is that of the new
    // ones alone.
    for (CSceneMatrix* old : {&m_Source, &m_Display, &m_NormalX, &m_NormalY, &m_NormalZ})
        *old = CSceneMatrix();
    // All five are allocated before any is kept, so the members are either all of the new size or
    // all empty, never a mixture. Unlike ShowHistogramData, a failure here loses the old picture.
    CSceneMatrix m[5];
    for (CSceneMatrix& one : m)
        if (!one.Allocate(nx, ny)) {
            ShowMessage("%s", MatrixAllocationMessage(nx, ny).c_str());
            return false;
        }
    m_Source = std::move(m[0]);
    m_Display = std::move(m[1]);
    m_NormalX = std::move(m[2]);
    m_NormalY = std::move(m[3]);
    m_NormalZ = std::move(m[4]);
    return true;
}

// Starts from m_Source each time and writes only m_Display, so changing the width and calling
// again does not smooth what was already smoothed. Normals are not touched: the caller marks them
// stale or recomputes them.
void C3DView::SmoothMatrix()
{
    // A radius of 0 or less smooths nothing.
    SmoothSceneMatrix(m_Source, m_Cube.m_Smooth == 1 ? m_Cube.m_SmWidth : 0.0, m_Display);
}

// Shows a block's histogram and takes the view out of animation mode first, so that no timer tick
// paints a frame over the histogram. A null block changes nothing.
void C3DView::SetHistogramData(CBlock* block, int variations)
{
    if (!block)
        return;
    m_Cube.m_Title = block->GetTitleText();
    if (m_Cube.m_AnimationMode) {
        StopAnimationTimer();
        m_Running = 0;
        m_Cube.m_AnimationMode = 0;
    }
    ShowHistogramData(
        BuildSceneHistogramData(block->m_Type, block->m_Results, block->m_FirstGraph, block->m_ClickedGraph, variations));
}

// Takes the data by value so that its matrix can be moved instead of copied. An error message ends
// the call with the view unchanged. The two flags are independent: m_Built replaces the picture,
// m_Shown brings up the parameters.
void C3DView::ShowHistogramData(SceneHistogramData d)
{
    if (!d.m_Error.empty()) {
        ShowMessage("%s", d.m_Error.c_str());
        return;
    }
    if (d.m_Built) {
        // The new matrices are made beside the old ones, which costs room for both but keeps the
        // present picture when an allocation fails.
        CSceneMatrix display, nx, ny, nz;
        if (!display.Allocate(d.m_Source.NX(), d.m_Source.NY()) || !nx.Allocate(d.m_Source.NX(), d.m_Source.NY()) ||
            !ny.Allocate(d.m_Source.NX(), d.m_Source.NY()) || !nz.Allocate(d.m_Source.NX(), d.m_Source.NY())) {
            ShowMessage("%s", MatrixAllocationMessage(d.m_Source.NX(), d.m_Source.NY()).c_str());
            return;
        }
        // The source may only be moved now, since its size was needed for the allocations and
        // their message above.
        m_Source = std::move(d.m_Source);
        m_Display = std::move(display);
        m_NormalX = std::move(nx);
        m_NormalY = std::move(ny);
        m_NormalZ = std::move(nz);
        m_Names = d.m_Names;
        m_XMin = d.m_XMin;
        m_XMax = d.m_XMax;
        m_YMin = d.m_YMin;
        m_YMax = d.m_YMax;
        m_Cube.m_ZMin = d.m_ZMin;
        m_Cube.m_ZMax = d.m_ZMax;
        SmoothMatrix();
        m_MeshDirty = 1;
        update();
    }
    if (d.m_Shown)
        ShowCubeParameters();
}

// Brings the picture in line with changed settings. In animation mode setting m_Frames to 0 also
// declares the prepared series out of date, so the next start or step prepares it again. During an
// export it does nothing, as that would pull the frames from under the recording loop.
void C3DView::RefreshData()
{
    if (m_Recording)
        return;
    SmoothMatrix();
    m_MeshDirty = 1;
    if (m_Cube.m_AnimationMode) {
        StopAnimationTimer();
        m_Running = 0;
        m_Frames = 0;
    }
    update();
}

// Works from m_Display, so SmoothMatrix must have run first. Clearing the flag tells the next draw
// that the normals are current.
void C3DView::ComputeVertexNormals()
{
    PrepareSceneNormals(m_Display, m_Cube.m_ZMin, m_Cube.m_ZMax, m_Cube.m_GraphType, true, m_NormalX, m_NormalY,
                        m_NormalZ);
    m_MeshDirty = 0;
}

// ---- Templates

std::string C3DView::GetTemplateName() const
{
    return m_Cube.m_AnimationMode ? m_AnimationTemplateName : m_3DTemplateName;
}

// Returns 1 when the template was loaded, 0 when it could not be or an export is running; then the
// names stay as they were. RefreshData follows because the template may change the smoothing.
int C3DView::Apply3DTemplate(const std::string& path)
{
    if (m_Recording || !m_Cube.LoadGraphicsTemplate(path))
        return 0;
    m_Cube.m_Name = m_3DTemplateName = FileTitle(path);
    ShowCubeParameters();
    RefreshData();
    return 1;
}

int C3DView::ApplyAnimationTemplate(const std::string& path)
{
    if (m_Recording || !m_Cube.LoadAnimationTemplate(path))
        return 0;
    m_Cube.m_Name = m_AnimationTemplateName = FileTitle(path);
    ShowCubeParameters();
    RefreshData();
    return 1;
}

// An empty result means the user cancelled. When m_RunFileDialog is set it answers in place of the
// Qt dialog. The default suffix is added by Qt only to names typed without one.
std::string C3DView::AskTemplatePath(bool animation, bool save)
{
    const std::string folder = GetCoreOptions().m_TemplateDir + "3D Templates/";
    const std::string filter = animation ? "Velmora 3D Animation Templates (*.3da);;All Files (*)"
                                         : "Velmora 3D Template Files (*.3dt);;All Files (*)";
    const std::string extension = animation ? "3da" : "3dt";
    const std::string caption = save ? "Save As" : "Open";
    if (m_RunFileDialog)
        return m_RunFileDialog(caption, folder, filter, extension, save);
    QFileDialog dialog(this, QString::fromStdString(caption), QString::fromStdString(folder),
                       QString::fromStdString(filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return dialog.selectedFiles().front().toStdString();
}

void C3DView::OnApply3DTemplate()
{
    if (m_Recording)
        return;
    const std::string path = AskTemplatePath(false, false);
    if (path.empty() || !m_Cube.LoadGraphicsTemplate(path))
        return;
    m_Cube.m_Name = m_3DTemplateName = FileTitle(path);
    ShowCubeParameters();
    RefreshData();
}

void C3DView::OnSaveAsNew3DTemplate()
{
    if (m_Recording)
        return;
    const std::string path = AskTemplatePath(false, true);
    // The name is taken over only after the file was written, so m_Cube never carries the name of
    // a template that failed to save.
    if (path.empty() || !m_Cube.SaveNewGraphicsTemplate(path))
        return;
    if (m_Shell)
        m_Shell->RefreshTemplates();
    m_Cube.m_Name = m_3DTemplateName = FileTitle(path);
    ShowCubeParameters();
}

void C3DView::OnSaveCurrent3DTemplate()
{
    if (!m_Recording)
        m_Cube.SaveGraphicsTemplate();
}

void C3DView::OnSaveCurrentAnimationTemplate()
{
    if (m_Recording)
        return;
    // Runs before the save so that values it puts into m_Cube reach the file.
    if (m_Shell)
        m_Shell->ApplyGridParameters();
    m_Cube.SaveAnimationTemplate();
}

void C3DView::OnSaveAsNewAnimationTemplate()
{
    if (m_Recording)
        return;
    const std::string path = AskTemplatePath(true, true);
    if (path.empty() || !m_Cube.SaveNewAnimationTemplate(path))
        return;
    IAppShell* shell = m_Shell;
    if (shell)
        shell->RefreshTemplates();
    m_Cube.m_Name = FileTitle(path);
    if (shell)
        shell->ApplyGridParameters();
    m_AnimationTemplateName = FileTitle(path);
}

// The sheet works on a copy, so Cancel leaves m_Cube as it was. After OK the values are written
// back, saved to the template if that option is on, and the picture is rebuilt.
void C3DView::OnGraphicsParameters()
{
    if (m_Recording)
        return;
    GLSheetData d;
    d.m_GraphType = m_Cube.m_GraphType;
    d.m_Light = m_Cube.m_Light;
    d.m_DrawLines = m_Cube.m_DrawLines;
    d.m_LightX = m_Cube.m_LightX;
    d.m_LightY = m_Cube.m_LightY;
    d.m_LightZ = m_Cube.m_LightZ;
    d.m_Smooth = m_Cube.m_Smooth;
    d.m_SmWidth = m_Cube.m_SmWidth;
    d.m_ZDist = m_Cube.m_ZDist;
    d.m_ZMin = m_Cube.m_ZMin;
    d.m_ZMax = m_Cube.m_ZMax;
    const unsigned colors[8] = {m_Cube.m_Backcolor, m_Cube.m_Linecolor, m_Cube.m_Fillcolor, m_Cube.m_Textcolor,
                                m_Cube.m_Axescolor, m_Cube.m_Dashcolor, m_Cube.m_ZFromcolor, m_Cube.m_ZTocolor};
    std::copy(std::begin(colors), std::end(colors), d.m_Colors);
    d.m_ColScale = m_Cube.m_ColScale;
    bool ok = false;
    // A set m_RunGraphicsSheet stands in for the property sheet and edits the same data.
    if (m_RunGraphicsSheet) {
        ok = m_RunGraphicsSheet(d);
    } else {
        CGLPropertySheet sheet(this);
        sheet.Load(d);
        ok = sheet.exec() == QDialog::Accepted;
        d = sheet.Data();
    }
    if (!ok)
        return;
    m_Cube.m_GraphType = d.m_GraphType;
    m_Cube.m_Light = d.m_Light;
    m_Cube.m_DrawLines = d.m_DrawLines;
    m_Cube.m_LightX = d.m_LightX;
    m_Cube.m_LightY = d.m_LightY;
    m_Cube.m_LightZ = d.m_LightZ;
    m_Cube.m_Smooth = d.m_Smooth;
    m_Cube.m_SmWidth = d.m_SmWidth;
    m_Cube.m_ZDist = d.m_ZDist;
    m_Cube.m_ZMin = d.m_ZMin;
    m_Cube.m_ZMax = d.m_ZMax;
    // The indexes repeat the order in which the colours were copied out above; both lists have to
    // change together.
    m_Cube.m_Backcolor = d.m_Colors[0];
    m_Cube.m_Linecolor = d.m_Colors[1];
    m_Cube.m_Fillcolor = d.m_Colors[2];
    m_Cube.m_Textcolor = d.m_Colors[3];
    m_Cube.m_Axescolor = d.m_Colors[4];
    m_Cube.m_Dashcolor = d.m_Colors[5];
    m_Cube.m_ZFromcolor = d.m_Colors[6];
    m_Cube.m_ZTocolor = d.m_Colors[7];
    m_Cube.m_ColScale = d.m_ColScale;
    if (m_Cube.m_AnimationMode) {
        if (AlwaysSaveDefPars())
            m_Cube.SaveAnimationTemplate();
        // The animation shows the new settings by moving on one frame. Wrapping goes from the last
        // frame to 0, where an unlooped step would end a running animation. StepFrame smooths by
        // itself, so only the other branch calls SmoothMatrix.
        StepFrame(true, true);
    } else {
        if (AlwaysSaveDefPars())
            m_Cube.SaveGraphicsTemplate();
        SmoothMatrix();
    }
    m_MeshDirty = 1;
    update();
    ShowCubeParameters();
}

// ---- Animation

void C3DView::SetupAnimation(CQelDoc* doc)
{
    // Set first, because RefreshData at the end stops the timer and drops old frames only in
    // animation mode.
    m_Cube.m_AnimationMode = 1;
    m_Cube.m_TemplatePath = CCube::TemplatePath("Default/Default.3da");
    m_Cube.ReadGraphicsKeys(kCubeSection);
    m_Cube.ReadDataKeys(kCubeSection);
    m_Cube.m_pDoc = doc;
    // A document that has closed in the meantime becomes null, and the title then says that no
    // file is specified.
    if (doc && !IsDocumentOpen(doc))
        m_Cube.m_pDoc = nullptr;
    m_Cube.m_Title = m_Cube.m_pDoc ? FormatString("Neuronal Activity, %s", m_Cube.m_pDoc->GetTitle().c_str())
                                   : std::string("Neuronal Activity (no file specified)");
    ShowCubeParameters();
    RefreshData();
}

// Builds the series of all frames for the current settings. m_Frames is zeroed at the start and
// set only near the end, so each early return leaves 0, which StartAnimation reads as no data.
void C3DView::PrepareAnimationData()
{
    CWaitCursor wait;
    m_Series.clear();
    m_Frames = 0;
    CQelDoc* doc = m_Cube.ValidDocument();
    if (!doc)
        return;
    int nx = 0;
    int ny = 0;
    AnimationMatrixSize(m_Cube.m_NXAnim, m_Cube.m_NYAnim, nx, ny);
    const AnimationSettings settings = m_Cube.GetAnimationSettings();
    // The room for the matrices and every frame's values is asked first;
    // what comes in smaller pieces meets the gate as it grows.
    try {
        const CRoomWatch watch;
        // Asking for the whole amount at once makes a series that is too large fail before the old
        // matrices are thrown away.
        AskForRoom(ActivityAnimationBytes(*doc, settings, nx, ny));
        if (!AllocateMatrices(nx, ny))
            return;
        m_Series = PrepareAnimationSeries(*doc, settings);
    } catch (const std::bad_alloc&) {
        m_Series.clear();
        // clear() alone keeps the vector's capacity; shrinking asks for that memory back while it
        // is scarce.
        m_Series.shrink_to_fit();
        ShowMessage("Not enough memory.");
        return;
    }
    // Both axes of an animation run from 0 to 100, and the names of an earlier histogram are
    // dropped so that they do not label it.
    m_XMin = m_YMin = 0.0;
    m_XMax = m_YMax = 100.0;
    m_Names.clear();
    m_Frames = AnimationFrameCount(m_Cube.m_NShifts);
    // The range is taken from the whole series and not from one frame, so heights can be compared
    // from frame to frame.
    AnimationZRange(m_Series, m_Cube.m_ZMin, m_Cube.m_ZMax);
    ShowCubeParameters();
    if (AlwaysSaveDefPars())
        m_Cube.SaveAnimationTemplate();
}

// Advances first and paints afterwards. With 10 frames, a step from frame 9 reaches 10: with wrap
// or looping it becomes 0, otherwise m_Running is cleared, m_Frame stays 10 and the last picture
// remains.
void C3DView::StepFrame(bool redraw, bool wrap)
{
    if (!m_Cube.ValidDocument())
        return;
    ++m_Frame;
    if (m_Frame >= m_Frames) {
        if (wrap || m_Cube.m_Loop) {
            m_Frame = 0;
        } else {
            m_Running = 0;
            return;
        }
    }
    // These three steps depend on one another: the frame fills m_Source, smoothing turns it into
    // m_Display, and the normals are computed from that.
    PaintAnimationFrame(m_Series, m_Frame, m_Cube.m_SqAnim, m_Cube.m_ZMin, m_Source);
    SmoothMatrix();
    ComputeVertexNormals();
    // The time shown is that of the frame: with a start of 100 and a shift of 5, frame 3 gives
    // 115.
    m_TimeText = m_TimeFormat.Format(m_Frame * m_Cube.m_Shift + m_Cube.m_Start);
    if (redraw)
        update();
}

// Starts again from the beginning. The timer is started first, which does no harm because ticks
// are ignored until m_Running is set, and that happens only once frames exist.
void C3DView::StartAnimation()
{
    CQelDoc* doc = m_Cube.ValidDocument();
    if (!doc || !StartAnimationTimer(kAnimationTimerMs))
        return;
    m_Frame = 0;
    m_TimeFormat.Reset();
    if (HasPositionedNeuron(*doc)) {
        // Frames prepared earlier are used again; RefreshData sets the count to 0 when they no
        // longer fit the settings.
        if (m_Frames == 0)
            PrepareAnimationData();
        // No frames: the data could not be had (its message has been shown).
        if (m_Frames == 0) {
            StopAnimationTimer();
            return;
        }
        m_Running = 1;
        return;
    }
    ShowMessage("To view the animation, you need to set\nthe positions of the neurons first.\n\n"
                "To do this, use Edit/Set Positions... menu command.");
    doc->RunPositionsDialog();
}

// Switches between pause and run. m_Frame is kept, so the animation goes on where it stopped. At
// frame 0 there is nothing to pause, and an export cannot be paused.
void C3DView::PauseAnimation()
{
    if (m_Recording || !m_Cube.ValidDocument() || m_Frame == 0)
        return;
    if (m_Running) {
        StopAnimationTimer();
        m_Running = 0;
    } else if (StartAnimationTimer(kAnimationTimerMs)) {
        m_Running = 1;
    }
}

// Also ends an export: the recording loop checks m_Recording after each step and leaves when it
// has been cleared.
void C3DView::StopAnimation()
{
    StopAnimationTimer();
    m_Running = 0;
    if (m_Recording)
        EndRecording();
}

void C3DView::StepAnimation()
{
    if (m_Running)
        return;
    if (m_Frames == 0)
        PrepareAnimationData();
    // A finished run leaves m_Frame equal to m_Frames. Without this reset an unlooped step would
    // only hit the end again and draw nothing.
    if (m_Frame >= m_Frames)
        m_Frame = 0;
    StepFrame(true, false);
}

void C3DView::OnAnimationTimer()
{
    // Frames stand still while the user drags the scene. During an export the recording loop does
    // the stepping, and a tick in between would make the file skip a frame.
    if (m_Cube.m_AnimationMode && m_Cube.ValidDocument() && !m_Dragging && m_Running && !m_Recording)
        StepFrame(true, false);
}

int C3DView::StartAnimationTimer(int ms)
{
    m_Timer.stop();
    m_Timer.start(ms);
    if (!m_Timer.isActive()) {
        ShowMessage("Unable to start animation timer");
        return 0;
    }
    return 1;
}

void C3DView::StopAnimationTimer() { m_Timer.stop(); }

// ---- AVI export

void C3DView::EndRecording()
{
    // The writer is dropped whether or not Close succeeds, and m_Recording is cleared in either
    // case, so the view's commands work again after an error.
    if (m_Avi) {
        std::string error;
        if (!m_Avi->Close(error))
            ShowMessage("%s", error.c_str());
        m_Avi.reset();
    }
    m_Recording = 0;
}

// Asks for the settings, then renders each frame offscreen and writes it to the file in one loop
// that does not wait for the timer. The view's state must be back to not recording on every way
// out.
void C3DView::OnSaveAnimationAvi()
{
    if (m_Recording)
        return;
    IAppShell* shell = m_Shell;
    AviDialogData d;
    if (shell) {
        d.m_FrameSize = shell->Options().m_FrameWidth;
        d.m_FramesPerSecond = shell->Options().m_FPS;
        d.m_FileName = shell->Options().m_AVIName;
    }
    bool ok = false;
    if (m_RunAviDialog) {
        ok = m_RunAviDialog(d);
    } else {
        CAVIDialog dialog(this);
        dialog.Load(d);
        ok = dialog.exec() == QDialog::Accepted;
        d = dialog.Data();
    }
    if (!ok)
        return;
    if (d.m_FileName.empty()) {
        ShowMessage("Please specify a valid file name");
        return;
    }
    if (shell) {
        shell->Options().m_AVIName = d.m_FileName;
        shell->Options().m_FrameWidth = d.m_FrameSize;
        // Frames are square, so the one size from the dialog serves as width and height.
        shell->Options().m_FrameHeight = d.m_FrameSize;
        shell->Options().m_FPS = d.m_FramesPerSecond;
    }
    std::remove(d.m_FileName.c_str());
    m_AVIFileName = d.m_FileName;
    m_AVIFrameSize = d.m_FrameSize;

    // Made before the writer is opened, so a failure here leaves no half-begun AVI behind.
    CGlOffscreen frames;
    std::string error;
    if (!frames.Create(d.m_FrameSize, error)) {
        ShowMessage("Unable to initialize animation frame.\n\n%s", error.c_str());
        return;
    }
    // Frames go to positions 1 .. n - 1 (and n for a single frame).
    const int positions = AnimationFrameCount(m_Cube.m_NShifts) + 1;
    m_Avi = std::make_unique<CAviWriter>();
    if (!m_Avi->Open(d.m_FileName, d.m_FrameSize, d.m_FramesPerSecond, positions, error)) {
        m_Avi.reset();
        ShowMessage("%s", error.c_str());
        return;
    }
    // Must be set before StartAnimation, so that timer ticks and mouse presses are already ignored
    // when the first frame is made.
    m_Recording = 1;
    // With looping off, StepFrame clears m_Running once it passes the last frame instead of going
    // round.
    m_Cube.m_Loop = 0;
    StartAnimation();
    CWaitCursor wait;
    IAppServices& services = GetAppServices();
    services.BeginProgress(0, 100, "Saving AVI file...");
    std::vector<std::uint8_t> pixels;
    while (m_Running) {
        // No window repaint is asked for; the frame goes only to the offscreen image. As
        // StartAnimation leaves m_Frame at 0 and StepFrame advances first, the first frame written
        // is 1.
        StepFrame(false, false);
        if (!m_Recording)
            break;
        g_Drawing = true;
        const QImage image = frames.Render(BuildScene(GL_TARGET_AVI));
        g_Drawing = false;
        if (image.isNull()) {
            ShowMessage("Unable to initialize animation frame.");
            m_Running = 0;
            break;
        }
        // The pixels are read as one block of 32-bit values. QImage rows of that depth have no
        // padding, so width times height values follow one another.
        ToRgb555BottomUp(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(), image.height(),
                         pixels);
        // After a failed write the writer is dropped without EndRecording, so only the write error
        // is shown. The flags are cleared before the message box, which lets other events in.
        if (!m_Avi->WriteFrame(m_Frame, pixels.data(), error)) {
            m_Avi.reset();
            m_Recording = 0;
            m_Running = 0;
            ShowMessage("%s", error.c_str());
            break;
        }
        // With 10 frames the file ends after frame 9. With a single frame, the step to 1 already
        // cleared m_Running, and that picture is written to position 1 before the file is closed.
        if (m_Frame == m_Frames - 1 || !m_Running) {
            m_Running = 0;
            EndRecording();
        }
        // Percent done: frame 5 of 20 gives 25. The test avoids a division by zero.
        services.SetProgress(m_Frames > 0 ? m_Frame * 100 / m_Frames : 100);
    }
    // An export whose animation never ran still closes its file.
    if (m_Recording)
        EndRecording();
    // StartAnimation set the timer going although the loop did not need it.
    StopAnimationTimer();
    services.EndProgress();
    update();
}

// ---- Print, clipboard and bitmap files

int C3DView::PrintBitmapSide() const
{
    // The option gives the area in units of 262144 pixels, which is 512 by 512. The default of 4.0
    // gives the root of 1048576, a side of 1024. Tiny sizes, and negative ones whose root is not a
    // number, fail the comparison and give 1.
    IAppShell* shell = m_Shell;
    const double size = shell ? shell->Options().m_BM_Size : 4.0;
    const double side = std::sqrt(size * 262144.0);
    return side >= 1.0 ? static_cast<int>(side) : 1;
}

// A centred square of 75 percent of the shorter page side, in whole numbers. For a page of 800 by
// 1000, m is 60000, so the square is 600 wide and starts at 100, 200.
QRect C3DView::PrintSquare(int pageWidth, int pageHeight)
{
    const int m = std::min(pageWidth, pageHeight) * 75;
    return QRect(pageWidth / 2 - m / 200, pageHeight / 2 - m / 200, m / 100, m / 100);
}

// The image is rendered before the painter is opened on the printer, so a failed render starts no
// print job. The final update() makes up for a paint that was dropped meanwhile.
void C3DView::PrintTo(QPrinter& printer)
{
    if (g_Drawing || m_Recording)
        return;
    std::string error;
    const QImage image = RenderImage(PrintBitmapSide(), GL_TARGET_PRINT, error);
    if (image.isNull()) {
        ShowMessage("%s", error.c_str());
        return;
    }
    QPainter painter(&printer);
    painter.drawImage(PrintSquare(printer.width(), printer.height()), image);
    painter.end();
    update();
}

void C3DView::OnEditCopy()
{
    std::string error;
    const QImage image = RenderImage(PrintBitmapSide(), GL_TARGET_PRINT, error);
    update();
    if (image.isNull()) {
        ShowMessage("%s", error.empty() ? "Unable to create bitmap to copy window contents" : error.c_str());
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowMessage("Unable to open clipboard");
        return;
    }
    clipboard->setImage(image);
}

// The picture is rendered only after a path was chosen, so cancelling costs nothing. It shows the
// scene at the print size, not the window's pixels.
void C3DView::OnSaveGraphics()
{
    std::string path;
    const std::string filter = "Bitmap Files (*.bmp);;All Files (*)";
    const std::string folder = m_Shell ? m_Shell->Options().m_LastDataDir : std::string();
    if (m_RunFileDialog) {
        path = m_RunFileDialog("Save As", folder, filter, "bmp", true);
    } else {
        QFileDialog dialog(this, QString(), QString::fromStdString(folder), QString::fromStdString(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front().toStdString();
    }
    if (path.empty())
        return;
    std::string error;
    const QImage image = RenderImage(PrintBitmapSide(), GL_TARGET_PRINT, error);
    update();
    if (image.isNull()) {
        ShowMessage("%s", error.c_str());
        return;
    }
    if (!WriteBmpFile(path, image.width(), image.height(), reinterpret_cast<const std::uint32_t*>(image.constBits()),
                      error))
        ShowMessage("%s", error.c_str());
}

// ---- Mouse and menus

void C3DView::mousePressEvent(QMouseEvent* e)
{
    if (m_Recording || e->button() != Qt::LeftButton) {
        QOpenGLWidget::mousePressEvent(e);
        return;
    }
    m_LastPoint = e->position().toPoint();
    m_Dragging = true;
    // Keeps the moves coming when the pointer leaves the view, and makes sure the release arrives
    // here to end the drag.
    grabMouse();
    setCursor(Qt::ClosedHandCursor);
}

void C3DView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_Dragging)
        return;
    const QPoint p = e->position().toPoint();
    // Half a degree for each pixel: a move of 10 to the right gives -10 / 2 = -5, and subtracting
    // that turns m_RotZ from -35 to -30.
    m_RotZ -= (m_LastPoint.x() - p.x()) / 2;
    m_RotX -= (m_LastPoint.y() - p.y()) / 2;
    m_LastPoint = p;
    update();
}

void C3DView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_Recording || e->button() != Qt::LeftButton)
        return;
    m_Dragging = false;
    releaseMouse();
    setCursor(Qt::OpenHandCursor);
}

// Builds the menu for the present mode, with animation or 3D template commands. Each action
// carries its command id and runs through OnCommand, so the menu and other callers share the same
// checks.
QMenu* C3DView::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](int id, const char* text) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setData(id);
        a->setEnabled(IsCommandEnabled(id));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(kGraphicsParametersCommand, "Graphics Parameters...");
    if (m_Cube.m_AnimationMode) {
        add(kSaveAnimationAviCommand, "Save Animation in an AVI File...");
        add(kSaveAsNewAnimationTemplateCommand, "Save As New Animation Template...");
        add(kSaveCurrentAnimationTemplateCommand, "Save Current Animation Template");
    } else {
        add(kApply3DTemplateCommand, "Apply 3D Template...");
        add(kSaveAsNew3DTemplateCommand, "Save As New 3D Template...");
        add(kSaveCurrent3DTemplateCommand, "Save Current 3D Template");
    }
    return menu;
}

void C3DView::contextMenuEvent(QContextMenuEvent* e)
{
    if (m_Recording)
        return;
    QPoint at = e->globalPos();
    // A menu opened by key appears near the view's upper left corner, not wherever the mouse
    // happens to be.
    if (e->reason() == QContextMenuEvent::Keyboard)
        at = mapToGlobal(QPoint(5, 5));
    QMenu* menu = CreateContextMenu();
    // popup() returns at once, so the menu has to outlive this function and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

bool C3DView::IsCommandEnabled(int id) const
{
    switch (id) {
    case kSaveAsNewAnimationTemplateCommand:
    case kSaveCurrentAnimationTemplateCommand:
        return m_Cube.m_AnimationMode != 0;
    // These render the scene offscreen and are held back while an animation runs. Ids not listed
    // here count as disabled, and OnCommand ignores them.
    case kCopyCommand:
    case kCopyGraphicsCommand:
    case kSaveGraphicsCommand:
    case kPrintDirectCommand:
        return !m_Running;
    case kGraphicsParametersCommand:
    case kApply3DTemplateCommand:
    case kSaveAsNew3DTemplateCommand:
    case kSaveCurrent3DTemplateCommand:
    case kSaveAnimationAviCommand:
        return true;
    default:
        return false;
    }
}

void C3DView::OnCommand(int id)
{
    // Asked again because the state may have changed since the menu was built.
    if (!IsCommandEnabled(id))
        return;
    switch (id) {
    case kGraphicsParametersCommand: OnGraphicsParameters(); break;
    case kApply3DTemplateCommand: OnApply3DTemplate(); break;
    case kSaveAsNew3DTemplateCommand: OnSaveAsNew3DTemplate(); break;
    case kSaveCurrent3DTemplateCommand: OnSaveCurrent3DTemplate(); break;
    case kSaveAsNewAnimationTemplateCommand: OnSaveAsNewAnimationTemplate(); break;
    case kSaveCurrentAnimationTemplateCommand: OnSaveCurrentAnimationTemplate(); break;
    case kSaveAnimationAviCommand: OnSaveAnimationAvi(); break;
    case kCopyCommand:
    case kCopyGraphicsCommand: OnEditCopy(); break;
    case kSaveGraphicsCommand: OnSaveGraphics(); break;
    case kPrintDirectCommand: {
        QPrinter printer(QPrinter::HighResolution);
        // Without a print dialog hook the page goes straight to the printer QPrinter starts with.
        if (m_RunPrintDialog ? m_RunPrintDialog(printer) : true)
            PrintTo(printer);
        break;
    }
    default: break;
    }
}

// ---- Opening 3D windows

C3DView* Find3DView(CQelDoc* doc)
{
    // Returns the first 3D view of the document. The functions that open windows use it to show
    // new data in that view instead of adding a second one.
    if (!doc)
        return nullptr;
    for (IDocView* v : doc->GetViews())
        if (v && v->GetViewKind() == DocViewKind::Viewer3D)
            if (auto* view = dynamic_cast<C3DView*>(v))
                return view;
    return nullptr;
}

namespace {

// What a 3D window takes before it shows anything: its graphics context,
// whose buffers and compiled shaders a software renderer keeps in main
// memory, the window's framebuffer and the glyph lists of its fonts.
constexpr int64_t kThreeDWindowBytes = int64_t{64} << 20;

// Returns null after showing a message when memory is short or the shell is missing or refuses a
// window. The new view is handed to the shell, and callers still have to give it its request.
C3DView* NewViewerWindow(CQelDoc* doc, IAppShell* shell)
{
    // Asked before the window is made: a context the room cannot hold
    // would end the program at its first frame.
    try {
        AskForRoom(kThreeDWindowBytes);
    } catch (const std::bad_alloc&) {
        ShowMessage("Not enough memory.");
        return nullptr;
    }
    if (!shell || !shell->CanOpenViewer(IAppShell::ViewerKind::ThreeD)) {
        ShowMessage(" no frame");
        return nullptr;
    }
    auto* view = new C3DView(doc, shell);
    shell->AddViewerWindow(IAppShell::ViewerKind::ThreeD, view, doc);
    return view;
}

} // namespace

// An existing view is brought to the front and given the data at once. A new one gets it as an
// initial request instead. In both cases the template comes after the data, so its settings win. A
// null templatePath means no template.
void Open3DView(CQelDoc* doc, CBlock* block, int variations, const std::string* templatePath, IAppShell* shell)
{
    if (!doc || !block)
        return;
    if (shell)
        shell->CheckVideoSupport();
    if (C3DView* view = Find3DView(doc)) {
        view->Activate();
        view->SetHistogramData(block, variations);
        if (templatePath)
            view->Apply3DTemplate(*templatePath);
        return;
    }
    C3DView* view = NewViewerWindow(doc, shell);
    if (!view)
        return;
    view->SetInitialRequest(block, variations, nullptr, 0, templatePath ? *templatePath : std::string());
    view->OnInitialUpdate();
}

// Like Open3DView, it uses the document's 3D view again if there is one, even if that shows a
// histogram: SetupAnimation switches its mode. For a new window the 1 in the request makes
// OnInitialUpdate take the animation branch.
void OpenActivityAnimation(CQelDoc* doc, const std::string& templatePath, IAppShell* shell)
{
    if (!doc)
        return;
    if (C3DView* view = Find3DView(doc)) {
        view->Activate();
        view->SetupAnimation(doc);
        return;
    }
    C3DView* view = NewViewerWindow(doc, shell);
    if (!view)
        return;
    view->SetInitialRequest(nullptr, 0, doc, 1, templatePath);
    view->OnInitialUpdate();
}
