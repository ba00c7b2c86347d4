// The texts of a reading name the file read, in its error and in every line
// of its report; outside a reading they stay as they are.
#include "platform/ReadingFile.h"

#include <gtest/gtest.h>

#include <string>

TEST(ReadingFile, AnErrorNamesTheFileOnce)
{
    // A bare message gets a heading with the file's name, a heading without a name has it
    // inserted, and a text that already names the file is left unchanged, so the name never
    // appears twice.
    const struct {
        const char* text;
        const char* named;
    } cases[] = {
        {"File is too short to be a valid Plexon data file",
         "Unable to load file 'rec.plx':\n\nFile is too short to be a valid Plexon data file"},
        {"Unable to read doc header", "Unable to load file 'rec.plx':\n\nUnable to read doc header"},
        {"Unable to load file:\n\nDisk read error.", "Unable to load file 'rec.plx':\n\nDisk read error."},
        {"Unable to load file.", "Unable to load file 'rec.plx'."},
        {"Unable to open file /data/rec.plx", "Unable to open file /data/rec.plx"},
        {"Unable to load file /data/rec.plx:\n\nA block lies outside the file.",
         "Unable to load file /data/rec.plx:\n\nA block lies outside the file."},
    };
    {
        // The object makes its path the current one for as long as it lives; no path is passed to
        // the naming calls below.
        const CReadingFile reading("/data/rec.plx");
        for (const auto& c : cases)
            EXPECT_EQ(NamingReadFile(c.text), c.named) << c.text;
        // A file read inside the reading (a merge's) names itself.
        {
            const CReadingFile inner("/data/two.nev");
            EXPECT_EQ(NamingReadFile("Unable to read doc header"),
                      "Unable to load file 'two.nev':\n\nUnable to read doc header");
        }
        // Destroying the inner object brings back the outer path, so readings nest like a stack.
        EXPECT_EQ(CReadingFile::Path(), "/data/rec.plx");
    }
    EXPECT_EQ(CReadingFile::Path(), "");
    // The same table now checks the other state: with the outer object gone, the texts come back
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(NamingReadFile(c.text), c.text);
    const CReadingFile online("");
    EXPECT_EQ(NamingReadFile("Unable to connect."), "Unable to connect.");
}

// A warning (the file loads after it) keeps its words and names the file as
// a report line does; it never takes the heading of a failure.
TEST(ReadingFile, AWarningNamesTheFileAsAReportLine)
{
    const std::string warning = "Timestamp at file position 8600 exceeds maximum timestamp supported by Velmora.\n\n"
                                "Skipping the rest of the file.";
    EXPECT_EQ(NamingReadFileInWarning(warning), warning);
    const CReadingFile reading("/data/rec.plx");
    // Only the start of the warning gets the prefix; its second paragraph stays bare, unlike the
    // lines of a report.
    EXPECT_EQ(NamingReadFileInWarning(warning), "rec.plx: " + warning);
    EXPECT_EQ(NamingReadFileInWarning("Unable to merge rec.plx: data of online servers cannot be merged."),
              "Unable to merge rec.plx: data of online servers cannot be merged.");
    EXPECT_EQ(NamingReadFileInWarning(""), "");
}

TEST(ReadingFile, EveryLineOfAReportNamesTheFile)
{
    // The sample mixes a heading closed by a blank line, lines without a file name, and one line
    // that already names rec.plx.
    const std::string report = "Velmora encountered problems in the data and fixed them.\n\n"
                               "Waveform variable 'SPK01i_wf': 3 waveforms. Variable is dropped.\r\n"
                               "Packet 50 of file rec.plx is out of time order\r\n"
                               "    more errors in this variable...\r\n";
    EXPECT_EQ(NamingReadFileInReport(report), report);
    const CReadingFile reading("/data/rec.plx");
    // The heading and the line that already names the file stay as they were. The other lines get
    // the prefix in front of their own indentation, and the mixed line endings are preserved.
    EXPECT_EQ(NamingReadFileInReport(report), "Velmora encountered problems in the data and fixed them.\n\n"
                                              "rec.plx: Waveform variable 'SPK01i_wf': 3 waveforms. Variable is "
                                              "dropped.\r\n"
                                              "Packet 50 of file rec.plx is out of time order\r\n"
                                              "rec.plx:     more errors in this variable...\r\n");
    // Here the first line is prefixed too, as there is no heading to spare, and the blank line
    // after it stays blank.
    EXPECT_EQ(NamingReadFileInLines("Neuron variable 'a':\r\n\r\n"), "rec.plx: Neuron variable 'a':\r\n\r\n");
}
