/*
 * Draws the 3D graph, its box and its labels with fixed-function OpenGL in the current context.
 * GlResize sets the projection and has to run before GlDrawScene, which refreshes the normals if
 * needed, sets up the light, draws the title in fixed view space and then the rotated box, numbers
 * and graph. The routines share OpenGL state: each one that changes lighting, polygon offset or
 * colour material puts it back for the next. Scene coordinates are those of a box from -1 to 1 on
 * each axis.
 */
#include "viewers/threed/GlScene.h"

#include "graphics/SceneMatrix.h"
#include "viewers/threed/GlFont.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

namespace {

double Z(const GlScene& s, double value) { return NormalizeSceneZ(value, s.m_ZMin, s.m_ZMax); }
double X(const GlScene& s, int i) { return SceneGridCoord(i, s.m_NX); }
double Y(const GlScene& s, int j) { return SceneGridCoord(j, s.m_NY); }
double V(const GlScene& s, int i, int j) { return s.m_Values->At(i, j); }

// The fourth component is not used here; only glClearColor receives it.
void SetColor(const float c[4]) { glColor3f(c[0], c[1], c[2]); }

// A vertex's colour by its height, when the Z colour scale is on.
void ValueColor(const GlScene& s, double height)
{
    // With the scale off the colour set before the loop stays in force for all vertices.
    if (!s.m_ColorScale)
        return;
    float rgb[3];
    SceneValueToColor(height, rgb);
    glColor3f(rgb[0], rgb[1], rgb[2]);
}

// With lighting on, lines and text would be shaded by light and material instead of showing their
// plain colour. Pair each call with LightingBack, which turns lighting on again only for a lit
// scene.
void LightingOff(const GlScene& s)
{
    if (s.m_Light)
        glDisable(GL_LIGHTING);
}

void LightingBack(const GlScene& s)
{
    if (s.m_Light)
        glEnable(GL_LIGHTING);
}

// The fill colour, as material when lit.
void FillColor(const GlScene& s)
{
    SetColor(s.m_Colors[GLC_FILL]);
    if (s.m_Light) {
        // Makes the material follow glColor, without which the fill colour and the ValueColor
        // calls would have no effect in a lit scene. The graph routines switch it off again after
        // filling.
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
}

// Prepares for mesh lines over a filled graph. The caller ends with LightingBack.
void LinesOver(const GlScene& s)
{
    glDisable(GL_POLYGON_OFFSET_FILL);
    LightingOff(s);
    SetColor(s.m_Colors[GLC_LINE]);
}

void Text(const GlScene& s, const std::string& text)
{
    if (s.m_Font)
        s.m_Font->Draw(text);
}

// Counts bytes, not widths; callers multiply by an assumed width per character, so centring and
// alignment are approximate.
double TextLength(const std::string& text) { return static_cast<double>(text.size()); }

// The graph routines read m_Values unchecked and the stripes divide by m_NX, so they run only when
// this holds. Box and labels are drawn without data too.
bool HasData(const GlScene& s) { return s.m_Values && s.m_NX > 0 && s.m_NY > 0; }

} // namespace

// Red is the low byte: 0xFF8000 gives red 0, green 128/255 or about 0.502, and blue 1.
void ColorToGl(unsigned color, float out[4])
{
    out[0] = static_cast<float>(color & 0xFF) / 255.0f;
    out[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    out[3] = 0.0f;
}

void GlResize(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A height of 0 would divide by zero, so the width alone serves as the aspect then.
    const double aspect = height == 0 ? static_cast<double>(width) : static_cast<double>(width) / height;
    // Only depths from 1 to 20 are visible. The box corners lie up to 1.73 from its centre, so a
    // viewing distance from about 2.74 to 18.26 keeps the box between the two planes at any
    // rotation.
    gluPerspective(45.0, aspect, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
}

void GlDrawScene(const GlScene& s)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Normals are computed once and reused until the flag is set again, so a change of values, Z
    // range or graph type has to set it. The three normal grids must be supplied together, as only
    // the first pointer is tested.
    if (s.m_MeshDirty && *s.m_MeshDirty && HasData(s) && s.m_NormalX) {
        PrepareSceneNormals(*s.m_Values, s.m_ZMin, s.m_ZMax, s.m_GraphType, false, *s.m_NormalX, *s.m_NormalY,
                            *s.m_NormalZ);
        *s.m_MeshDirty = 0;
    }
    const float* back = s.m_Colors[GLC_BACK];
    glClearColor(back[0], back[1], back[2], back[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_MATERIAL);
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 0.8f};
    const GLfloat specular[4] = {0.2f, 0.2f, 0.2f, 0.2f};
    const GLfloat position[4] = {s.m_LightPosition[0], s.m_LightPosition[1], s.m_LightPosition[2], 0.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    // OpenGL transforms the position by the matrix current at this call. It is still the identity,
    // so the light stays fixed to the viewer while the graph turns. The last component of 0 makes
    // it a direction rather than a point.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    if (s.m_Light) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
    // Drawn before the rotations below, so title and colour bar keep their place on the screen.
    if (s.m_DrawLabels)
        GlDrawTitle(s);
    glPushMatrix();
    // The last call acts on a vertex first: the graph spins about its own Z axis, is tilted about
    // the view's X axis and is then moved away from the camera.
    glTranslated(0.0, 0.0, -s.m_Distance);
    glRotated(s.m_RotX, 1.0, 0.0, 0.0);
    glRotated(s.m_RotZ, 0.0, 0.0, 1.0);
    GlDrawBox(s);
    if (s.m_DrawLabels)
        GlDrawAxisNumbers(s);
    if (HasData(s)) {
        switch (s.m_GraphType) {
        case 0: GlDrawLines(s); break;
        case 1: GlDrawWalls(s); break;
        case 2: GlDrawStripes(s); break;
        case 3: GlDrawSurface(s); break;
        default: break;
        }
    }
    glPopMatrix();
    glDisable(GL_COLOR_MATERIAL);
    glFlush();
    glFinish();
}

// One polyline per column i, running along Y. Lighting goes off directly, and the closing
// LightingBack restores it for a lit scene.
void GlDrawLines(const GlScene& s)
{
    glDisable(GL_LIGHTING);
    SetColor(s.m_Colors[GLC_LINE]);
    glLineWidth(1.5f);
    for (int i = 0; i < s.m_NX; ++i) {
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < s.m_NY; ++j) {
            const double z = Z(s, V(s, i, j));
            ValueColor(s, z);
            glVertex3d(X(s, i), Y(s, j), z);
        }
        glEnd();
    }
    glLineWidth(1.0f);
    LightingBack(s);
}

void GlDrawWalls(const GlScene& s)
{
    FillColor(s);
    if (s.m_DrawLines) {
        // Pushes the filled faces back in depth so that the mesh lines drawn at the same place are
        // not hidden by them.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, 0.1f);
    }
    for (int i = 0; i < s.m_NX; ++i) {
        glBegin(GL_QUAD_STRIP);
        // A wall lies in a plane of constant X, so one normal serves the whole strip.
        glNormal3d(1.0, 0.0, 0.0);
        for (int j = 0; j < s.m_NY; ++j) {
            const double z = Z(s, V(s, i, j));
            // Each step adds a vertex on the floor and one at the data height. With the colour
            // scale on, the wall blends from the lowest colour to that of its height.
            ValueColor(s, -1.0);
            glVertex3d(X(s, i), Y(s, j), -1.0);
            ValueColor(s, z);
            glVertex3d(X(s, i), Y(s, j), z);
        }
        glEnd();
    }
    glDisable(GL_COLOR_MATERIAL);
    if (s.m_DrawLines) {
        LinesOver(s);
        for (int i = 0; i < s.m_NX; ++i) {
            glBegin(GL_LINE_STRIP);
            // The outline starts and ends on the floor, which adds the two upright edges of the
            // wall.
            glVertex3d(X(s, i), Y(s, 0), -1.0);
            for (int j = 0; j < s.m_NY; ++j)
                glVertex3d(X(s, i), Y(s, j), Z(s, V(s, i, j)));
            glVertex3d(X(s, i), Y(s, s.m_NY - 1), -1.0);
            glEnd();
        }
        LightingBack(s);
    }
}

void GlDrawStripes(const GlScene& s)
{
    FillColor(s);
    if (s.m_DrawLines) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, 0.1f);
    }
    // Half the stripe's width, 40 percent of a column's share of the box. With 10 columns the
    // share is 0.2 and h is 0.08, so a stripe is 0.16 wide and leaves a gap of 0.04.
    const double h = 0.4 * 2.0 / s.m_NX;
    for (int i = 0; i < s.m_NX; ++i) {
        const double x = X(s, i);
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < s.m_NY; ++j) {
            const double z = Z(s, V(s, i, j));
            // The normal comes from the slope to the next row. The last row has none, so the
            // normal set before it stays current.
            if (j < s.m_NY - 1) {
                const double z1 = Z(s, V(s, i, j + 1));
                const double p1[3] = {x + h, Y(s, j), z};
                const double p2[3] = {x - h, Y(s, j), z};
                const double p3[3] = {x + h, Y(s, j + 1), z1};
                double n[3];
                ComputeTriangleNormal(p1, p2, p3, n);
                glNormal3dv(n);
            }
            ValueColor(s, z);
            glVertex3d(x - h, Y(s, j), z);
            glVertex3d(x + h, Y(s, j), z);
        }
        glEnd();
    }
    glDisable(GL_COLOR_MATERIAL);
    if (s.m_DrawLines) {
        LinesOver(s);
        glBegin(GL_LINES);
        for (int i = 0; i < s.m_NX; ++i) {
            const double x = X(s, i);
            for (int j = 0; j < s.m_NY; ++j) {
                const double z = Z(s, V(s, i, j));
                glVertex3d(x - h, Y(s, j), z);
                glVertex3d(x + h, Y(s, j), z);
                if (j < s.m_NY - 1) {
                    const double z1 = Z(s, V(s, i, j + 1));
                    glVertex3d(x - h, Y(s, j), z);
                    glVertex3d(x - h, Y(s, j + 1), z1);
                    glVertex3d(x + h, Y(s, j), z);
                    glVertex3d(x + h, Y(s, j + 1), z1);
                }
            }
        }
        glEnd();
        LightingBack(s);
    }
}

