#pragma once

// The declarations only: the plug-in links no network library, every function is looked up at run time.
#define CURL_DISABLE_DEPRECATION 1
#include <curl/curl.h>

/**
    libcurl, opened at run time the first time a transfer needs it, so that the plug-in loads and plays on a
    machine without it (the transfers then find no network).

    Once opened, the library is initialised and stays open until the process ends: a transfer cancelled while a
    host name is being resolved leaves curl's resolver thread to finish on its own, and that thread runs inside
    the library, so no transfer may ever see it closed under it.

    The functions are a table, so that a test can stand in for some of them (a library that waits, one that
    refuses an option) and hand its table to a transfer.
*/
struct ZanCurlLibrary
{
    decltype (&::curl_easy_init) easy_init = nullptr;
    decltype (&::curl_easy_setopt) easy_setopt = nullptr;
    decltype (&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype (&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype (&::curl_multi_init) multi_init = nullptr;
    decltype (&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype (&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype (&::curl_multi_perform) multi_perform = nullptr;
    decltype (&::curl_multi_poll) multi_poll = nullptr;
    decltype (&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype (&::curl_multi_info_read) multi_info_read = nullptr;
    decltype (&::curl_multi_cleanup) multi_cleanup = nullptr;

    /** The library, opened and initialised by the first call; null when it cannot be opened, lacks a function
        the transfers need, or does not initialise. Any thread.

        stopUsers, when given, is registered once to run when this plug-in's code is unloaded or the process
        ends, whichever comes first. It is registered after the library's initialisation, so at the process's end
        it runs before the clean-up that initialisation registered, while its users can still be stopped. */
    static const ZanCurlLibrary* open (void (*stopUsers)() = nullptr);
};
