#pragma once

// Alpha Omega spike files: .SPK (text-framed sections of byte-coded records:
// spike announcements and waveforms, triggers, port events, sampling rates
// and clock synchronisation) and .ISI (5-byte records of spike intervals and
// rates). Both count spike times as intervals since the unit's previous
// spike, in samples of the channel's clock.

#include <string>

#include "io/import/alphaomega/AlphaOmegaOptions.h"

class CQelDoc;
class IQelByteSource;

int ImportAlphaOmegaSpk(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options);
int ImportAlphaOmegaSpk(CQelDoc& doc, IQelByteSource& file, const std::string& path,
                        const CAlphaOmegaOptions& options);

int ImportAlphaOmegaIsi(CQelDoc& doc, const std::string& path, const CAlphaOmegaOptions& options);
int ImportAlphaOmegaIsi(CQelDoc& doc, IQelByteSource& file, const std::string& path,
                        const CAlphaOmegaOptions& options);
