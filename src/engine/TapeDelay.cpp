#include "engine/TapeDelay.h"

#include "engine/ModMatrix.h"
#include "engine/Silence.h"

#include <algorithm>
#include <cmath>

namespace trova
{

namespace
{
    // Recirculating paths decay geometrically; flushing what is far below hearing keeps
    // them out of the denormal range even where the caller does not flush to zero.
    inline float flushTiny (float x) noexcept { return std::abs (x) < 1.0e-30f ? 0.0f : x; }

    inline double onePoleCoefficient (double hz, double rate) noexcept
    {
        const double f = juce::jlimit (5.0, 0.45 * rate, hz);
        return std::exp (-2.0 * juce::MathConstants<double>::pi * f / rate);
    }
}

void TapeDelay::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int len = (int) (sampleRate * maxSeconds) + 8;

    if (buffer.getNumSamples() != len || buffer.getNumChannels() != 2)
        buffer.setSize (2, len);

    // A buffer flagged clear is handed out zeroed by setSize, so clear() suffices.
    clearState();
    active = false;
}

void TapeDelay::clearState() noexcept
{
    buffer.clear();
    writePos = 0;
    smoothed = -1.0;
    lowCutState[0] = lowCutState[1] = 0.0f;
    highCutState[0] = highCutState[1] = 0.0f;
    wowPhase = 0.0;
    quietSamples = length();
    resting = false;
}

void TapeDelay::rest (int n, double target, double glide, double wowStep) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double next = smoothed + (target - smoothed) * glide;
        if (next == smoothed)
            break; // settled: every further step gives the same value
        smoothed = next;
    }
    for (int j = 0; j < n; ++j)
    {
        wowPhase += wowStep;
        if (wowPhase >= 1.0)
            wowPhase -= 1.0;
    }
    writePos = silence::advance (writePos, n, length());
}

