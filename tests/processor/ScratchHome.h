#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>
#include <string>

/**
    Points HOME and TMPDIR at a fresh folder for the lifetime of the object, so the user data folder
    (~/.config/Orvanta/Corvala/) is a scratch one; the network stays off. Create it before any processor.
*/
class ScratchHome
{
public:
    ScratchHome()
    {
        static int counter = 0;
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("corvala-processor-" + juce::String (getpid()) + "-" + juce::String (++counter));
        root.deleteRecursively();
        root.createDirectory();
        root.getChildFile ("tmp").createDirectory();

        remember ("HOME", previousHome, hadHome);
        remember ("TMPDIR", previousTmp, hadTmp);
        remember ("CORVALA_SERVER_URL", previousServer, hadServer);
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", root.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
        setenv ("CORVALA_SERVER_URL", "", 1);
    }

    ~ScratchHome()
    {
        restore ("HOME", previousHome, hadHome);
        restore ("TMPDIR", previousTmp, hadTmp);
        restore ("CORVALA_SERVER_URL", previousServer, hadServer);
        root.deleteRecursively();
    }

    /** The user data folder inside the scratch HOME, ending with "/". */
    juce::String userDataFolder() const { return root.getFullPathName() + "/.config/Orvanta/Corvala/"; }

    juce::File userDataFile (const juce::String& name) const { return juce::File (userDataFolder() + name); }

    juce::File root;

private:
    static void remember (const char* name, std::string& value, bool& had)
    {
        const char* current = std::getenv (name);
        had = current != nullptr;
        value = had ? current : "";
    }

    static void restore (const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv (name, value.c_str(), 1);
        else
            unsetenv (name);
    }

    std::string previousHome, previousTmp, previousServer;
    bool hadHome = false, hadTmp = false, hadServer = false;
};
