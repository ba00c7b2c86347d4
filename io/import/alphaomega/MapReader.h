#pragma once

// Alpha Omega acquisition files. ImportAlphaOmega picks the reader by the
// path's ending (.TXT NDA text, .MAT, .SPK, .ISI, anything else .MAP);
// ImportAlphaOmegaMap reads the block-structured .MAP files of versions 1
// and 2: channel definitions, single-channel and multiplexed data blocks,
// mark blocks and digital port words.

#include <string>

#include "io/import/alphaomega/AlphaOmegaOptions.h"

class CQelDoc;
class IQelByteSource;

int ImportAlphaOmega(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options);

int ImportAlphaOmegaMap(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options);
// The same from bytes already open; the path names them in messages.
int ImportAlphaOmegaMap(CQelDoc& doc, IQelByteSource& file, const std::string& path,
                        const CAlphaOmegaOptions& options);
