#include "model/SampleCache.h"
#include "model/RegularFile.h"
#include "i18n/I18n.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace trova
{

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    static const bool registered = [] { manager.registerBasicFormats(); return true; }();
    juce::ignoreUnused (registered);
    return manager;
}

namespace
{

juce::String keyFrom (const juce::String& path, const RegularFileInfo& info)
{
    return path + "|" + juce::String (info.exists ? info.modifiedMs : (juce::int64) 0);
}

// Like the manager's own file lookup (formats chosen by extension, any letter
// case), but every attempt reads through a stream that refuses non-regular
// files. The status of the opened file is returned in info.
std::unique_ptr<juce::AudioFormatReader> createReader (const juce::File& file, RegularFileInfo& info)
{
    auto& manager = formats();

    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
    {
        auto* format = manager.getKnownFormat (i);

        // ".wave" is offered to the user as a WAV file but not claimed by the reader.
        const bool wave = file.hasFileExtension ("wave") && dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;

        if (! wave && ! format->canHandleFile (file))
            continue;

        auto stream = openRegularFile (file, &info);

        if (stream == nullptr)
            return nullptr;

        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }

    return nullptr;
}

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}

} // namespace

std::vector<std::pair<float, float>> computePeaks (const juce::AudioBuffer<float>& buffer)
{
    constexpr int bins = SampleData::numPeakBins;
    std::vector<std::pair<float, float>> peaks ((size_t) bins, { 0.0f, 0.0f });
    const juce::int64 n = buffer.getNumSamples();

    if (n <= 0)
        return peaks;

    for (int b = 0; b < bins; ++b)
    {
        const juce::int64 start = n * b / bins;
        juce::int64 end = n * (b + 1) / bins;
        end = std::min (std::max (end, start + 1), n);

        auto& [lo, hi] = peaks[(size_t) b];

        // Plain loops: the bins of a short file hold a few samples each, where a library call
        // per bin costs more than the comparisons. For finite samples (the cache makes the others
        // silence) the order of the comparisons does not matter.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* x = buffer.getReadPointer (ch);
            juce::int64 i = start;
#if defined(__SSE2__) || defined(_M_X64)
            if (end - i >= 4)
            {
                __m128 vmn = _mm_loadu_ps (x + i), vmx = vmn;
                for (i += 4; i + 4 <= end; i += 4)
                {
                    const __m128 v = _mm_loadu_ps (x + i);
                    vmn = _mm_min_ps (vmn, v);
                    vmx = _mm_max_ps (vmx, v);
                }
                vmn = _mm_min_ps (vmn, _mm_movehl_ps (vmn, vmn));
                vmx = _mm_max_ps (vmx, _mm_movehl_ps (vmx, vmx));
                vmn = _mm_min_ss (vmn, _mm_shuffle_ps (vmn, vmn, 1));
                vmx = _mm_max_ss (vmx, _mm_shuffle_ps (vmx, vmx, 1));
                lo = std::min (lo, _mm_cvtss_f32 (vmn));
                hi = std::max (hi, _mm_cvtss_f32 (vmx));
            }
#endif
            for (; i < end; ++i)
            {
                lo = std::min (lo, x[i]);
                hi = std::max (hi, x[i]);
            }
        }
    }

    return peaks;
}

juce::String SampleCache::keyFor (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return keyFrom (path, regularFileInfo (file));
}

std::shared_ptr<const SampleData> SampleCache::get (const juce::File& file, juce::String& error)
{
    return get (file, error, FileDigest {});
}

std::shared_ptr<const SampleData> SampleCache::get (const juce::File& file, juce::String& error, const FileDigest& known)
{
    const auto key = keyFor (file);

    {
        std::lock_guard<std::mutex> lock (mutex);

        if (auto it = entries.find (key); it != entries.end())
            return it->second;
    }

    const auto name = file.getFileName();
    RegularFileInfo info;
    auto reader = createReader (file, info);

    if (reader == nullptr || reader->numChannels == 0)
    {
        error = tr ("Kein lesbares Audioformat: ") + name;
        return nullptr;
    }

    const auto rate = reader->sampleRate;
    auto length = reader->lengthInSamples;

    if (length < 1 || ! std::isfinite (rate) || rate <= 0.0)
    {
        error = tr ("Leere Datei: ") + name;
        return nullptr;
    }

    // Before any buffer is sized: a crafted header may claim any length.
    if (length > (juce::int64) INT_MAX || (double) length / rate > maxSeconds)
    {
        error = tr ("Länger als 10 Minuten: ") + name;
        return nullptr;
    }

    // An uncompressed file cannot hold more frames than its bytes allow; a
    // truncated one keeps what it has instead of being padded to its claim.
    if (isUncompressed (*reader) && reader->bitsPerSample > 0)
    {
        const auto bytesPerFrame = (juce::int64) reader->numChannels * ((reader->bitsPerSample + 7) / 8);
        length = std::min (length, info.size / bytesPerFrame);

        if (length < 1)
        {
            error = tr ("Leere Datei: ") + name;
            return nullptr;
        }
    }

    const int numSamples = (int) length;
    const int numChannels = reader->numChannels > 1 ? 2 : 1;
    std::shared_ptr<SampleData> data;

    try
    {
        data = std::make_shared<SampleData>();
        data->buffer.setSize (numChannels, numSamples);
    }
    catch (const std::bad_alloc&)
    {
        // The file may be perfectly good; the user should free memory, not replace the file.
        error = tr ("Nicht genug Speicher: ") + name;
        return nullptr;
    }

    if (! reader->read (&data->buffer, 0, numSamples, 0, true, true))
    {
        error = tr ("Kein lesbares Audioformat: ") + name;
        return nullptr;
    }

    // Float files may carry NaN or infinities; they must not reach the engine. (Tested on the
    // exponent bits, four samples at a time.)
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* s = data->buffer.getWritePointer (ch);

        int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
        const __m128i exponent = _mm_set1_epi32 (0x7f800000);
        for (; i + 4 <= numSamples; i += 4)
        {
            const __m128 v = _mm_loadu_ps (s + i);
            const __m128i bad = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (v), exponent), exponent);
            _mm_storeu_ps (s + i, _mm_andnot_ps (_mm_castsi128_ps (bad), v));
        }
#endif
        for (; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, s + i, sizeof bits);
            if ((bits & 0x7f800000u) == 0x7f800000u)
                s[i] = 0.0f;
        }
    }

    data->sampleRate = rate;
    data->path = file.getFullPathName();
    data->md5 = digestHolds (known, info) ? known.md5 : md5OfFile (file);
    data->peaks = computePeaks (data->buffer);

    // Keyed by the state of the file actually decoded, which may be newer than
    // the one looked up.
    const auto decodedKey = keyFrom (data->path, info);
    std::shared_ptr<const SampleData> result = std::move (data);
    std::shared_ptr<const SampleData> loser;

    {
        std::lock_guard<std::mutex> lock (mutex);
        auto [it, inserted] = entries.emplace (decodedKey, result);

        if (! inserted)
        {
            loser = std::move (result);
            result = it->second;
        }
    }

    return result;
}

void SampleCache::evictUnused()
{
    std::vector<std::shared_ptr<const SampleData>> unused;

    {
        std::lock_guard<std::mutex> lock (mutex);

        for (auto it = entries.begin(); it != entries.end();)
        {
            if (it->second != nullptr && it->second.use_count() == 1)
            {
                unused.push_back (std::move (it->second));
                it = entries.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    // unused dies here, outside the lock.
}

size_t SampleCache::size() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return entries.size();
}

} // namespace trova
