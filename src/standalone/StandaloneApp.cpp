// The stand-alone application. It is the framework's plug-in window and holder, with one thing
// added: the plug-in state (the kit, the host values, the layout) is saved however the program is
// asked to end. The framework saves it only when the window's close button or the system's quit
// request ends the program; on Linux a Ctrl+C in the terminal (SIGINT) or a session's SIGTERM ends
// the message loop without it, and the next start would come up with an older kit.
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> terminationRequested { false };

extern "C" void onTerminate (int)
{
    terminationRequested.store (true); // lock-free: all a signal handler may do
}

class StandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    StandaloneApp()
    {
        // The settings file the framework's own application uses, so a state saved by an
        // earlier version is found again.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        struct sigaction action {};
        action.sa_handler = onTerminate;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, nullptr);

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            properties.getUserSettings(), false, juce::String(), nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts>());
        window->setVisible (true);
        startTimerHz (10);
    }

    void shutdown() override
    {
        stopTimer();
        saveState();
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        saveState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    void timerCallback() override
    {
        if (terminationRequested.exchange (false))
            systemRequestedQuit();
    }

    void saveState()
    {
        if (window != nullptr && window->pluginHolder != nullptr)
            window->pluginHolder->savePluginState();
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
