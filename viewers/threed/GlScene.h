#pragma once
// One frame of the 3D viewer in OpenGL 1.x immediate mode: the value matrix
// over a unit box in perspective, as lines, walls, stripes or a surface, with
// the box, dotted grid lines, title, colour bar and axis numbers. Everything
// a frame needs is copied into GlScene just before it is drawn; the caller
// has the target's context current.

#include <string>
#include <vector>

class CGlFont;
class CSceneMatrix;

enum GlTarget : int { GL_TARGET_WINDOW = 0, GL_TARGET_PRINT = 1, GL_TARGET_AVI = 2 };
enum GlColorIndex : int { GLC_BACK, GLC_LINE, GLC_FILL, GLC_TEXT, GLC_AXES, GLC_GRID, GLC_ZFROM, GLC_ZTO };

struct GlScene {
    float m_Colors[8][4] = {};
    float m_LightPosition[3] = {5, 5, 5};
    int m_DrawLabels = 1;
    std::string m_Title; // at most 127 characters
    double m_TitleSize = 0.2;
    std::vector<std::string> m_Names; // at most 64 of 63 characters
    double m_LabelSize = 0.15;
    double m_Distance = 6.0;
    double m_RotX = -65.0;
    double m_RotZ = -35.0;
    double m_XMin = -1, m_XMax = 1, m_YMin = -1, m_YMax = 1;
    double m_ZMin = 0, m_ZMax = 2;
    int m_NX = 0;
    int m_NY = 0;
    int m_GraphType = 3;
    const CSceneMatrix* m_Values = nullptr;
    CSceneMatrix* m_NormalX = nullptr;
    CSceneMatrix* m_NormalY = nullptr;
    CSceneMatrix* m_NormalZ = nullptr;
    // Cleared once the normals are recomputed.
    int* m_MeshDirty = nullptr;
    int m_Light = 0;
    int m_ColorScale = 1;
    int m_DrawLines = 1;
    int m_Target = GL_TARGET_WINDOW;
    int m_AnimationMode = 0;
    std::string m_TimeText; // at most 31 characters
    // Glyphs of the current context; no text without them.
    const CGlFont* m_Font = nullptr;
};

// COLORREF (red in the low byte) to the scene's four floats, alpha 0.
void ColorToGl(unsigned color, float out[4]);

// Viewport, 45 degree perspective from 1 to 20, identity model view, depth test.
void GlResize(int width, int height);
void GlDrawScene(const GlScene& scene);
void GlDrawLines(const GlScene& scene);
void GlDrawWalls(const GlScene& scene);
void GlDrawStripes(const GlScene& scene);
void GlDrawSurface(const GlScene& scene);
void GlDrawBox(const GlScene& scene);
void GlDrawTitle(const GlScene& scene);
void GlDrawAxisNumbers(const GlScene& scene);
