/*
 * Renders a scene into a square framebuffer object without a window and returns it as an image.
 * Create builds surface, context, framebuffer and glyph lists in that order, Render may then be
 * called repeatedly, and Release takes everything down. The context is current only inside these
 * calls.
 */
#include "viewers/threed/GlOffscreen.h"

#include "viewers/threed/GlScene.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

QSurfaceFormat GlViewerFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    return format;
}

CGlOffscreen::CGlOffscreen() = default;

CGlOffscreen::~CGlOffscreen() { Release(); }

void CGlOffscreen::Release()
{
    // The glyph lists and the framebuffer belong to this context, so they are deleted while it is
    // current and before it is destroyed.
    if (m_Context && m_Surface && m_Context->makeCurrent(m_Surface.get())) {
        m_Font.Destroy();
        m_Fbo.reset();
        m_Context->doneCurrent();
    }
    m_Fbo.reset();
    m_Context.reset();
    m_Surface.reset();
    m_Side = 0;
}

bool CGlOffscreen::Create(int side, std::string& error)
{
    Release();
    m_Surface = std::make_unique<QOffscreenSurface>();
    m_Surface->setFormat(GlViewerFormat());
    m_Surface->create();
    m_Context = std::make_unique<QOpenGLContext>();
    m_Context->setFormat(GlViewerFormat());
    if (!m_Surface->isValid() || !m_Context->create() || !m_Context->makeCurrent(m_Surface.get())) {
        Release();
        error = "Unable to create OpenGL context";
        return false;
    }
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    m_Fbo = std::make_unique<QOpenGLFramebufferObject>(side, side, fboFormat);
    if (!m_Fbo->isValid()) {
        m_Context->doneCurrent();
        Release();
        error = "Unable to create bitmap to copy window contents";
        return false;
    }
    m_Side = side;
    // Missing glyphs are not fatal: error is set but the result is still true, and CGlFont::Draw
    // then draws nothing.
    if (!m_Font.Create())
        error = "Unable to create OpenGL fonts";
    m_Context->doneCurrent();
    return true;
}

QImage CGlOffscreen::Render(GlScene scene)
{
    if (!m_Fbo || !m_Context->makeCurrent(m_Surface.get()))
        return QImage();
    m_Fbo->bind();
    GlResize(m_Side, m_Side);
    // Display lists belong to a context, so the caller's font is replaced by this one's; the scene
    // is a copy, and the caller's stays unchanged.
    scene.m_Font = &m_Font;
    GlDrawScene(scene);
    QImage image = m_Fbo->toImage();
    m_Fbo->release();
    m_Context->doneCurrent();
    return image.convertToFormat(QImage::Format_RGB32);
}
