/*
 * Renders a reverb block by block and adds it to the output it is given. Input runs through a
 * predelay, a mono sum and a chain of allpass diffusers into eight delay lines, whose damped
 * outputs are mixed by a matrix, scaled and fed back; the same outputs also form the stereo signal
 * that is filtered, widened and added. prepare must size the buffers before process can produce
 * anything. Positions, line lengths and filter memories carry over between blocks, and a count of
 * silent samples lets process skip the loop.
 */
#include "engine/FdnHall.h"

#include "engine/ModMatrix.h"
#include "engine/Silence.h"
#include "model/MasterParams.h"

#include <algorithm>
#include <cmath>

namespace trova
{

namespace
{
    // Line lengths in ms per room type: "Raum", "Halle", "Platte".
    constexpr float hallLengthsMs[3][FdnHall::numLines] = {
        { 12.7f, 15.1f, 16.9f, 18.7f, 21.3f, 23.9f, 26.1f, 29.3f },
        { 31.7f, 37.9f, 41.3f, 45.1f, 53.9f, 59.3f, 67.1f, 73.7f },
        { 9.7f, 12.3f, 14.9f, 17.1f, 20.3f, 23.9f, 27.1f, 31.3f },
    };

    constexpr float diffuserMs[FdnHall::numDiffusers] = { 9.3f, 12.7f, 3.6f, 4.7f };

    // 1 / sqrt(8): makes the Hadamard matrix orthonormal, so gains of 1 hold the tail.
    constexpr float hadamardScale = 0.35355338f;

    // The recirculating states decay geometrically once the input stops; flushing what
    // lies far below hearing keeps them out of the denormal range on any caller.
    inline float flushTiny (float x) noexcept { return std::abs (x) < 1.0e-30f ? 0.0f : x; }

    void sizeBuffer (juce::AudioBuffer<float>& b, int channels, int samples)
    {
        if (b.getNumChannels() != channels || b.getNumSamples() != samples)
            b.setSize (channels, samples);
    }
}

void FdnHall::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // The longest line has to fit: 73.7 ms at a size value of 1 is scaled by 1.65 to about 122 ms.
    sizeBuffer (lines, numLines, (int) (0.16 * sampleRate) + 8);
    sizeBuffer (predelay, 2, (int) (1.1 * sampleRate) + 8);
    sizeBuffer (diffusers, numDiffusers, (int) (0.02 * sampleRate) + 8);

    // setSize zeroes a buffer flagged clear and reset clears the others.
    reset();
    running = false;
}

void FdnHall::reset() noexcept
{
    lines.clear();
    predelay.clear();
    diffusers.clear();
    state = State {};
    // The buffers have just been zeroed, so the quiet count starts full and a silent first block
    // can rest at once.
    quietSamples = std::max ({ lines.getNumSamples(), predelay.getNumSamples(), diffusers.getNumSamples() });
    resting = false;
}

