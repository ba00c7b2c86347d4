/*
 * Turns the outlines of a Qt font into filled OpenGL display lists, one for each character code
 * from 0 to 254, and draws strings by calling those lists. Create feeds each outline to the GLU
 * tessellator, whose callbacks issue the glBegin, glVertex and glEnd calls that the open list
 * records. Draw and Destroy need the context in which Create ran, while Width uses only the stored
 * advances.
 */
#include "viewers/threed/GlFont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>

#include <GL/gl.h>
#include <GL/glu.h>

#include <deque>

namespace {

// Vertices the tessellator makes where outlines cross live until the list is done.
std::deque<GLdouble*>* g_Combined = nullptr;

// GLU calls this where contours cross and needs a new vertex there. The vertex must outlive the
// callback because GLU hands its pointer to TessVertex later, so it is collected in g_Combined and
// freed at the end of Create.
void TessCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out)
{
    auto* v = new GLdouble[3]{coords[0], coords[1], coords[2]};
    if (g_Combined)
        g_Combined->push_back(v);
    *out = v;
}

void TessBegin(GLenum type) { glBegin(type); }
void TessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void TessEnd() { glEnd(); }

template <typename F>
_GLUfuncptr Callback(F* f)
{
    // GLU takes every callback as void (*)(void).
    return reinterpret_cast<_GLUfuncptr>(reinterpret_cast<void (*)()>(f));
}

// Outlines are taken at this pixel size and divided by it, which gives units of one em: 32 pixels
// become 0.5.
constexpr double kPixelSize = 64.0;

} // namespace

bool CGlFont::Create()
{
    Destroy();
    m_Base = glGenLists(255);
    if (m_Base == 0)
        return false;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(static_cast<int>(kPixelSize));
    font.setWeight(QFont::Normal);
    const QFontMetricsF metrics(font);
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        Destroy();
        return false;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN, Callback(&TessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, Callback(&TessVertex));
    gluTessCallback(tess, GLU_TESS_END, Callback(&TessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE, Callback(&TessCombine));
    // With the nonzero rule overlapping parts of a glyph stay filled, while inner contours that
    // run the other way remain holes.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, 1);
    std::deque<GLdouble*> combined;
    g_Combined = &combined;
    for (int c = 0; c < 255; ++c) {
        // Latin-1 for the upper half, as the program's 8-bit texts were.
        const QString text(QChar(static_cast<char16_t>(c)));
        const double advance = c < 32 ? 0.0 : metrics.horizontalAdvance(text) / kPixelSize;
        m_Advance[c] = advance;
        glNewList(m_Base + static_cast<unsigned>(c), GL_COMPILE);
        if (c >= 32) {
            QPainterPath path;
            path.addText(0, 0, font, text);
            const QList<QPolygonF> polygons = path.toSubpathPolygons();
            // GLU keeps only pointers to the coordinates until gluTessEndPolygon, so the points of
            // all contours must live until then.
            std::vector<std::vector<GLdouble>> points(static_cast<size_t>(polygons.size()));
            gluTessBeginPolygon(tess, nullptr);
            for (qsizetype k = 0; k < polygons.size(); ++k) {
                const QPolygonF& poly = polygons[k];
                std::vector<GLdouble>& p = points[static_cast<size_t>(k)];
                p.reserve(static_cast<size_t>(poly.size()) * 3);
                for (const QPointF& q : poly) {
                    p.push_back(q.x() / kPixelSize);
                    // Qt's y axis points down and OpenGL's points up, hence the sign change.
                    p.push_back(-q.y() / kPixelSize);
                    p.push_back(0.0);
                }
                gluTessBeginContour(tess);
                for (size_t v = 0; v + 2 < p.size(); v += 3)
                    gluTessVertex(tess, &p[v], &p[v]);
                gluTessEndContour(tess);
            }
            gluTessEndPolygon(tess);
        }
        // Codes below 32 get a list too, with no shape and an advance of 0, so they take no room
        // in a text.
        glTranslated(advance, 0.0, 0.0);
        glEndList();
    }
    g_Combined = nullptr;
    for (GLdouble* v : combined)
        delete[] v;
    gluDeleteTess(tess);
    return true;
}

void CGlFont::Destroy()
{
    if (m_Base != 0)
        glDeleteLists(m_Base, 255);
    m_Base = 0;
}

// Each list ends by translating the current matrix, which places the next glyph. The matrix stays
// moved afterwards, so callers wrap the call in glPushMatrix and glPopMatrix.
void CGlFont::Draw(const std::string& text) const
{
    if (!m_Base || text.empty())
        return;
    glListBase(m_Base);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
}

double CGlFont::Width(const std::string& text) const
{
    double w = 0.0;
    // Reading bytes as unsigned keeps codes above 127 from becoming negative indices.
    for (unsigned char c : text)
        if (c < 255)
            w += m_Advance[c];
    return w;
}
