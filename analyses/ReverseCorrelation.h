#pragma once
// Reverse correlation (type 21): the spike-triggered average of a sequence of
// stimulus images, as a 3-D matrix (time bin x image row x pixel) of which
// each result holds one section.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"

class CBlock;
class CQelDoc;
class IAnalysisView;

// The checks of its parameters that refuse them before it runs, with the
// same reasons (AnalysisCheck).
int CheckReverseCorrelation(CQelDoc& doc, const ParList& params);
int CalcReverseCorrelation(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                           CBlock* block = nullptr);

// The stimulus file: text lines of charsPerPixel * pixels characters, one
// image row each, rows lines a frame (top row first); empty lines skipped.
struct StimulusLayout {
    int m_CharsPerPixel = 1;
    int m_Pixels = 16;
    int m_Rows = 16;
};
struct StimulusFrames {
    int64_t m_FileFrames = 0;    // whole frames in the file
    std::vector<int32_t> m_Values; // the frames read, frame after frame, row after row (file order)
};
// Reads the first maxFrames frames of an open file (from its start; it is
// read twice). 0 with the message in error.
int ReadStimulusFrames(std::FILE* file, const StimulusLayout& layout, int64_t maxFrames, StimulusFrames& frames,
                       std::string& error);
// Opens a regular file for reading (no device, FIFO or folder); null when
// it cannot.
std::FILE* OpenRegularFileForReading(const std::string& path);
