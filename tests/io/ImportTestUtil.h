#pragma once
// Set-up of the reader tests: fake application and GUI host, a folder of
// files per test, the readers registered, options and memory pinned.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "document/ReaderKind.h"
#include "io/import/ImportReaders.h"
#include "io/ReaderOptions.h"
#include "platform/MemoryStatus.h"
#include "platform/Options.h"
#include "tests/support/BinaryFileBuilder.h"
#include "tests/document/DocTestUtil.h"
#include "tests/support/PlexonFiles.h"

class ImportTest : public DocTestBase {
protected:
    ImportTest()
    {
        RegisterImportReaders();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "io" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        SetMemoryStatusSource([this] { return m_Memory; });
    }
    ~ImportTest() override
    {
        SetMemoryStatusSource({});
        SetFileTypeAsker({});
    }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }
    std::string Write(const std::string& name, const CBinaryFileBuilder& bytes) const
    {
        bytes.WriteTo(PathOf(name));
        return PathOf(name);
    }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        CBinaryFileBuilder b;
        b.Bytes(bytes);
        return Write(name, b);
    }

    // Opens the path as File > Open does, or as an import command does that
    // left its reader pending, with the fixture's options, and keeps what the
    // readers changed of them as the application does; null when the open
    // failed.
    std::unique_ptr<CQelDoc> Open(const std::string& path, ReaderKind pending)
    {
        return Open(path, static_cast<int>(pending));
    }
    // The raw pending code, as the application stores it.
    std::unique_ptr<CQelDoc> Open(const std::string& path, int pending = 0)
    {
        m_App.SetPendingImportType(pending);
        auto doc = std::make_unique<CQelDoc>();
        const int opened = doc->OnOpenDocument(path, TakePendingReader(m_App), m_Options);
        m_Options.KeepChanges();
        if (!opened)
            return nullptr;
        return doc;
    }

    std::string LastMessage() const { return m_App.m_Messages.empty() ? "" : m_App.m_Messages.back().text; }
    std::string Messages() const
    {
        std::string all;
        for (const auto& m : m_App.m_Messages)
            all += m.text + "|";
        return all;
    }

    static CPar* Find(const ParList& list, const std::string& name)
    {
        for (CPar* var : list)
            if (var->m_Name == name)
                return var;
        return nullptr;
    }

    ImportOptions m_Options;
    CPlexonImportOptions& m_Plexon = m_Options.m_Plexon;
    // Plenty of memory unless a test says otherwise: one-pass reads.
    MemoryStatus m_Memory{16000, 8000};
    std::filesystem::path m_Dir;
};
