#pragma once

// The file-type codes of the extension table, the "File Type Unknown"
// dialog and CQelDoc::ImportFile, and the codes the Import Data commands
// leave pending for the document's open operation.

#include <string>
#include <vector>

enum ImportFileType : int {
    IMPORT_QEL = 0,
    IMPORT_PLX = 1,
    IMPORT_DDT = 2,
    IMPORT_ALPHA_OMEGA = 3,
    IMPORT_ALPHA_OMEGA_ISI = 4,
    IMPORT_ALPHA_OMEGA_NDA = 5,
    IMPORT_ALPHA_OMEGA_MAT = 6,
    IMPORT_ALPHA_OMEGA_LSM = 7,
    IMPORT_DATAWAVE = 8,
    IMPORT_NEV = 9,
    IMPORT_SMR = 10,
    IMPORT_MCS = 11,
    IMPORT_NEURALYNX_T = 12,
    IMPORT_NEURALYNX_NTT = 13,
    IMPORT_NEURALYNX_NST = 14,
    IMPORT_NEURALYNX_NSE = 15,
    IMPORT_NEURALYNX_NCS = 16,
    IMPORT_NEURALYNX_NVT = 17,
    IMPORT_NEURALYNX_NEV = 18,
    IMPORT_RCE_12BIT = 19,
    IMPORT_RCE_16BIT = 20,
    IMPORT_TEXT_MATRIX = 21,
    IMPORT_TEXT_PAIRS = 22,
    IMPORT_INSTRUTECH = 23,
    IMPORT_SPK = 24,
    IMPORT_STRANGER = 25,
    IMPORT_NEURALYNX_NTS = 26,
    IMPORT_ABF = 27,
};
constexpr int kImportFileTypeCount = 28;

// The dialog's texts of the 28 codes, in code order.
const std::vector<std::string>& ImportFileTypeNames();

// Codes of the Import Data and Online commands (PendingImportType).
enum PendingImport : int {
    PENDING_NONE = 0,
    PENDING_STRANGER = 1,
    PENDING_DATAWAVE_CUT = 2,
    PENDING_WORKBENCH = 3,
    PENDING_PLEXON_SPK = 4,
    PENDING_PLEXON_PLX = 5,
    PENDING_PLEXON_SERVER = 6,
    PENDING_TEXT_MATRIX = 7,
    PENDING_TEXT_PAIRS = 8,
    PENDING_NEV = 9,
    PENDING_SPIKE2 = 10,
    PENDING_MCS = 11,
    PENDING_DATAMAX = 12,
    PENDING_TEXT_COLUMNS = 13,
    PENDING_CORTEX = 14,
    PENDING_NEURALYNX = 15,
    PENDING_INSTRUTECH = 16,
    PENDING_ALPHA_OMEGA = 17,
    PENDING_ABF = 18,
    PENDING_NEURALYNX_SERVER = 19,
};