void TapeDelay::process (const float* inL, const float* inR, float* outL, float* outR,
                         float* hallL, float* hallR, int n,
                         const std::array<float, kNumMasterParams>& values, double bpm) noexcept
{
    const float* v = values.data() + base;

    if (v[on] < 0.5f)
    {
        if (active)
            clearState();
        active = false;
        return;
    }

    active = true;
    const int len = length();
    if (len < 16 || n <= 0)
        return;

    // Tempo-synced time: the choice is rounded before it picks its note value.
    const int syncChoice = syncIndex (v[sync]);
    const double tempo = bpm >= 20.0 ? bpm : 20.0; // also catches a NaN tempo
    const double timeMs = syncChoice < 1 ? (double) v[time]
                                        : syncBeats[(size_t) syncChoice] * 60000.0 / tempo;
    const double maxDelay = (double) (len - 8);
    const double target = juce::jlimit (2.0, maxDelay, timeMs * 0.001 * sampleRate);

    if (smoothed < 0.0)
        smoothed = target;

    // 1 - e^(-1 / (0.12 s)) without the cancellation of computing e^x first.
    const double glide = -std::expm1 (-1.0 / (0.12 * sampleRate));

    const float lowCutHz = v[lowCut];
    const bool useLowCut = lowCutHz > 21.0f;
    const float kLo = (float) (1.0 - onePoleCoefficient (lowCutHz, sampleRate));
    const float kHi = (float) (1.0 - onePoleCoefficient (v[highCut], sampleRate));

    const float driveDb = v[drive];
    const bool useDrive = driveDb > 0.05f;
    const float driveGain = driveDb <= -100.0f ? 0.0f : std::pow (10.0f, driveDb / 20.0f);
    const float invDrive = useDrive ? 1.0f / driveGain : 1.0f;

    const float fb = v[feedback];
    const bool saturateFeedback = fb > 0.9f;

    const float levelDb = v[level];
    const float outGain = levelDb <= -59.9f ? 0.0f : std::pow (10.0f, levelDb / 20.0f);
    const float hallGain = v[toHall];
    const bool feedHall = hallGain > 0.0f && hallL != nullptr && hallR != nullptr;
    const float widthAmt = v[width];

    const int m = juce::jlimit (0, 2, juce::roundToInt (v[mode]));
    const double rightRatio = m == stereo ? 1.0 + (double) v[offset] : 1.0;

    const float depth = v[modDepth];
    const bool useWow = depth > 0.0f;
    const double wowStep = (double) v[modRate] / sampleRate;
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;

    // Zeros in, zeros on the whole tape and in the filters: every value the loop would compute is
    // a zero (the finite gains keep it so), so only the positions move.
    const bool silentInput = silence::allZero (inL, n) && silence::allZero (inR, n);
    resting = silentInput && quietSamples >= len
           && lowCutState[0] == 0.0f && lowCutState[1] == 0.0f && highCutState[0] == 0.0f && highCutState[1] == 0.0f
           && std::isfinite (target) && std::isfinite (smoothed) && std::isfinite (rightRatio)
           && std::isfinite (kLo) && std::isfinite (kHi) && std::isfinite (invDrive) && std::isfinite (driveGain)
           && std::isfinite (fb) && std::isfinite (outGain) && std::isfinite (widthAmt)
           && (! feedHall || std::isfinite (hallGain));
    if (resting)
    {
        rest (n, target, glide, wowStep);
        return;
    }
    const int firstWritten = writePos;

    float* bufL = buffer.getWritePointer (0);
    float* bufR = buffer.getWritePointer (1);

    auto tap = [len] (const float* line, int writeIndex, double delay) noexcept
    {
        double p = (double) writeIndex - delay;
        while (p < 0.0)
            p += (double) len;
        int i0 = (int) p;
        const float frac = (float) (p - (double) i0);
        if (i0 >= len)
            i0 -= len;
        const int i1 = i0 + 1 == len ? 0 : i0 + 1;
        return line[i0] + (line[i1] - line[i0]) * frac;
    };

    auto feedbackPath = [&] (float s, int ch) noexcept
    {
        if (useLowCut)
        {
            lowCutState[ch] = flushTiny (lowCutState[ch] + (s - lowCutState[ch]) * kLo);
            s -= lowCutState[ch];
        }
        highCutState[ch] = flushTiny (highCutState[ch] + (s - highCutState[ch]) * kHi);
        s = highCutState[ch];
        if (useDrive)
            s = std::tanh (s * driveGain) * invDrive;
        s *= fb;
        if (saturateFeedback)
            s = std::tanh (s);
        return s;
    };

    for (int j = 0; j < n; ++j)
    {
        smoothed += (target - smoothed) * glide;

        double wow = 1.0;
        if (useWow)
            wow = 1.0 + 0.012 * (double) depth * std::sin (twoPi * wowPhase);
        wowPhase += wowStep;
        if (wowPhase >= 1.0)
            wowPhase -= 1.0;

        // Both read times stay inside the tape: the wow can push the left one past the
        // end, where it would wrap round into samples written a moment ago.
        const double tL = juce::jlimit (2.0, maxDelay, smoothed * wow);
        const double tR = juce::jlimit (2.0, maxDelay, rightRatio * tL);

        const float a = tap (bufL, writePos, tL);
        const float b = tap (bufR, writePos, tR);
        const float mid = (a + b) * 0.5f;

        float srcL = a, srcR = b;
        float inputL, inputR;
        if (m == mono)
        {
            srcL = srcR = mid;
            inputL = inputR = (inL[j] + inR[j]) * 0.5f;
        }
        else if (m == pingPong)
        {
            srcL = b;
            srcR = a;
            inputL = (inL[j] + inR[j]) * 0.5f;
            inputR = 0.0f;
        }
        else
        {
            inputL = inL[j];
            inputR = inR[j];
        }

        bufL[writePos] = flushTiny (inputL + feedbackPath (srcL, 0));
        bufR[writePos] = flushTiny (inputR + feedbackPath (srcR, 1));

        const float side = (a - b) * 0.5f * widthAmt;
        outL[j] += (mid + side) * outGain;
        outR[j] += (mid - side) * outGain;
        if (feedHall)
        {
            hallL[j] += (mid + side) * hallGain;
            hallR[j] += (mid - side) * hallGain;
        }

        if (++writePos == len)
            writePos = 0;
    }

    // Only a block without input can begin the quiet stretch; one that wrote a single non-zero
    // value starts it again.
    const bool quiet = silentInput && silence::ringZero (bufL, len, firstWritten, n)
                    && silence::ringZero (bufR, len, firstWritten, n);
    quietSamples = quiet ? std::min (len, quietSamples + n) : 0;
}

} // namespace trova