// Fills one triangle strip between each pair of neighbouring rows, so a single row gives no
// surface. Mesh lines follow in a second pass.
void GlDrawSurface(const GlScene& s)
{
    FillColor(s);
    if (s.m_DrawLines) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The first factor scales the shift with the slope of a face, which keeps lines in front
        // on steep parts as well.
        glPolygonOffset(1.0f, 1.0f);
    }
    // Normals of another grid size would be read out of step with the data, so they are skipped.
    // Only the X grid is measured; the Y and Z grids must have the same size.
    const bool normals = s.m_NormalX && s.m_NormalX->NX() == s.m_NX && s.m_NormalX->NY() == s.m_NY;
    for (int j = 0; j + 1 < s.m_NY; ++j) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i < s.m_NX; ++i) {
            const double z0 = Z(s, V(s, i, j));
            const double z1 = Z(s, V(s, i, j + 1));
            ValueColor(s, z0);
            if (normals)
                glNormal3d(s.m_NormalX->At(i, j), s.m_NormalY->At(i, j), s.m_NormalZ->At(i, j));
            glVertex3d(X(s, i), Y(s, j), z0);
            if (normals)
                glNormal3d(s.m_NormalX->At(i, j + 1), s.m_NormalY->At(i, j + 1), s.m_NormalZ->At(i, j + 1));
            glVertex3d(X(s, i), Y(s, j + 1), z1);
        }
        glEnd();
    }
    glDisable(GL_COLOR_MATERIAL);
    if (s.m_DrawLines) {
        LinesOver(s);
        glBegin(GL_LINES);
        for (int j = 0; j + 1 < s.m_NY; ++j)
            for (int i = 0; i < s.m_NX; ++i) {
                const double z00 = Z(s, V(s, i, j));
                const double z01 = Z(s, V(s, i, j + 1));
                glVertex3d(X(s, i), Y(s, j), z00);
                glVertex3d(X(s, i), Y(s, j + 1), z01);
                // The last column has no right neighbour, so only its line along Y is drawn.
                if (i + 1 < s.m_NX) {
                    glVertex3d(X(s, i), Y(s, j), z00);
                    glVertex3d(X(s, i + 1), Y(s, j), Z(s, V(s, i + 1, j)));
                    glVertex3d(X(s, i), Y(s, j + 1), z01);
                    glVertex3d(X(s, i + 1), Y(s, j + 1), Z(s, V(s, i + 1, j + 1)));
                }
            }
        glEnd();
        LightingBack(s);
    }
}

