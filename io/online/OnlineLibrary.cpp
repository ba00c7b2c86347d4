/*
 * Loads a client library from a folder given as an absolute path, looks up its functions and
 * unloads it when freed or destroyed. The default folder and the application's hooks live in
 * function-local statics, made on first use and shared by the online clients.
 */
#include "io/online/OnlineLibrary.h"

#include <dlfcn.h>

namespace {

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string& DefaultFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

COnlineLibrary::~COnlineLibrary()
{
    Free();
}

bool COnlineLibrary::Load(const std::string& folder, const std::string& file)
{
    // The old library goes first, so a failed Load leaves none loaded, and pointers resolved from
    // the old one must no longer be called.
    Free();
    m_Error.clear();
    if (folder.empty() || folder.front() != '/') {
        m_Error = "the folder is not an absolute path";
        return false;
    }
    const std::string path = WithSlash(folder) + file;
    m_Handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Handle) {
        const char* why = dlerror();
        m_Error = why ? why : "unknown reason";
        return false;
    }
    return true;
}

void COnlineLibrary::Free()
{
    if (m_Handle)
        dlclose(m_Handle);
    m_Handle = nullptr;
}

void* COnlineLibrary::Resolve(const char* name) const
{
    return m_Handle ? dlsym(m_Handle, name) : nullptr;
}

std::string OnlineLibraryFolder(const std::string& option)
{
    if (!option.empty() && option.front() == '/')
        return WithSlash(option);
    return WithSlash(DefaultFolder());
}

void SetDefaultOnlineLibraryFolder(const std::string& folder)
{
    DefaultFolder() = folder;
}

COnlineHooks& OnlineHooks()
{
    static COnlineHooks hooks;
    return hooks;
}
