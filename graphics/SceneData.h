#pragma once
// What the 3D viewer draws of an analysis window's results: a stack of
// histograms (one row per result) or one result matrix, with the axis
// ranges and the Z range of the values.

#include "graphics/SceneMatrix.h"

#include <string>
#include <vector>

class CPar;

inline constexpr int kSceneMaxNames = 64;
inline constexpr int kSceneNameLength = 63;

struct SceneHistogramData {
    // The type's path got past its checks: the viewer shows its parameters.
    bool m_Shown = false;
    // A matrix was filled (and the axis ranges set).
    bool m_Built = false;
    // Set when the matrix could not be allocated; nothing else changed.
    std::string m_Error;
    std::vector<std::string> m_Names;
    double m_XMin = -1, m_XMax = 1, m_YMin = -1, m_YMax = 1;
    double m_ZMin = 0, m_ZMax = 1;
    CSceneMatrix m_Source;
};

// Analysis types drawn as a stack of histograms, and as one result matrix.
bool IsSceneStackType(int type);
bool IsSceneMatrixType(int type);

// results: the block's results, first: the first shown, clickedOffset: the
// clicked cell (reset to -1 by the matrix types), variations: rows become
// z-scores (stack types only).
SceneHistogramData BuildSceneHistogramData(int type, const std::vector<CPar*>& results, int first,
                                           int& clickedOffset, int variations);
