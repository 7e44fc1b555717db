#include "ZanCurlLibrary.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

// This library's handle, which the toolchain gives every shared library: exit handlers registered with it run when
// the library is unloaded, or at the process's exit if it never is. Declared as the compiler itself declares it when
// it registers a static object's destructor (C++ linkage, which leaves a variable's symbol unchanged), so that the
// two declarations agree in whichever order they meet in a translation unit.
__attribute__ ((visibility ("hidden"))) extern void* __dso_handle;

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

// Held through the load, so that the end of this code (the process's exit or the plug-in's unload) waits for a
// load under way on a worker: the libraries it opens must not be torn down while they initialise. Plain data whose
// destructors do nothing, as the end may come while the process's static objects are being destroyed.
static_assert (std::is_trivially_destructible_v<std::mutex>);
std::mutex loadLock;
bool loadTried = false;     // guarded by loadLock
bool endBegun = false;      // guarded by loadLock: no load starts once the end has begun

std::mutex registrationLock;
void (*registeredStop)() = nullptr; // guarded by registrationLock until registered, then only read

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

/** The end of this code: waits for a load under way, lets no later one start, then stops the library's users. */
void atEnd (void*)
{
    {
        const std::lock_guard<std::mutex> lock (loadLock);
        endBegun = true;
    }
    registeredStop();
}

void registerAtEnd()
{
    __cxxabiv1::__cxa_atexit (atEnd, nullptr, &__dso_handle);
}
} // namespace

void ZanCurlLibrary::stopUsersAtEnd (void (*stopUsers)())
{
    const std::lock_guard<std::mutex> lock (registrationLock);
    if (registeredStop != nullptr || stopUsers == nullptr)
        return;
    registeredStop = stopUsers;
    registerAtEnd();
}

const ZanCurlLibrary* ZanCurlLibrary::open()
{
    const std::lock_guard<std::mutex> lock (loadLock);
    if (endBegun)
        return nullptr;
    if (! loadTried)
    {
        loadTried = true;
        load();

        // Exit handlers run newest first: registered again after the clean-up that the initialisation has just
        // registered, the stop runs before it at the process's end, while the users can still be stopped.
        const std::lock_guard<std::mutex> registration (registrationLock);
        if (usable != nullptr && registeredStop != nullptr)
            registerAtEnd();
    }
    return usable;
}
