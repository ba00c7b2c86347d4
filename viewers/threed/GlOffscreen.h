#pragma once
// Off-screen OpenGL for the 3D viewer's print, clipboard, bitmap and AVI
// frames: a compatibility context of its own with its glyph lists, drawing
// into a square framebuffer object and reading it back as an image.

#include "viewers/threed/GlFont.h"

#include <QImage>

#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
struct GlScene;

class CGlOffscreen {
public:
    CGlOffscreen();
    ~CGlOffscreen();
    CGlOffscreen(const CGlOffscreen&) = delete;
    CGlOffscreen& operator=(const CGlOffscreen&) = delete;

    // The context and a framebuffer of side x side; false with a message.
    bool Create(int side, std::string& error);
    bool IsValid() const { return m_Fbo != nullptr; }
    int Side() const { return m_Side; }
    // Draws the scene with this context's glyphs; a null image on failure.
    QImage Render(GlScene scene);

private:
    void Release();

    std::unique_ptr<QOpenGLContext> m_Context;
    std::unique_ptr<QOffscreenSurface> m_Surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_Fbo;
    CGlFont m_Font;
    int m_Side = 0;
};

// The surface format of every 3D viewer context: OpenGL 2.1 compatibility
// with a depth buffer.
class QSurfaceFormat;
QSurfaceFormat GlViewerFormat();
