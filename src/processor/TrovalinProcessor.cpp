/*
 * Builds the plug-in's fixed shape (buses, host parameters, editor) and brings the processor up
 * and down. Bus properties and parameter layout are made before the constructor body runs; the
 * body then prepares the engine, caches a pointer to each host value, publishes a first kit and
 * starts the timer. From then on the timer keeps the reported latency in step with the limiter
 * through those cached pointers. The bus overrides hold the host to one stereo Main and up to 15
 * further stereo outputs, with no input.
 */
#include "processor/TrovalinProcessor.h"

#include "processor/BlockPieces.h"
#include "processor/HostNames.h"

#include "engine/Limiter.h"
#include "i18n/I18n.h"
#include "model/MasterParams.h"
#include "ui/editor/TrovalinEditor.h"

#include <cmath>

using trova::MP;

juce::AudioProcessor::BusesProperties TrovalinProcessor::makeBuses()
{
    auto buses = BusesProperties().withOutput ("Main", juce::AudioChannelSet::stereo(), true);
    // The extra buses start disabled, so a host opens with Main alone and enables the others as it
    // needs them. The names begin at "Out 2" because Main counts as the first.
    for (int i = 2; i <= numOutputBuses; ++i)
        buses = buses.withOutput ("Out " + juce::String (i), juce::AudioChannelSet::stereo(), false);
    return buses;
}

juce::AudioProcessorValueTreeState::ParameterLayout TrovalinProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < numHostParams; ++i)
    {
        const auto p = (MP) i;
        const trova::ParamSpec& s = trova::masterSpec (p);
        // Hosts and saved states find a parameter by this key, so changing one breaks existing
        // sessions. The 1 is JUCE's version hint.
        const juce::ParameterID id { trova::masterKey (p), 1 };
        const auto name = trova::hostParameterName (p);

        if (s.isChoice())
        {
            juce::StringArray choices;
            for (const char* c : s.choices)
                choices.add (trova::tr (c));
            // The default is an index into the choices, held inside the list: with 4 choices a
            // default of 7 becomes 3, and an empty list gives 0.
            const int def = juce::jlimit (0, juce::jmax (0, choices.size() - 1), juce::roundToInt (s.def));
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, name, choices, def));
            continue;
        }

        // The skew that puts the centre at mid-travel. A centre on or outside the bounds would give
        // an infinite or NaN skew, so such a row stays linear.
        float skew = 1.0f;
        // Example: min 0, max 100, centre 25 gives log 0.5 / log 0.25 = 0.5, and 0.25 to the power
        // 0.5 is 0.5, the middle of the travel. A centre of 0 or below also stays linear.
        if (s.centre > 0.0f && s.centre > s.min && s.centre < s.max)
            skew = (float) (std::log (0.5) / std::log (((double) s.centre - (double) s.min)
                                                       / ((double) s.max - (double) s.min)));

        const juce::NormalisableRange<float> range (s.min, s.max, 0.0f, skew);
        const trova::ParamSpec* row = &s; // the table lives for the whole program
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([row] (float v, int) { return row->format (v); })
                              .withValueFromStringFunction ([row] (const juce::String& t) { return row->parse (t); });
        layout.add (std::make_unique<juce::AudioParameterFloat> (id, name, range, s.def, attributes));
    }

    return layout;
}

TrovalinProcessor::TrovalinProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, juce::Identifier ("TROVALIN"), createLayout())
{
    // Until the first prepareToPlay the engine assumes the usual device.
    engine.prepare (48000.0, minSubBlock);

    trova::letterSpacingSetting();

    for (int i = 0; i < numHostParams; ++i)
    {
        // The same keys built the layout, so each lookup finds its parameter. The pointers stay
        // valid as long as `parameters` lives.
        hostValues[(size_t) i] = parameters.getRawParameterValue (trova::masterKey ((MP) i));
        jassert (hostValues[(size_t) i] != nullptr);
    }

    readSettings();
    // Reserved here so that filling it in the audio callback need not allocate up to this size.
    pieceMidi.ensureSize ((size_t) trova::kPieceMidiBytes);
    publish();
    // Started last, because a tick already uses the host values and the engine set up above.
    startTimerHz (timerHz);
}

TrovalinProcessor::~TrovalinProcessor()
{
    // Comes before stopJobs, since a tick could still queue an impulse rebuild on a pool.
    stopTimer();
    // Raises shuttingDown, removes the queued jobs and waits until both pools are idle, so that no
    // job outlives the members it touches.
    stopJobs();
}

bool TrovalinProcessor::canAddBus (bool isInput) const
{
    return ! isInput && getBusCount (false) < numOutputBuses;
}

bool TrovalinProcessor::canRemoveBus (bool isInput) const
{
    return ! isInput && getBusCount (false) > 1;
}

bool TrovalinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An input bus without channels counts as disabled and is accepted.
    if (! layouts.inputBuses.isEmpty() && layouts.inputBuses.getReference (0).size() > 0)
        return false;

    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    for (int i = 1; i < layouts.outputBuses.size(); ++i)
    {
        const auto& set = layouts.outputBuses.getReference (i);
        // Further outputs may be off or stereo, whereas Main may not be off.
        if (set.size() > 0 && set != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

bool TrovalinProcessor::canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties)
{
    // Read before the bus exists: with Main alone the count is 1, so the new bus becomes "Out 2".
    const int before = getBusCount (false);
    if (! juce::AudioProcessor::canApplyBusCountChange (isInput, isAdding, outProperties))
        return false;

    // Keep the names "Out 2" … "Out 16" however the host grows the list.
    if (isAdding && ! isInput)
    {
        outProperties.busName = "Out " + juce::String (before + 1);
        outProperties.defaultLayout = juce::AudioChannelSet::stereo();
    }
    return true;
}

juce::AudioProcessorEditor* TrovalinProcessor::createEditor()
{
    return new TrovalinEditor (*this);
}

// getStateInformation and setStateInformation: HostState.cpp.

trova::Cell TrovalinProcessor::getCell (int index) const
{
    const auto k = lockKit();
    return k->kit.cells[(size_t) juce::jlimit (0, numCells - 1, index)];
}

void TrovalinProcessor::setError (const juce::String& text)
{
    {
        auto k = lockKit();
        k->notice = text;
    }
    broadcaster.sendChangeMessage();
}

TrovalinProcessor::ReadOuts TrovalinProcessor::readOuts() const noexcept
{
    // These are references to the engine's own atomics, not copies, so the result must not outlive
    // the processor.
    return { engine.playheads, engine.hitCounts, engine.compGr,
             engine.limiterGr, engine.limiterActive, engine.masterValues };
}

float TrovalinProcessor::takeLimiterGr() noexcept
{
    // A separate read and reset could lose a value the audio thread writes in between. The reading
    // goes to one caller; a second one gets 0 until the engine writes again.
    return engine.limiterGr.exchange (0.0f);
}

// Polled by the timer, so a switched limiter or a new device rate reaches the host about one tick
// (20 ms) later. With the limiter off the latency is 0.
void TrovalinProcessor::updateLatency()
{
    const auto* limiter = hostValues[(size_t) MP::limiter];
    const bool on = limiter != nullptr && limiter->load (std::memory_order_relaxed) >= 0.5f;
    const int latency = on ? trova::Limiter::lookAheadFor (deviceRate.load()) : 0;
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrovalinProcessor();
}
