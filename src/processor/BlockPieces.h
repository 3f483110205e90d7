#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>

namespace trova
{

// Room reserved for the MIDI of one piece of a long host block. Generous: a piece holds at most
// maxPiece samples of events, and only the short channel messages the engine plays.
inline constexpr int kPieceMidiBytes = 64 * 1024;

// The engine plays channel messages only; system messages (SysEx among them, which can be of any
// length) would only be skipped by it, so pieces leave them out.
inline bool isChannelMessage (const juce::MidiMessageMetadata& m) noexcept
{
    return m.numBytes >= 1 && m.numBytes <= 3 && m.data[0] >= 0x80 && m.data[0] < 0xF0;
}

// Cuts a host block of n samples into consecutive pieces of at most maxPiece samples and calls
// fn (offset, length, pieceMidi) for each, pieceMidi holding the events of the piece at times
// relative to its start. Events before the block go into the first piece, events after it into
// the last, as a single call would clamp them. Nothing is allocated as long as `scratch` has been
// reserved for `roomBytes` (MidiBuffer::ensureSize) beforehand. If a piece's events do not fit
// into that room, the piece ends early at the first event that does not fit, so no event is ever
// dropped; a burst at one instant larger than the room is handed over in pieces of length 0.
template <typename Fn>
void forEachPiece (const juce::MidiBuffer& midi, int n, int maxPiece, juce::MidiBuffer& scratch, int roomBytes,
                   Fn&& fn)
{
    constexpr int header = (int) (sizeof (std::int32_t) + sizeof (std::uint16_t));
    maxPiece = std::max (1, maxPiece);

    auto it = midi.cbegin();
    const auto stop = midi.cend();
    int s = 0;

    for (;;)
    {
        int end = std::min (n, s + maxPiece);
        bool full = false;
        scratch.clear();

        for (; it != stop; ++it)
        {
            const auto m = *it;
            if (end < n && m.samplePosition >= end)
                break;
            if (! isChannelMessage (m))
                continue;

            // An empty scratch takes the event anyway: only an unreserved buffer gets here, and
            // it must not stall the loop.
            if (! scratch.isEmpty() && scratch.data.size() + header + m.numBytes > roomBytes)
            {
                end = std::clamp (m.samplePosition, s, end);
                full = true;
                break;
            }

            scratch.addEvent (m.data, m.numBytes, std::max (0, m.samplePosition - s));
        }

        fn (s, end - s, static_cast<const juce::MidiBuffer&> (scratch));
        s = end;

        if (s >= n && ! full)
            break;
    }
}

} // namespace trova
