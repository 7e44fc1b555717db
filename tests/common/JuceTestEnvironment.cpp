// Every test executable that uses the framework starts it once, on the main thread, before any test runs.

#include <juce_gui_basics/juce_gui_basics.h>
#include "support/IgnoreXErrors.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <iostream>
#include <unistd.h>

namespace
{
// Where the framework's own checks are compiled in and logged (the sanitizer builds), a failed check fails the test
// that ran into it: a framework assertion is a fault of ours, not a remark. Other log lines go to the error stream.
class FailingAssertionLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
        else
            std::cerr << message << std::endl;
    }
};

class JuceEnvironment : public ::testing::Environment
{
public:
    // The framework's web view forks the test process and the child leaves through exit(), which destroys this
    // environment there too. Shutting the framework down in the child would close the display connection it
    // shares with the parent, so a child leaves the framework alone.
    ~JuceEnvironment() override
    {
        if (juce::Logger::getCurrentLogger() == &assertionLogger)
            juce::Logger::setCurrentLogger (nullptr);

        if (getpid() != creator)
            (void) gui.release();
    }

    void SetUp() override
    {
        juce::Logger::setCurrentLogger (&assertionLogger);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        IgnoreXErrors::install();
    }

    void TearDown() override
    {
        juce::Logger::setCurrentLogger (nullptr);
        gui.reset();
    }

private:
    FailingAssertionLogger assertionLogger;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    const pid_t creator = getpid();
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
} // namespace
