#include "processor/TrovalinProcessor.h"

juce::AudioProcessor::BusesProperties TrovalinProcessor::makeBuses()
{
    auto buses = juce::AudioProcessor::BusesProperties().withOutput ("Main", juce::AudioChannelSet::stereo(), true);
    for (int i = 2; i <= 16; ++i)
        buses = buses.withOutput ("Out " + juce::String (i), juce::AudioChannelSet::stereo(), false);
    return buses;
}

TrovalinProcessor::TrovalinProcessor()
    : juce::AudioProcessor (makeBuses())
{
}

void TrovalinProcessor::prepareToPlay (double, int) {}

bool TrovalinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    for (const auto& set : layouts.outputBuses)
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    return layouts.inputBuses.isEmpty();
}

void TrovalinProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* TrovalinProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrovalinProcessor();
}