void GlDrawBox(const GlScene& s)
{
    LightingOff(s);
    SetColor(s.m_Colors[GLC_AXES]);
    glBegin(GL_LINE_LOOP); // floor
    glVertex3d(-1, -1, -1);
    glVertex3d(1, -1, -1);
    glVertex3d(1, 1, -1);
    glVertex3d(-1, 1, -1);
    glEnd();
    glBegin(GL_LINE_LOOP); // wall x = -1
    glVertex3d(-1, -1, -1);
    glVertex3d(-1, 1, -1);
    glVertex3d(-1, 1, 1);
    glVertex3d(-1, -1, 1);
    glEnd();
    glBegin(GL_LINE_LOOP); // wall y = 1
    glVertex3d(-1, 1, -1);
    glVertex3d(1, 1, -1);
    glVertex3d(1, 1, 1);
    glVertex3d(-1, 1, 1);
    glEnd();

    SetColor(s.m_Colors[GLC_GRID]);
    // Two of the pattern's sixteen bits are set, eight apart, so one pixel in eight is drawn and
    // the grid looks dotted.
    glLineStipple(1, 0x0101);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    const double marks[3] = {-0.5, 0.0, 0.5};
    // Affects the floor only; the grid on the two walls is drawn for each graph type.
    const bool floorGrid = !(s.m_GraphType == 3 && s.m_ZMin == 0.0);
    for (double m : marks) {
        if (floorGrid) {
            glVertex3d(m, -1, -1);
            glVertex3d(m, 1, -1);
            glVertex3d(-1, m, -1);
            glVertex3d(1, m, -1);
        }
        glVertex3d(m, 1, -1); // wall y = 1
        glVertex3d(m, 1, 1);
        glVertex3d(-1, 1, m);
        glVertex3d(1, 1, m);
        glVertex3d(-1, m, -1); // wall x = -1
        glVertex3d(-1, m, 1);
        glVertex3d(-1, -1, m);
        glVertex3d(-1, 1, m);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    LightingBack(s);
}

// Expects the identity matrix, because positions are given relative to the camera at the viewing
// distance.
void GlDrawTitle(const GlScene& s)
{
    LightingOff(s);
    SetColor(s.m_Colors[GLC_TEXT]);
    const double top = s.m_AnimationMode ? 2.0 : 1.7;
    glPushMatrix();
    // Moves left by half the estimated width, taking 0.4 em per character: ten characters at size
    // 0.1 start at -0.2.
    glTranslated(-0.2 * TextLength(s.m_Title) * s.m_TitleSize, top, -s.m_Distance);
    glScaled(s.m_TitleSize, s.m_TitleSize, s.m_TitleSize);
    Text(s, s.m_Title);
    glPopMatrix();
    if (s.m_AnimationMode && !s.m_TimeText.empty()) {
        glPushMatrix();
        glTranslated(-0.2 * TextLength(s.m_TimeText) * s.m_LabelSize, 1.7, -s.m_Distance);
        glScaled(s.m_LabelSize, s.m_LabelSize, s.m_LabelSize);
        Text(s, s.m_TimeText);
        glPopMatrix();
    }
    if (s.m_ColorScale) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= 64; ++i) {
            // Runs from -1 at i = 0 through 0 at 32 to 1 at 64, so the bar covers the whole range
            // of scene heights.
            const double v = i / 32.0 - 1.0;
            float rgb[3];
            SceneValueToColor(v, rgb);
            glColor3f(rgb[0], rgb[1], rgb[2]);
            glVertex3d(-2.4, v, -s.m_Distance);
            glVertex3d(-2.2, v, -s.m_Distance);
        }
        glEnd();
        SetColor(s.m_Colors[GLC_TEXT]);
        const double values[2] = {s.m_ZMin, s.m_ZMax};
        for (int k = 0; k < 2; ++k) {
            glPushMatrix();
            // The minimum stands at the lower end of the bar and the maximum at the upper end.
            glTranslated(-2.15, k == 0 ? -1.0 : 1.0, -s.m_Distance);
            glScaled(s.m_LabelSize, s.m_LabelSize, s.m_LabelSize);
            Text(s, SceneNumberText(values[k]));
            glPopMatrix();
        }
    }
    LightingBack(s);
}

