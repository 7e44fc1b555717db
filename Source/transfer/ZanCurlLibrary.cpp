#include "ZanCurlLibrary.h"

#include <atomic>
#include <cxxabi.h>
#include <dlfcn.h>
#include <mutex>

// This library's handle, which the toolchain gives every shared library: exit handlers registered with it run when
// the library is unloaded, or at the process's exit if it never is.
extern "C" __attribute__ ((visibility ("hidden"))) void* __dso_handle;

namespace
{
// The run-time names of the usual packages only. An unversioned name is a development link, which may lead to a
// library of another interface than the one these declarations describe.
constexpr const char* libraryNames[] = { "libcurl.so.4", "libcurl-gnutls.so.4" };

template <typename Function>
bool find (void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function> (::dlsym (library, name));
    return function != nullptr;
}

ZanCurlLibrary loaded;
const ZanCurlLibrary* usable = nullptr;
std::once_flag loadOnce;

void (*registeredStop)() = nullptr;
std::atomic<bool> stopRegistered { false };

void load()
{
    void* library = nullptr;
    for (auto* name : libraryNames)
        if ((library = ::dlopen (name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
            break;
    if (library == nullptr)
        return;

    auto& l = loaded;
    const bool complete = find (library, l.easy_init, "curl_easy_init")
                          && find (library, l.easy_setopt, "curl_easy_setopt")
                          && find (library, l.easy_getinfo, "curl_easy_getinfo")
                          && find (library, l.easy_cleanup, "curl_easy_cleanup")
                          && find (library, l.multi_init, "curl_multi_init")
                          && find (library, l.multi_add_handle, "curl_multi_add_handle")
                          && find (library, l.multi_remove_handle, "curl_multi_remove_handle")
                          && find (library, l.multi_perform, "curl_multi_perform")
                          && find (library, l.multi_poll, "curl_multi_poll")
                          && find (library, l.multi_wakeup, "curl_multi_wakeup")
                          && find (library, l.multi_info_read, "curl_multi_info_read")
                          && find (library, l.multi_cleanup, "curl_multi_cleanup");

    decltype (&::curl_global_init) globalInit = nullptr;
    if (complete && find (library, globalInit, "curl_global_init") && globalInit (CURL_GLOBAL_DEFAULT) == CURLE_OK)
        usable = &loaded;
    // Never closed, usable or not: see the class's comment.
}

void runRegisteredStop (void*)
{
    registeredStop();
}
} // namespace

const ZanCurlLibrary* ZanCurlLibrary::open (void (*stopUsers)())
{
    std::call_once (loadOnce, load);
    if (usable != nullptr && stopUsers != nullptr && ! stopRegistered.exchange (true))
    {
        registeredStop = stopUsers;
        __cxxabiv1::__cxa_atexit (runRegisteredStop, nullptr, &__dso_handle);
    }
    return usable;
}
