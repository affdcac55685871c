#include "app/VeltraStudioApp.h"
#include "platform/KvDisplayCheck.h"

#include <cstdio>

JUCE_CREATE_APPLICATION_DEFINE (VeltraStudioApp)

int main (int argc, char* argv[])
{
    // Without a display the framework would end in a crash with nothing said.
    if (! KvDisplayCheck::canOpenDisplay())
    {
        std::fprintf (stderr, "%s\n", KvDisplayCheck::message);
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
