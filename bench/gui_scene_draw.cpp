// 100 frames of the 3D viewer's Surface graph with mesh lines over a
// 512 x 512 matrix into a framebuffer (immediate mode, as the viewer draws),
// beside the same triangles and lines drawn from one prepared vertex array
// per frame. Needs an X display with OpenGL:
//   xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb build/bench_gui_scene_draw
// Counters as BenchReference.h describes; goal: vertex_array_over_ours at
// least 0.67 (within 1.5 times the vertex array's time).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "graphics/SceneMatrix.h"
#include "viewers/threed/GlOffscreen.h"
#include "viewers/threed/GlScene.h"

namespace {

constexpr int kSide = 512;
constexpr int kFrames = 100;
constexpr int kImage = 800;

// Built on the first call and reused after that. QGuiApplication keeps references to argc and
// argv, so these are static too and last as long as it does.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_gui_scene_draw";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Members are destroyed in reverse order: the framebuffer object goes first, then the context,
// then the surface.
struct Gl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    // Stops at the first step that fails. On success the context stays current and the framebuffer
    // bound, so later GL calls draw into it.
    bool Create()
    {
        surface.setFormat(GlViewerFormat());
        surface.create();
        context.setFormat(GlViewerFormat());
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        QOpenGLFramebufferObjectFormat format;
        // The format has no depth attachment by default; without one, far triangles drawn late
        // would cover nearer ones.
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(kImage, kImage, format);
        return fbo->isValid() && fbo->bind();
    }
};

void BM_SurfaceFrames(benchmark::State& state)
{
    App();
    Gl gl;
    if (!gl.Create()) {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    CSceneMatrix values, nx, ny, nz;
    values.Allocate(kSide, kSide);
    // A sine times a cosine stays within -1 to 1, the range given to the normals, the scene and
    // NormalizeSceneZ below.
    for (int i = 0; i <= kSide; ++i)
        for (int j = 0; j <= kSide; ++j)
            values.At(i, j) = std::sin(i * 0.03) * std::cos(j * 0.02);
    PrepareSceneNormals(values, -1.0, 1.0, 3, true, nx, ny, nz);
    int dirty = 0;
    GlScene scene;
    ColorToGl(0xFFFFFF, scene.m_Colors[GLC_LINE]);
    ColorToGl(0xC0C0C0, scene.m_Colors[GLC_FILL]);
    ColorToGl(0x00FF00, scene.m_Colors[GLC_AXES]);
    ColorToGl(0xFFFFFF, scene.m_Colors[GLC_GRID]);
    scene.m_DrawLabels = 0;
    scene.m_ZMin = -1.0;
    scene.m_ZMax = 1.0;
    scene.m_NX = kSide;
    scene.m_NY = kSide;
    scene.m_GraphType = 3;
    // The scene holds addresses of locals, so the matrices and the flag must outlive every draw.
    scene.m_Values = &values;
    scene.m_NormalX = &nx;
    scene.m_NormalY = &ny;
    scene.m_NormalZ = &nz;
    scene.m_MeshDirty = &dirty;

    // The same strips as separate triangles, and the same lines, with the
    // same colours, in one array each.
    std::vector<float> tri;
    std::vector<float> triColor;
    std::vector<float> lines;
    auto vertex = [&](std::vector<float>& v, int i, int j) {
        v.push_back(static_cast<float>(SceneGridCoord(i, kSide)));
        v.push_back(static_cast<float>(SceneGridCoord(j, kSide)));
        v.push_back(static_cast<float>(NormalizeSceneZ(values.At(i, j), -1.0, 1.0)));
    };
    auto color = [&](int i, int j) {
        float rgb[3];
        SceneValueToColor(NormalizeSceneZ(values.At(i, j), -1.0, 1.0), rgb);
        triColor.insert(triColor.end(), rgb, rgb + 3);
    };
    // 512 points a side make 511 x 511 cells; at six corners each, that is 1,566,726 vertices.
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i + 1 < kSide; ++i) {
            // Two triangles sharing the diagonal from (i, j + 1) to (i + 1, j).
            const int corners[6][2] = {{i, j}, {i, j + 1}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}};
            for (const auto& c : corners) {
                vertex(tri, c[0], c[1]);
                // Both rows of a cell take row j's colour: in cell (0, 0), corner (1, 1) is
                // coloured from the value at (1, 0).
                color(c[0], c[1] == j + 1 ? j : c[1]);
            }
        }
    // Edges along i are added for both rows of a strip, so inner ones appear twice: row 1 comes
    // from j = 0 and again from j = 1.
    for (int j = 0; j + 1 < kSide; ++j)
        for (int i = 0; i < kSide; ++i) {
            vertex(lines, i, j);
            vertex(lines, i, j + 1);
            if (i + 1 < kSide) {
                vertex(lines, i, j);
                vertex(lines, i + 1, j);
                vertex(lines, i, j + 1);
                vertex(lines, i + 1, j + 1);
            }
        }

    auto ours = [&] {
        for (int f = 0; f < kFrames; ++f) {
            GlResize(kImage, kImage);
            scene.m_RotZ = -35.0 + f;
            GlDrawScene(scene);
        }
    };
    auto arrays = [&] {
        for (int f = 0; f < kFrames; ++f) {
            GlResize(kImage, kImage);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Clears the last frame's rotation, which would otherwise add up. Vertices are turned
            // about z first, then tilted, then moved back by 6.
            glLoadIdentity();
            glTranslated(0.0, 0.0, -6.0);
            glRotated(-65.0, 1.0, 0.0, 0.0);
            glRotated(-35.0 + f, 0.0, 0.0, 1.0);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            // Pushes the fill slightly back in depth, so that lines lying on the same surface stay
            // visible.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.0f, 1.0f);
            glVertexPointer(3, GL_FLOAT, 0, tri.data());
            glColorPointer(3, GL_FLOAT, 0, triColor.data());
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tri.size() / 3));
            // Left on, the colour array would override glColor3f, and the lines' 1,567,748
            // vertices would read past its 1,566,726 colours.
            glDisableClientState(GL_COLOR_ARRAY);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glColor3f(1, 1, 1);
            glVertexPointer(3, GL_FLOAT, 0, lines.data());
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 3));
            glDisableClientState(GL_VERTEX_ARRAY);
            // Waits for the queued drawing, so that its cost falls inside this call.
            glFinish();
        }
    };
    benchref::RunBeside(state, "vertex_array", ours, arrays);
    // Releasing the framebuffer needs the context still current, so it comes before doneCurrent.
    gl.fbo->release();
    gl.context.doneCurrent();
}

} // namespace

BENCHMARK(BM_SurfaceFrames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

QEL_BENCHMARK_MAIN()
