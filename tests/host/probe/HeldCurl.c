/*
    A stand-in for libcurl, found before it through LD_LIBRARY_PATH under its run-time name: it hands every call
    the plug-in makes to the real library (CORVALA_REAL_CURL), except that letting go of a transfer first waits,
    as libcurl before 7.87 waits there for a host-name lookup still under way. The wait lasts until the test has
    opened the named pipe CORVALA_HELD_CURL_PIPE for writing and closed it again; without that variable nothing
    waits.
*/
#define _GNU_SOURCE
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#define EXPORTED __attribute__ ((visibility ("default")))

static void* realLibrary = NULL;
static pthread_once_t openOnce = PTHREAD_ONCE_INIT;

static void openReal (void)
{
    realLibrary = dlopen (CORVALA_REAL_CURL, RTLD_NOW | RTLD_LOCAL);
}

static void* real (const char* name)
{
    pthread_once (&openOnce, openReal);
    return realLibrary != NULL ? dlsym (realLibrary, name) : NULL;
}

static void waitForRelease (void)
{
    const char* pipePath = getenv ("CORVALA_HELD_CURL_PIPE");
    if (pipePath == NULL)
        return;

    int fd;
    while ((fd = open (pipePath, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR)
        ;
    if (fd < 0)
        return;
    char byte;
    ssize_t got;
    do
        got = read (fd, &byte, 1);
    while (got > 0 || (got < 0 && errno == EINTR));
    close (fd);
}

/* The variadic calls take one argument after the option: a long, a pointer or a 64-bit offset, each passed in one
   64-bit word on this platform. */
EXPORTED CURLcode curl_easy_setopt (CURL* easy, CURLoption option, ...)
{
    va_list arguments;
    va_start (arguments, option);
    void* argument = va_arg (arguments, void*);
    va_end (arguments);
    CURLcode (*f) (CURL*, CURLoption, ...) = real ("curl_easy_setopt");
    return f (easy, option, argument);
}

EXPORTED CURLcode curl_easy_getinfo (CURL* easy, CURLINFO info, ...)
{
    va_list arguments;
    va_start (arguments, info);
    void* argument = va_arg (arguments, void*);
    va_end (arguments);
    CURLcode (*f) (CURL*, CURLINFO, ...) = real ("curl_easy_getinfo");
    return f (easy, info, argument);
}

EXPORTED CURLMcode curl_multi_remove_handle (CURLM* multi, CURL* easy)
{
    waitForRelease();
    CURLMcode (*f) (CURLM*, CURL*) = real ("curl_multi_remove_handle");
    return f (multi, easy);
}

EXPORTED CURLcode curl_global_init (long flags)
{
    CURLcode (*f) (long) = real ("curl_global_init");
    return f != NULL ? f (flags) : CURLE_FAILED_INIT;
}

EXPORTED CURL* curl_easy_init (void)
{
    CURL* (*f) (void) = real ("curl_easy_init");
    return f();
}

EXPORTED void curl_easy_cleanup (CURL* easy)
{
    void (*f) (CURL*) = real ("curl_easy_cleanup");
    f (easy);
}

EXPORTED CURLM* curl_multi_init (void)
{
    CURLM* (*f) (void) = real ("curl_multi_init");
    return f();
}

EXPORTED CURLMcode curl_multi_add_handle (CURLM* multi, CURL* easy)
{
    CURLMcode (*f) (CURLM*, CURL*) = real ("curl_multi_add_handle");
    return f (multi, easy);
}

EXPORTED CURLMcode curl_multi_perform (CURLM* multi, int* running)
{
    CURLMcode (*f) (CURLM*, int*) = real ("curl_multi_perform");
    return f (multi, running);
}

EXPORTED CURLMcode curl_multi_poll (CURLM* multi, struct curl_waitfd* extra, unsigned int count, int timeoutMs, int* numFds)
{
    CURLMcode (*f) (CURLM*, struct curl_waitfd*, unsigned int, int, int*) = real ("curl_multi_poll");
    return f (multi, extra, count, timeoutMs, numFds);
}

EXPORTED CURLMcode curl_multi_wakeup (CURLM* multi)
{
    CURLMcode (*f) (CURLM*) = real ("curl_multi_wakeup");
    return f (multi);
}

EXPORTED CURLMsg* curl_multi_info_read (CURLM* multi, int* queued)
{
    CURLMsg* (*f) (CURLM*, int*) = real ("curl_multi_info_read");
    return f (multi, queued);
}

EXPORTED CURLMcode curl_multi_cleanup (CURLM* multi)
{
    CURLMcode (*f) (CURLM*) = real ("curl_multi_cleanup");
    return f (multi);
}
