#pragma once
// Scenario files for the simulated online-server libraries
// (tools/sim_online): written to the test's temporary folder and named in
// the environment variable the library reads.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

inline std::string WriteOnlineScenario(const char* variable, const std::string& text)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-online-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (std::string(variable) + ".txt");
    std::ofstream(path) << text;
    setenv(variable, path.c_str(), 1);
    return path.string();
}

inline void WritePlexonScenario(const std::string& text)
{
    WriteOnlineScenario("QEL_SIM_PLEXON_SCENARIO", text);
}

inline void WriteNeuralynxScenario(const std::string& text)
{
    WriteOnlineScenario("QEL_SIM_NEURALYNX_SCENARIO", text);
}
