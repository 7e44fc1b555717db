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

    /** Registers stopUsers, once, to run when this plug-in's code is unloaded or the process ends, whichever comes
        first. Called on the thread that makes a user, before that user's worker may open the library, so that an end
        that comes while a worker is still opening and initialising it waits for that to finish (the libraries it
        opens must not be torn down under it) and then stops the users; once the end has begun, open finds nothing. */
    static void stopUsersAtEnd (void (*stopUsers)());

    /** The library, opened and initialised by the first call; null when it cannot be opened, lacks a function
        the transfers need, or does not initialise, and once this code's end has begun. Any thread.

        After the initialisation, the registered stop is registered once more, so that at the process's end it also
        runs before the clean-up that the initialisation registered, while its users can still be stopped. */
    static const ZanCurlLibrary* open();
};
