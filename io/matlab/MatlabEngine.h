#pragma once

// What the core needs of the Matlab link (GNU Octave in its place): the
// application's client implements it, the tests fake it. One engine is
// installed at a time.

#include <cstdint>
#include <string>
#include <vector>

class IMatlabEngine {
public:
    virtual ~IMatlabEngine() = default;
    // 0 never connected, 1 connected, -1 the last start failed, -2 suspect.
    virtual int GetState() const = 0;
    // Runs the command (connecting when needed); its output is dropped.
    virtual void Execute(const std::string& command) = 0;
    // rows x columns doubles, column by column, as the workspace variable.
    virtual void PutMatrix(int rows, int columns, const double* values, const std::string& name) = 0;
    // 1 with the variable's values (column by column); 0 after a failure that
    // goes into error when it is given, else is shown.
    virtual int GetMatrix(int& rows, int& columns, std::vector<double>& values, const std::string& name,
                          std::string* error) = 0;
};

// Null until the application installs its client.
IMatlabEngine* GetMatlabEngine();
void SetMatlabEngine(IMatlabEngine* engine);

// The documents' side of the Matlab built-ins, by the handle that scripts
// name a document with. The application implements it, the tests fake it.
class IMatlabDocuments {
public:
    virtual ~IMatlabDocuments() = default;
    // The document command "Send Selected Variables to Matlab".
    virtual void SendSelectedVars(uint32_t doc) = 0;
    // A timestamp variable of these seconds (sorted, repeats removed) under a
    // unique name, added as a neuron or as an event. The result is how many
    // values were left out as no time of the document.
    virtual int AddTimestampVariable(uint32_t doc, const std::string& name, const std::vector<double>& seconds,
                                     bool neuron) = 0;
    // One continuous variable per column of the matrix; the result is how
    // many samples were not finite numbers (stored as 0).
    virtual int AddContVars(uint32_t doc, const std::string& name, int rows, int columns,
                            const std::vector<double>& values, double start, double step) = 0;
};

IMatlabDocuments* GetMatlabDocuments();
void SetMatlabDocuments(IMatlabDocuments* documents);
