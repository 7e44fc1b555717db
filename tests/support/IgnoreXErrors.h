#pragma once

#include <dlfcn.h>

/** A program with its own windows on the bare virtual display is its own host: a harmless X error (a window gone
    before a request reached the server, a property the display does not know) must not end the run, as it would
    not end a host's. The display library is looked up at run time, so programs that never open one need nothing. */
namespace IgnoreXErrors
{
    inline int ignore (void*, void*) { return 0; }

    inline void install()
    {
        if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
            if (auto setHandler = (void* (*) (int (*) (void*, void*))) dlsym (x11, "XSetErrorHandler"))
                setHandler (ignore);
    }
}
