#include "platform/KvDisplayCheck.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
    // The framework loads the X library at run time too; so does this check, so the
    // application does not link it for one question.
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
}

bool KvDisplayCheck::canOpenDisplay()
{
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == '\0')
        return false;

    void* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return false;

    bool opened = false;
    auto open = reinterpret_cast<OpenDisplay> (::dlsym (library, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay> (::dlsym (library, "XCloseDisplay"));

    if (open != nullptr && close != nullptr)
        if (void* connection = open (display))
        {
            opened = true;
            close (connection);
        }

    ::dlclose (library);
    return opened;
}
