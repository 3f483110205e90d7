#pragma once

// Shared by the view tests: a language for the duration of a test, the host parameter tree
// without a whole processor, a sample put into a cell, synthetic input and the message queue run
// by hand.
#include "i18n/I18n.h"
#include "i18n/Settings.h"
#include "processor/TrovalinProcessor.h"
#include "support/LanguageScope.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace juce
{
// The framework's own step of the message loop (Linux): dispatches one pending message, or
// returns false at once when none is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace trova::test
{

/** No bound in time for `pumpMessages`: only its count of messages bounds it. */
constexpr int noTimeBound = -1;

/** Delivers the messages posted so far (async calls, modal callbacks, change messages), and those
    they post in turn, for at most `maxMillis` (unless it is `noTimeBound`) and at most
    `maxMessages` of them. Timers whose time has come run too. */
inline void pumpMessages (int maxMillis = 200, int maxMessages = std::numeric_limits<int>::max())
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, maxMillis);
    for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue (true)
                    && (maxMillis == noTimeBound || juce::Time::getMillisecondCounter() < end);
         ++i)
    {
    }
}

constexpr auto leftButton = juce::ModifierKeys::leftButtonModifier;
constexpr auto rightButton = juce::ModifierKeys::rightButtonModifier;

/** Puts `sample` as the layers of `cell` (a sample cell, `layers` times the same sample), each
    reference named after the sample's path and carrying `md5`. */
inline void putSample (TrovalinProcessor& p, int cell, std::shared_ptr<const SampleData> sample, int layers = 1,
                       const juce::String& md5 = {})
{
    auto k = p.lockKit();
    auto& c = k->kit.cells[(size_t) cell];
    c.source = Source::sample;
    c.layers.clear();
    for (int i = 0; i < layers; ++i)
    {
        Layer l;
        l.sample = sample;
        l.ref.path = sample != nullptr ? sample->path : juce::String();
        l.ref.file = l.ref.path.fromLastOccurrenceOf ("/", false, false);
        l.ref.md5 = md5;
        c.layers.push_back (l);
    }
}

/** A text from UTF-8 source (a plain `const char*` would be read as ASCII). */
inline juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The 68 host parameters, built by the processor's own layout, on a processor that does
    nothing else. */
struct HostStub : juce::AudioProcessor
{
    HostStub() : parameters (*this, nullptr, juce::Identifier ("TROVALIN"), TrovalinProcessor::createLayout()) {}

    const juce::String getName() const override { return "stub"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Sets a host parameter to a plain value as a host would (notifying). */
    void setPlain (const juce::String& id, float value)
    {
        auto* p = parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float plain (const juce::String& id) { return parameters.getRawParameterValue (id)->load(); }

    juce::AudioProcessorValueTreeState parameters;
};

/** Records every note event a keyboard state passes on (what the audio thread would merge), for
    its lifetime; with `onlyChannel` set, each event is also expected on that channel. */
struct NoteLog : juce::MidiKeyboardState::Listener
{
    struct Event
    {
        bool on;
        int channel, note;
        float velocity;
    };

    explicit NoteLog (juce::MidiKeyboardState& s, int onlyChannel = 0) : state (s), channel (onlyChannel)
    {
        state.addListener (this);
    }
    ~NoteLog() override { state.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int ch, int note, float velocity) override
    {
        if (channel != 0)
            EXPECT_EQ (ch, channel);
        events.push_back ({ true, ch, note, velocity });
    }
    void handleNoteOff (juce::MidiKeyboardState*, int ch, int note, float) override
    {
        if (channel != 0)
            EXPECT_EQ (ch, channel);
        events.push_back ({ false, ch, note, 0.0f });
    }

    juce::MidiKeyboardState& state;
    const int channel;
    std::vector<Event> events;
};

/** The value box of a slider (the label its look and feel made). */
inline juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* c : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label;
    return nullptr;
}

/** Enters text into a slider's value box as a user's return key would. */
inline void type (juce::Slider& slider, const juce::String& text)
{
    if (auto* box = valueBox (slider))
        box->setText (text, juce::sendNotificationSync);
}

/** A mouse event on `c` at `pos` (its own coordinates), from the main mouse source. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                 juce::Point<float> downPos, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             downPos, now, clicks, pos != downPos);
}

/** Presses at `from`, drags to `to` and lets go, with `mods` (a mouse button among them). */
inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods)
{
    c.mouseDown (mouseAt (c, from, mods, from));
    c.mouseDrag (mouseAt (c, (from + to) / 2.0f, mods, from));
    c.mouseDrag (mouseAt (c, to, mods, from));
    c.mouseUp (mouseAt (c, to, mods, from));
}

} // namespace trova::test