void FdnHall::process (const float* inL, const float* inR, float* outL, float* outR, int n,
                       const std::array<float, kNumMasterParams>& values, double bpm) noexcept
{
    auto val = [&values] (MP p) noexcept { return values[(size_t) p]; };

    if (val (MP::hallOn) < 0.5f)
    {
        // Clears only on the block that finds the hall newly switched off, so switching it on
        // again starts without an old tail.
        if (running)
            reset();
        running = false;
        return;
    }

    running = true;

    const int lineLen = lines.getNumSamples();
    const int preLen = predelay.getNumSamples();
    const int diffLen = diffusers.getNumSamples();
    if (n <= 0 || lineLen < 16 || preLen < 2 || diffLen < 4)
        return;

    const double rate = sampleRate;

    const int type = juce::roundToInt (val (MP::hallType));
    const int row = juce::jlimit (0, 2, type);
    const float gd = type <= 0 ? 0.5f : (type == 1 ? 0.62f : 0.75f);
    const double diffMult = type <= 0 ? 0.7 : (type == 1 ? 1.0 : 0.6);

    const bool freeze = val (MP::hallFreeze) >= 0.5f;
    // The share of each new sample that the damping filter takes in: 1 lets it through, full
    // damping leaves 0.15. Freeze forces 1, since a loss in the loop would let the held tail fade.
    const float damping = freeze ? 1.0f : 1.0f - 0.85f * val (MP::hallDamping);
    const float levelDb = val (MP::hallLevel);
    // A wet gain of 0 does not skip the loop, so the tail runs on unheard and is still there when
    // the level rises.
    const float wet = levelDb <= -59.9f ? 0.0f : std::pow (10.0f, levelDb / 20.0f);

    auto pole = [rate] (float hz) noexcept
    {
        // A NaN cutoff fails both comparisons and ends at the upper limit, 0.45 of the rate.
        double f = std::min (0.45 * rate, (double) hz);
        if (hz < 5.0f)
            f = 5.0;
        return std::exp (-2.0 * juce::MathConstants<double>::pi * f / rate);
    };
    const float lowCutHz = val (MP::hallLowCut);
    const bool useLowCut = lowCutHz > 21.0f;
    const float kLo = (float) (1.0 - pole (lowCutHz));
    const float kHi = (float) (1.0 - pole (val (MP::hallHighCut)));

    // Predelay, free or tempo-synced; the sync choice is rounded before it picks its value.
    const int syncChoice = syncIndex (val (MP::hallPreSync));
    const double tempo = bpm >= 20.0 ? bpm : 20.0; // also catches a NaN tempo
    const double preMs = syncChoice >= 1 ? syncBeats[(size_t) syncChoice] * 60000.0 / tempo
                                        : (double) val (MP::hallPredelay);
    // The inner limit acts on the double, so a long synced delay at a slow tempo is bounded before
    // the cast to int.
    const int preDelay = juce::jlimit (0, preLen - 2, (int) juce::jlimit (0.0, (double) preLen, preMs * 0.001 * rate));

    const double scale = 0.35 + 1.3 * (double) val (MP::reverbSize);
    const float decay = std::max (val (MP::hallDecay), 0.01f);
    bool finiteLengths = true;
    for (int l = 0; l < numLines; ++l)
    {
        const float target = (float) juce::jlimit (8.0, (double) (lineLen - 4),
                                                   (double) hallLengthsMs[row][l] * scale * 0.001 * rate);
        float& len = state.lineLength[l];
        // A length of 0 means a fresh reset and takes the target outright. Otherwise each block
        // covers a quarter of the distance: 1000 heading for 2000 becomes 1250, then 1437.5.
        len = len > 0.0f ? len + (target - len) * 0.25f : target;
        finiteLengths = finiteLengths && std::isfinite (len);
    }

    const float width = val (MP::hallWidth);

    // Frozen, nothing enters. Zeros in, zeros in every buffer and filter: every value the loop
    // would compute is a zero (the finite gains keep it so), so only the positions move.
    const bool silentInput = freeze || (silence::allZero (inL, n) && silence::allZero (inR, n));
    const int longest = std::max ({ lineLen, preLen, diffLen });
    // Zero times an infinite or NaN gain is NaN, not silence, so a non-finite coefficient rules
    // resting out.
    bool settled = silentInput && quietSamples >= longest && finiteLengths && std::isfinite (wet)
                && std::isfinite (width) && std::isfinite (damping) && (freeze || std::isfinite (decay))
                && std::isfinite (kLo) && std::isfinite (kHi) && state.lowCut[0] == 0.0f && state.lowCut[1] == 0.0f
                && state.highCut[0] == 0.0f && state.highCut[1] == 0.0f;
    for (int l = 0; l < numLines; ++l)
        settled = settled && state.damp[l] == 0.0f;
    resting = settled;
    if (resting)
    {
        state.predelayPos = silence::advance (state.predelayPos, n, preLen);
        for (int k = 0; k < numDiffusers; ++k)
            state.diffuserPos[k] = silence::advance (state.diffuserPos[k], n, diffLen);
        for (int l = 0; l < numLines; ++l)
            state.linePos[l] = silence::advance (state.linePos[l], n, lineLen);
        return;
    }

    float gain[numLines];
    // Loses 60 dB over the decay time whatever the line's length. A line of 2400 samples at 48 kHz
    // with a decay of 2 s gets 10^-0.075, about 0.84, and 40 passes in 2 s bring it to 0.001.
    for (int l = 0; l < numLines; ++l)
        gain[l] = freeze ? 1.0f : (float) std::pow (10.0, -3.0 * (double) state.lineLength[l] / ((double) decay * rate));

    int diffDelay[numDiffusers];
    // At least 1, because a delay of 0 would read the slot about to be overwritten, which holds
    // the oldest sample.
    for (int k = 0; k < numDiffusers; ++k)
        diffDelay[k] = juce::jlimit (1, diffLen - 2, (int) ((double) diffuserMs[k] * diffMult * 0.001 * rate));

    float* line[numLines];
    for (int l = 0; l < numLines; ++l)
        line[l] = lines.getWritePointer (l);
    float* preL = predelay.getWritePointer (0);
    float* preR = predelay.getWritePointer (1);
    float* diff[numDiffusers];
    for (int k = 0; k < numDiffusers; ++k)
        diff[k] = diffusers.getWritePointer (k);

    auto& st = state;
    int firstLine[numLines], firstDiffuser[numDiffusers];
    std::copy (std::begin (st.linePos), std::end (st.linePos), firstLine);
    std::copy (std::begin (st.diffuserPos), std::end (st.diffuserPos), firstDiffuser);

    for (int i = 0; i < n; ++i)
    {
        // Predelay; frozen, nothing new enters.
        const int w = st.predelayPos;
        // Writing before reading lets a predelay of 0 return the current sample. Frozen, what the
        // predelay already holds still drains into the lines.
        preL[w] = freeze ? 0.0f : inL[i];
        preR[w] = freeze ? 0.0f : inR[i];
        int r = w - preDelay;
        if (r < 0)
            r += preLen;
        float x = (preL[r] + preR[r]) * 0.5f;
        st.predelayPos = w + 1 == preLen ? 0 : w + 1;

        for (int k = 0; k < numDiffusers; ++k)
        {
            int& p = st.diffuserPos[k];
            int rk = p - diffDelay[k];
            if (rk < 0)
                rk += diffLen;
            const float v = diff[k][rk];
            // The allpass feeds its own output back into the buffer. With gd = 0.5 an impulse of 1
            // gives -0.5 at once and stores 0.75, which comes out one delay later, then halves on
            // each further pass; the total energy stays 1.
            const float y = v - gd * x;
            diff[k][p] = flushTiny (x + gd * y);
            p = p + 1 == diffLen ? 0 : p + 1;
            x = y;
        }
        const float xd = x;

        float y[numLines];
        for (int l = 0; l < numLines; ++l)
        {
            // The length is fractional while it glides, so the read blends two neighbours: 10.25
            // takes three quarters of slot 10 and one quarter of slot 11. All eight lines are read
            // before any is written, since each write needs every output.
            double rp = (double) st.linePos[l] - (double) st.lineLength[l];
            while (rp < 0.0)
                rp += (double) lineLen;
            int j = (int) rp;
            const float frac = (float) (rp - (double) j);
            if (j >= lineLen)
                j -= lineLen;
            const int j1 = j + 1 == lineLen ? 0 : j + 1;
            const float s = line[l][j] + (line[l][j1] - line[l][j]) * frac;
            st.damp[l] = flushTiny (st.damp[l] + (s - st.damp[l]) * damping);
            y[l] = st.damp[l];
        }

        // Hadamard (Sylvester order) by sums and differences.
        float h[numLines];
        for (int l = 0; l < numLines; ++l)
            h[l] = y[l];
        // Spans 1, 2 and 4 take 24 additions in place of 64 products. Eight inputs of 1 give 8 in
        // h[0] and 0 elsewhere; scaled, that is 2.83, whose square is again 8.
        for (int span = 1; span < numLines; span <<= 1)
            for (int blockStart = 0; blockStart < numLines; blockStart += 2 * span)
                for (int q = blockStart; q < blockStart + span; ++q)
                {
                    const float u = h[q], v = h[q + span];
                    h[q] = u + v;
                    h[q + span] = u - v;
                }

        for (int l = 0; l < numLines; ++l)
        {
            const float in = (l & 1) == 0 ? 0.5f * xd : -0.5f * xd;
            int& p = st.linePos[l];
            line[l][p] = flushTiny (h[l] * hadamardScale * gain[l] + in);
            p = p + 1 == lineLen ? 0 : p + 1;
        }

        float left = 0.5f * (y[0] - y[2] + y[4] - y[6]);
        float right = 0.5f * (y[1] - y[3] + y[5] - y[7]);

        if (useLowCut)
        {
            // The low cut is the signal minus its own one-pole lowpass, so the lowpass has to be
            // updated before it is subtracted.
            st.lowCut[0] = flushTiny (st.lowCut[0] + (left - st.lowCut[0]) * kLo);
            st.lowCut[1] = flushTiny (st.lowCut[1] + (right - st.lowCut[1]) * kLo);
            left -= st.lowCut[0];
            right -= st.lowCut[1];
        }
        st.highCut[0] = flushTiny (st.highCut[0] + (left - st.highCut[0]) * kHi);
        st.highCut[1] = flushTiny (st.highCut[1] + (right - st.highCut[1]) * kHi);
        left = st.highCut[0];
        right = st.highCut[1];

        const float mid = (left + right) * 0.5f;
        // Width scales only the difference: 0 gives mono, 1 leaves the stereo image as it is.
        const float side = (left - right) * 0.5f * width;
        outL[i] += (mid + side) * wet;
        outR[i] += (mid - side) * wet;
    }

    // Only a block without input can begin the quiet stretch (the predelay then wrote zeros); one
    // that wrote a single non-zero value into a line or a diffuser starts it again.
    bool quiet = silentInput;
    for (int k = 0; k < numDiffusers && quiet; ++k)
        quiet = silence::ringZero (diff[k], diffLen, firstDiffuser[k], n);
    for (int l = 0; l < numLines && quiet; ++l)
        quiet = silence::ringZero (line[l], lineLen, firstLine[l], n);
    // Capped at the longest buffer, so the count cannot overflow in long silence. At 48 kHz that
    // is 52808 samples, or 104 quiet blocks of 512 after a reset to zero.
    quietSamples = quiet ? std::min (longest, quietSamples + n) : 0;
}

} // namespace trova
