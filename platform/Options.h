#pragma once
// Options the core reads, and the profile store under which the GUI keeps
// them between runs (QSettings there, memory in the core and the tests).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class IProfileStore {
public:
    virtual ~IProfileStore() = default;
    virtual int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const = 0;
    virtual double GetProfileDouble(std::string_view section, std::string_view key, double defaultValue) const = 0;
    virtual std::string GetProfileString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const = 0;
    virtual void WriteProfileInt(std::string_view section, std::string_view key, int value) = 0;
    virtual void WriteProfileDouble(std::string_view section, std::string_view key, double value) = 0;
    virtual void WriteProfileString(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// Values kept as text in memory; numbers in the C locale.
class CMemoryProfile : public IProfileStore {
public:
    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const override;
    double GetProfileDouble(std::string_view section, std::string_view key, double defaultValue) const override;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const override;
    void WriteProfileInt(std::string_view section, std::string_view key, int value) override;
    void WriteProfileDouble(std::string_view section, std::string_view key, double value) override;
    void WriteProfileString(std::string_view section, std::string_view key, std::string_view value) override;
    bool Has(std::string_view section, std::string_view key) const;

private:
    const std::string* Find(std::string_view section, std::string_view key) const;
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> m_Values;
};

// The program's profile (never null; a memory store until the GUI installs its own).
IProfileStore& GetProfileStore();
IProfileStore* SetProfileStore(IProfileStore* store);

inline constexpr const char* kSectionGeneral = "General";
inline constexpr const char* kSectionOperations = "Operations";
inline constexpr const char* kSectionNewVariablesDialog = "NewVariablesDialog";
inline constexpr const char* kSectionPlexonClient = "Plexon Client";

// The application options the core reads.
class CCoreOptions {
public:
    CCoreOptions();
    void Load(const IProfileStore& profile);
    void Save(IProfileStore& profile) const;

    // Ticks per second of new documents ("General"/"DeafultTSFrequency").
    double m_DeafultTSFrequency = 20000.0;
    // Pause of online documents in ms ("General"/"OnlineDelay").
    int m_OnlineDelay = 20;
    // Order neurons and waveforms by channel and unit ("General"/"SortUsingChannelNumbers").
    int m_SortUsingChannelNumbers = 0;
    // Merge continuous fragments that continue each other ("General"/"ContVarMergeFragments").
    int m_ContVarMergeFragments = 1;
    // Initial folder of the script save dialogs ("General"/"ScriptDir").
    std::string m_ScriptDir;
    // Automatic unique names in the operations dialog ("Operations"/"m_GenerateUniqueName").
    int m_GenerateUniqueName = 0;
    // Analysis windows ("General"): every accepted change rewrites the type's
    // default template ("AlwaysSaveDefPars"); new windows get the
    // "<DefXLabel>"/"<DefYLabel>" titles ("UseDefAxisLabels"); default templates
    // keep the filter, shift-predictor and export choices
    // ("SaveAllParsInDefaultTemplate"); fonts shrink until the graphs fit
    // ("FontAutoScale").
    int m_AlwaysSaveDefPars = 1;
    int m_UseDefAxisLabels = 1;
    int m_SaveAllParsInDefaultTemplate = 0;
    int m_FontAutoScale = 1;
    // The templates folder with a trailing '/' ("General"/"TemplateDir").
    std::string m_TemplateDir;
    // The colours offered by number (0x00BBGGRR); not stored.
    std::vector<std::uint32_t> m_ColorTable;
    // Inches of a new graph's X axis below and Y axis left of the plot
    // ("Plexon Client"/"XPos", "YPos"; the section is where the settings
    // have always kept them).
    double m_XPos = -0.05;
    double m_YPos = -0.05;
    // The bin follows the range in the X range commands ("Analysis"/"RecalcBin").
    int m_RecalcBin = 1;

    // The per-user Scripts and Templates folders, with a trailing '/'.
    static std::string DefaultScriptDir();
    static std::string DefaultTemplateDir();
};

// The program's options (one store for the whole run).
CCoreOptions& GetCoreOptions();

// The last choices of the operations command ("NewVariablesDialog" section).
struct CNewVariablesDialogProfile {
    int m_Operation = -1;
    std::string m_Par1 = "0";
    std::string m_Par2 = "0";
    std::string m_NewVarName = "NewEvent";

    void Load(const IProfileStore& profile);
    void Save(IProfileStore& profile) const;
};
