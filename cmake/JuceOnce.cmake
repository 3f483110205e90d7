# JUCE's CMake support compiles a module's sources into every target that links it. We want the
# non-GUI modules compiled exactly once, inside trovalin_core, so that the plug-in and every test
# binary share one copy and adding a test never recompiles the framework. We therefore take the
# module sources into trovalin_core and clear them from the module targets, which keep their
# include paths, definitions and system libraries.
#
# The emptied module sources hold for the whole configure, also for an outer project that includes
# this one with add_subdirectory: its own targets that link juce::juce_core and the other modules
# below get no module sources any more, and must take them by linking trovalin_core.

set(TROVALIN_JUCE_CORE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_audio_basics
    juce::juce_audio_formats
    juce::juce_cryptography
    juce::juce_dsp)

# The plug-in compiles the GUI and plug-in modules itself (only it needs them).
set(TROVALIN_JUCE_GUI_MODULES
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_devices
    juce::juce_audio_processors
    juce::juce_audio_utils)

set(TROVALIN_JUCE_CORE_SOURCES "")
foreach(alias IN LISTS TROVALIN_JUCE_CORE_MODULES)
    string(REPLACE "juce::" "" module "${alias}")
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    if(module_sources)
        list(APPEND TROVALIN_JUCE_CORE_SOURCES ${module_sources})
    endif()
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
endforeach()

# Framework options shared by every target that sees JUCE headers.
set(TROVALIN_JUCE_DEFINITIONS
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0)
