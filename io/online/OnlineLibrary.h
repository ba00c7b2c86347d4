#pragma once

// A client library of an online server, loaded with dlopen from an absolute
// path only, so that no search path decides which code runs.

#include <functional>
#include <string>

class CQelDoc;

class COnlineLibrary {
public:
    COnlineLibrary() = default;
    ~COnlineLibrary();
    COnlineLibrary(const COnlineLibrary&) = delete;
    COnlineLibrary& operator=(const COnlineLibrary&) = delete;

    // Loads folder + file; false when the folder is not absolute or the
    // library cannot be loaded (the loader's reason in Error()).
    bool Load(const std::string& folder, const std::string& file);
    void Free();
    bool IsLoaded() const { return m_Handle != nullptr; }
    const std::string& Error() const { return m_Error; }

    void* Resolve(const char* name) const;
    template <class Fn>
    Fn Get(const char* name) const
    {
        return reinterpret_cast<Fn>(Resolve(name));
    }

private:
    void* m_Handle = nullptr;
    std::string m_Error;
};

// The folder the client libraries are loaded from: the option when it holds
// an absolute folder, else the program's library folder. Both end with '/'.
std::string OnlineLibraryFolder(const std::string& option);
void SetDefaultOnlineLibraryFolder(const std::string& folder);

// What the online clients ask of the application: the main window as an
// opaque handle for the Plexon library, and the update timers (1 Plexon,
// 2 Neuralynx; nonzero when the timer runs). Without hooks there is no
// window and the timers count as running.
struct COnlineHooks {
    std::function<void*()> m_WindowHandle;
    std::function<int(CQelDoc& doc, int timer)> m_StartTimer;
};
COnlineHooks& OnlineHooks();
