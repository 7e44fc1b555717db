/*
    Preloaded into a host process, makes every attempt to open WebKit, GTK or curl fail, as on a machine where
    they are not installed. Anything else opens as usual.
*/
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

/* Exported, although the build hides every symbol by default: the process must find this dlopen first. */
__attribute__ ((visibility ("default"))) void* dlopen (const char* file, int mode)
{
    static const char* const denied[] = { "webkit", "javascriptcore", "gtk", "curl" };
    if (file != NULL)
        for (size_t i = 0; i < sizeof (denied) / sizeof (denied[0]); ++i)
            if (strstr (file, denied[i]) != NULL)
                return NULL;

    void* (*next) (const char*, int) = (void* (*) (const char*, int)) dlsym (RTLD_NEXT, "dlopen");
    return next != NULL ? next (file, mode) : NULL;
}
