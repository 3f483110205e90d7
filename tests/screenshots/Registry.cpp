#include "screenshots/Screenshots.h"

#include "processor/TrovalinProcessor.h"

namespace trova::shots
{

Context::Context() = default;
Context::~Context() = default;

TrovalinProcessor& Context::processor()
{
    if (owned == nullptr)
        owned = std::make_unique<TrovalinProcessor>();
    return *owned;
}

std::vector<View>& registry()
{
    static std::vector<View> views; // built on first use, so registration order does not matter
    return views;
}

Register::Register (const juce::String& name, int width, int height, Factory make)
{
    registry().push_back ({ name, width, height, std::move (make) });
}

} // namespace trova::shots