void GlDrawAxisNumbers(const GlScene& s)
{
    LightingOff(s);
    SetColor(s.m_Colors[GLC_TEXT]);
    const double size = s.m_LabelSize;
    // Scaling comes after the rotation, so it acts on the glyphs and leaves x, y and z in box
    // units. The turn value 1 stands the text upright, 2 runs it along Y, and others leave it
    // flat.
    auto label = [&](double x, double y, double z, const std::string& text, int turn) {
        glPushMatrix();
        glTranslated(x, y, z);
        if (turn == 1) {
            glRotated(90.0, 1.0, 0.0, 0.0);
            glRotated(30.0, 0.0, 1.0, 0.0);
        } else if (turn == 2) {
            glRotated(90.0, 0.0, 0.0, 1.0);
        }
        glScaled(size, size, size);
        Text(s, text);
        glPopMatrix();
    };
    const double zs[5] = {0.5, 0.0, -0.5, -1.0, 1.0};
    // Each fraction belongs to the height at the same index in zs, being (z + 1) / 2: height 0.5
    // shows the value at 75 percent of the range. Keep both arrays in step.
    const double zf[5] = {0.75, 0.5, 0.25, 0.0, 1.0};
    for (int k = 0; k < 5; ++k)
        label(1.05, 1.05, zs[k], SceneNumberText(s.m_ZMin + (s.m_ZMax - s.m_ZMin) * zf[k]), 1);
    // Animation frames carry only the Z numbers.
    if (s.m_AnimationMode) {
        LightingBack(s);
        return;
    }
    // An empty X range means there are no numbers to show, so the columns are labelled by name,
    // for at most 64 of them.
    if (s.m_XMin == s.m_XMax) {
        const int n = std::min(s.m_NX, 64);
        if (n > 0) {
            const double cell = 2.0 / n;
            int step = 1;
            // Skips names until they are at least one text size apart. With 64 columns a cell is
            // 0.03125, so size 0.1 gives step 4, as 0.125 is the first multiple not below 0.1. The
            // limit of 20 ends the search for very large text.
            while (step * cell < size && step < 20)
                ++step;
            for (int k = 0; k < n; k += step) {
                const double x = (k + 0.5) * cell + 0.05 * size - 1.0;
                if (x > 1.0)
                    break;
                if (k >= static_cast<int>(s.m_Names.size()) || s.m_Names[static_cast<size_t>(k)].empty())
                    continue;
                const std::string& name = s.m_Names[static_cast<size_t>(k)];
                // The text runs towards the box, so it starts outside by its estimated length of
                // 0.56 em per character: five characters at size 0.1 begin at -1.28 and end near
                // the edge at -1.
                label(x, -1.0 - TextLength(name) * size * 0.56, -1.0, name, 2);
            }
        }
    } else {
        for (int k = 0; k <= 4; ++k) {
            const std::string text = SceneNumberText(s.m_XMin + (s.m_XMax - s.m_XMin) * 0.25 * k);
            // Turned text extends to the left of its baseline, so half a text size to the right
            // centres it on the mark. For a range of 0 to 100, k = 1 shows 25 at the mark -0.5.
            label(0.5 * size - 1.0 + 0.5 * k, -1.0 - TextLength(text) * size * 0.56, -1.0, text, 2);
        }
    }
    const double ys[5] = {-1.0, 1.0, -0.5, 0.0, 0.5};
    // Paired with ys by index, in the same way as the Z numbers.
    const double yf[5] = {0.0, 1.0, 0.25, 0.5, 0.75};
    for (int k = 0; k < 5; ++k)
        label(1.05, ys[k], -1.0, SceneNumberText(s.m_YMin + (s.m_YMax - s.m_YMin) * yf[k]), 0);
    LightingBack(s);
}
