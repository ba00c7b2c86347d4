#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ScriptTestUtil.h"

// The conformance set: every golden/*.qsc runs on the fake host inside a
// fresh working folder, and what it showed and printed (messages, Trace,
// Help and printf lines, error reports, one entry per line) must equal its
// .out file. Scripts in golden/lib/ are what RunScript finds, by file stem.

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(__FILE__).parent_path() / "golden";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> GoldenScripts()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(kGoldenDir))
        if (entry.path().extension() == ".qsc")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class GoldenScript : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenScript, PrintsItsOutFile)
{
    const std::string name = GetParam();
    CFakeScriptHost host;
    for (const fs::directory_entry& entry : fs::directory_iterator(kGoldenDir / "lib"))
        host.m_ScriptFiles[entry.path().stem().string()] = ReadAll(entry.path());
    // Dialogs are answered with OK and the values shown.
    host.m_OnDialog = [](CScriptDialogRequest& request) {
        for (CScriptDialogField& field : request.m_Fields)
            field.m_Choice = field.m_Choices.empty() ? -1 : 0;
        return 1;
    };

    const fs::path folder = fs::temp_directory_path() / ("qel_golden_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    {
        ScriptRun run(host);
        run.Run(ReadAll(kGoldenDir / (name + ".qsc")));
    }
    fs::current_path(previous);
    fs::remove_all(folder);

    std::string transcript;
    for (const std::string& entry : host.m_Transcript)
        transcript += entry + "\n";
    EXPECT_EQ(transcript, ReadAll(kGoldenDir / (name + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenScript, ::testing::ValuesIn(GoldenScripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
