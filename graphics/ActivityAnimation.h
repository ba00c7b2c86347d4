#pragma once
// The population-activity animation without its window: one series of
// per-frame spike counts per positioned neuron, their smoothing over frames,
// the frame painted into the matrix and the time text under the title.

#include "graphics/SceneMatrix.h"

#include <cstdint>
#include <string>
#include <vector>

class CQelDoc;

struct AnimationSettings {
    int m_Reference = 0; // 0 none, k: reference candidate k - 1
    int m_DataType = 0;  // 1: each series as z-scores
    double m_Start = 0.0;
    double m_Bin = 10.0;
    double m_Shift = 1.0;
    int m_NShifts = 100;
    int m_TimeSmooth = 1;
    double m_TimeSmoothWidth = 3.0;
    int m_NX = 20;
    int m_NY = 20;
    int m_NeuronSize = 5;
    int m_Loop = 0;
};

struct NeuronSeries {
    double m_X = 0.0; // percent of the field
    double m_Y = 0.0;
    std::vector<double> m_Values; // one per frame
};

// Neurons beyond this many are not animated; matrix sides are capped here.
inline constexpr int kMaxAnimatedNeurons = 2048;
inline constexpr int kMaxAnimationMatrixSide = 2048;

// Number of Shifts below 1 means 100 frames.
int AnimationFrameCount(int nShifts);
// Both 20 when their product is not positive; each at most 2048.
void AnimationMatrixSize(int nx, int ny, int& outNx, int& outNy);
// A neuron of the document lies strictly inside the field on both axes.
bool HasPositionedNeuron(const CQelDoc& doc);
// The series of every neuron positioned within 0 .. 100 (inclusive), in list
// order, counted, turned into z-scores and smoothed as the settings say.
std::vector<NeuronSeries> PrepareAnimationSeries(CQelDoc& doc, const AnimationSettings& s);
// What drawing a frame of a grid of (nx + 1) x (ny + 1) cells takes beside
// its matrices. Without a graphics card the frame is drawn by a software
// renderer, which keeps the grid's triangles sorted by screen tile, and its
// threads' heaps, until the frame is shown: about 70 MB for grids from
// 300 x 300 to 2048 x 2048, about 1 MB for 20 x 20 (Qel in a memory
// cgroup, software OpenGL). A kilobyte a cell up to kFrameDrawingMaxBytes.
inline constexpr int64_t kFrameDrawingBytesPerCell = 1024;
inline constexpr int64_t kFrameDrawingMaxBytes = int64_t{80} << 20;
int64_t FrameDrawingBytes(int nx, int ny);
// The memory an animation of these settings takes beyond the document: the
// scene's five matrices of (nx + 1) x (ny + 1) cells and the work matrix of
// each frame's smoothing, the drawing of its frames (FrameDrawingBytes), and
// a value per frame of every animated neuron (with its smoothing copy). A
// Number of Shifts in the millions makes it gigabytes; the viewer asks the
// memory gate for it first.
int64_t ActivityAnimationBytes(const CQelDoc& doc, const AnimationSettings& s, int nx, int ny);
// (v - mean) / sd, a deviation of 0 counting as 1.
void ZScoreSeries(std::vector<double>& values);
// Gaussian over frames whose full width at half maximum is the width (at
// least 1 frame), renormalised at the ends.
void TimeSmoothSeries(std::vector<double>& values, double width);
// 0 to the largest value; 0 to 1 when that is 0 or there are no series.
void AnimationZRange(const std::vector<NeuronSeries>& series, double& zmin, double& zmax);
// Every cell set to fill, then each neuron's square of the frame's value;
// later neurons overwrite earlier ones.
void PaintAnimationFrame(const std::vector<NeuronSeries>& series, int frame, int neuronSize, double fill,
                         CSceneMatrix& source);

// "12.5 sec": the decimals never shrink while an animation runs.
class CAnimationTimeText {
public:
    void Reset() { m_Decimals = 0; }
    std::string Format(double seconds);

private:
    int m_Decimals = 0;
};
