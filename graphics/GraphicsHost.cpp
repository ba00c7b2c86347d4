/*
 * Gives the elements one place to reach their host: GetGraphicsHost returns the installed host, or
 * a built-in one while none is set. Both the host and the default dialogs are plain pointers
 * shared by the whole program, so whoever sets them must keep the objects alive until they are
 * replaced or set to null.
 */
#include "graphics/GraphicsHost.h"

#include "platform/RecordingDrawingContext.h"

namespace {

class CDefaultGraphicsHost : public IGraphicsHost {
public:
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView* view) const override { return view != nullptr; }
    IDrawingContext& GetScreenContext() override { return m_screen; }
    IElementDialogs* GetElementDialogs() override;

private:
    CRecordingDrawingContext m_screen;
};

IGraphicsHost* g_host = nullptr;
IElementDialogs* g_dialogs = nullptr;

// Defined after the class because g_dialogs is declared below it. The pointer is read at each
// call, so newly set dialogs take effect at once.
IElementDialogs* CDefaultGraphicsHost::GetElementDialogs()
{
    return g_dialogs;
}

} // namespace

void SetDefaultElementDialogs(IElementDialogs* dialogs)
{
    g_dialogs = dialogs;
}

const std::vector<std::string>& DefaultTokenNames()
{
    static const std::vector<std::string> names = {
        "<VarName>",    "<ResName>",     "<ColVarName>", "<RowVarName>", "<Bin>",
        "<BinMS>",      "<RefName>",     "<FileName>",   "<FilePath>",   "<Date>",
        "<Time>",       "<NumRef>",      "<Smooth>",     "<SmoothWidth>", "<IntFilter>",
        "<FirstInt>",   "<AnTitle>",     "<DefYLabel>",  "<DefXLabel>",  "<SelectFrom>",
        "<SelectTo>",   "<PageNum>",     "<NumPages>",   "<PlaceDisplay>", "<RevCorDisplay>"};
    return names;
}

IGraphicsHost& GetGraphicsHost()
{
    static CDefaultGraphicsHost fallback;
    // Setting a null host brings the built-in one back.
    return g_host ? *g_host : fallback;
}

void SetGraphicsHost(IGraphicsHost* host)
{
    g_host = host;
}
