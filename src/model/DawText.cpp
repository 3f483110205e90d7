/*
 * Turns dragged text into paths of sample files. In resolveDroppedText, region XML goes through
 * parseVstXml and readRegion, and each region ends as its source file, as a WAV excerpt or as an
 * unresolved name; without regions, pathsFromDroppedText reads one path or file URL per line.
 * isUsefulDropText is a cheaper test that neither parses XML nor opens audio. Excerpts stay on
 * disk between calls and are found again by a file name made of source name and sample range.
 */
#include "model/DawText.h"

#include "i18n/I18n.h"
#include "model/DropInterpreter.h"
#include "model/RegularFile.h"
#include "model/SafeXml.h"
#include "model/SystemPath.h"
#include "model/SampleCache.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trova
{
namespace
{

bool startsWithFileScheme (const juce::String& s)
{
    return s.startsWithIgnoreCase ("file://");
}

bool looksAbsolute (const juce::String& s)
{
    return s.startsWithChar ('~') || s.startsWithChar ('/');
}

// Decimal integer: optional sign, digits; the first other character ends it; no
// digits give 0. Saturates instead of overflowing on absurdly long numbers.
juce::int64 parseDecimal (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    constexpr auto maxValue = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const int digit = (int) (*p - '0');

        // The test comes before the multiplication because signed overflow is undefined. With
        // 922337203685477580 so far, a 7 still fits and gives the maximum exactly, while an 8
        // saturates; once there, further digits leave the value unchanged.
        if (value > (maxValue - digit) / 10)
            value = maxValue;
        else
            value = value * 10 + digit;
    }

    return negative ? -value : value;
}

juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const char* name)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// Missing elements keep the defaults of DawRegion, so no end element means -1, the rest of the
// file. An end element without digits is different: it parses as 0 and makes the range empty. A
// name that is neither a file URL nor absolute leaves file at its default, and resolveDroppedText
// reports the region as unresolved.
DawRegion readRegion (const juce::XmlElement& region)
{
    DawRegion r;

    if (auto* e = firstChildNamed (region, "filename"))
        r.filename = e->getAllSubText().trim();

    if (auto* e = firstChildNamed (region, "start"))
        r.start = juce::jmax ((juce::int64) 0, parseDecimal (e->getAllSubText().trim()));

    if (auto* e = firstChildNamed (region, "end"))
        r.end = parseDecimal (e->getAllSubText().trim());

    if (startsWithFileScheme (r.filename))
        r.file = fileFromFileUrl (r.filename);
    else if (looksAbsolute (r.filename))
        r.file = absoluteFile (r.filename);

    return r;
}

// Mono stays mono and everything else becomes stereo, so a six-channel source contributes its
// first two channels. Writing and the reuse check both take the count from here and so agree.
int excerptChannels (const juce::AudioFormatReader& reader)
{
    return reader.numChannels == 1 ? 1 : 2;
}

// The WAV header keeps whole hertz; anything outside this range is a broken header.
bool plausibleRate (double rate)
{
    return std::isfinite (rate) && rate >= 1.0 && rate <= 2000000.0;
}

// An excerpt already on disk is reused only when it is the excerpt we would write.
bool matchingExcerpt (const juce::File& excerpt, juce::int64 frames, int channels, double rate)
{
    const auto info = regularFileInfo (excerpt);

    if (! info.regular || info.size <= 0)
        return false;

    auto in = openRegularFile (excerpt);

    if (in == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (in.release(), true));

    return reader != nullptr
        && reader->lengthInSamples == frames
        && (int) reader->numChannels == channels
        && (juce::int64) reader->sampleRate == (juce::int64) rate // the header holds whole hertz
        && reader->bitsPerSample == 24
        && ! reader->usesFloatingPointData;
}

// Writes samples [s, e) of the source as a 24-bit WAV into a temporary file beside
// the target and moves it into place only when everything was written.
bool writeExcerpt (juce::AudioFormatReader& source, juce::int64 s, juce::int64 e, const juce::File& target)
{
    const int channels = excerptChannels (source);
    const juce::int64 frames = e - s;

    // Declared before the stream and so destroyed after it: each early return first closes the
    // file, then deletes it, and the target stays untouched.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    const auto tempFile = temp.getFile();

    {
        auto stream = std::make_unique<juce::FileOutputStream> (tempFile);

        if (stream->failedToOpen())
            return false;

        // Kept because `stream` is null after release() while the status is still needed at the
        // end; valid only as long as the writer lives.
        auto* fileStream = stream.get();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (fileStream, source.sampleRate,
                                                                              (unsigned int) channels, 24, {}, 0));

        if (writer == nullptr)
            return false; // the stream is still ours and goes with `stream`

        stream.release(); // the writer owns it now

        constexpr int chunk = 32768;
        juce::AudioBuffer<float> buffer (channels, chunk);

        for (juce::int64 done = 0; done < frames;)
        {
            // The minimum is taken in 64 bits and only then narrowed. For 100000 frames the loop
            // does three full chunks and a last one of 1696.
            const int n = (int) juce::jmin ((juce::int64) chunk, frames - done);

            if (! source.read (buffer.getArrayOfWritePointers(), channels, s + done, n))
                return false;

            // Float sources may hold NaN or infinity; an excerpt never does.
            for (int ch = 0; ch < channels; ++ch)
            {
                auto* d = buffer.getWritePointer (ch);
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (d[i]))
                        d[i] = 0.0f;
            }

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
                return false;

            done += n;
        }

        if (! writer->flush())
            return false;

        // Pushes out bytes still held in the stream's buffer, so that a late failure such as a
        // full disk shows in the status below.
        fileStream->flush();

        if (fileStream->getStatus().failed())
            return false;
    }

    // The header is rewritten when the writer closes; read it back to be sure.
    if (! matchingExcerpt (tempFile, frames, channels, source.sampleRate))
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

} // namespace

juce::File fileFromFileUrl (const juce::String& url)
{
    if (! startsWithFileScheme (url))
        return {};

    auto rest = url.substring (7);

    // A query or fragment is not part of the path (a literal '?' or '#' is escaped).
    const int cut = rest.indexOfAnyOf ("?#");
    // Done before the escapes are decoded: "/a%23b?x" is cut to "/a%23b" and becomes "/a#b". The
    // other way round, the decoded '#' would end the path.
    if (cut >= 0)
        rest = rest.substring (0, cut);

    if (! rest.startsWithChar ('/'))
    {
        const int slash = rest.indexOfChar ('/');

        if (slash < 0 || ! rest.substring (0, slash).equalsIgnoreCase ("localhost"))
            return {}; // another machine's file, or no path at all

        rest = rest.substring (slash);
    }

    // Bytes are collected first and read as UTF-8 only at the end, because one character can span
    // several escapes: "%C3%A4" is the two bytes of a single "ä".
    juce::MemoryOutputStream bytes;
    const char* raw = rest.toRawUTF8();
    const auto length = (size_t) rest.getNumBytesAsUTF8();

    for (size_t i = 0; i < length; ++i)
    {
        if (raw[i] != '%')
        {
            bytes.writeByte (raw[i]);
            continue;
        }

        if (i + 2 >= length)
            return {}; // a '%' needs two hex digits after it

        // The detour through an unsigned byte keeps bytes above 127 from turning negative where
        // char is signed. In "%41" the digits give 4 * 16 + 1 = 65, the letter A.
        const int hi = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) raw[i + 1]);
        const int lo = hi < 0 ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) raw[i + 2]);

        if (hi < 0 || lo < 0)
            return {};

        const auto byte = (char) ((hi << 4) | lo);

        if (byte == 0)
            return {};

        bytes.writeByte (byte);
        i += 2;
    }

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (int) bytes.getDataSize();

    if (! juce::CharPointer_UTF8::isValidString (data, size))
        return {};

    const auto path = juce::String::fromUTF8 (data, size);

    if (! path.startsWithChar ('/'))
        return {};

    return absoluteFile (path);
}

juce::String excerptName (const juce::File& source, juce::int64 start, juce::int64 end)
{
    return source.getFileNameWithoutExtension() + " " + juce::String (start) + "-" + juce::String (end) + ".wav";
}

juce::StringArray pathsFromDroppedText (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text); // splits at "\n", "\r" and "\r\n"

    juce::StringArray paths;

    for (auto line : lines)
    {
        line = line.trim();

        if (line.startsWithChar ('"') || line.startsWithChar ('\''))
        {
            line = line.substring (1);
            if (line.endsWithChar ('"') || line.endsWithChar ('\''))
                line = line.dropLastCharacters (1);
        }

        if (startsWithFileScheme (line))
        {
            const auto file = fileFromFileUrl (line);
            if (file != juce::File())
                paths.add (file.getFullPathName());
        }
        else if (looksAbsolute (line))
        {
            // The full path, not the line: the line may only mean this file to us.
            const auto file = absoluteFile (line);
            // Without this check any line that starts with a slash would count as a path. Lines of
            // neither form, such as the # comments of a URI list, are skipped.
            if (file != juce::File() && file.exists())
                paths.add (file.getFullPathName());
        }
    }

    return paths;
}

// For region XML only two substrings are looked for, so true does not promise that parsing yields
// a region. For other text one usable path is enough, and a folder counts without a look inside.
bool isUsefulDropText (const juce::String& text)
{
    if (text.contains ("<vst-xml"))
        return text.contains ("<region");

    for (const auto& path : pathsFromDroppedText (text))
    {
        const juce::File file (path);

        if (file.hasFileExtension ("trovazelle"))
            return true;

        if (file.isDirectory())
            return true;

        if (hasAudioExtension (file) && regularFileInfo (file).regular)
            return true;
    }

    return false;
}

std::vector<DawRegion> parseVstXml (const juce::String& text)
{
    std::vector<DawRegion> regions;
    auto root = parseXmlSafely (text);

    if (root == nullptr)
        return regions;

    // Depth-first in document order, without recursion: the nesting is the text's to choose.
    std::vector<const juce::XmlElement*> pending { root.get() };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        // A region's children are not put on the stack, so a region nested in another is ignored,
        // and one without a file name is dropped without a report.
        if (element->getTagName().equalsIgnoreCase ("region"))
        {
            auto region = readRegion (*element);
            if (region.filename.isNotEmpty())
                regions.push_back (std::move (region));
            continue;
        }

        const auto firstChild = pending.size();
        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.push_back (child);

        // The stack is emptied from the back, so children must lie in reverse: A, B, C is stored
        // as C, B, A, and A comes out first, with its whole subtree before B.
        std::reverse (pending.begin() + (std::ptrdiff_t) firstChild, pending.end());
    }

    return regions;
}

TextDrop resolveDroppedText (const juce::String& text, const juce::File& folder)
{
    TextDrop result;

    const auto regions = text.contains ("<vst-xml") ? parseVstXml (text) : std::vector<DawRegion>();

    // Also reached when the XML is malformed or has no usable region; the text then gets the plain
    // reading.
    if (regions.empty())
    {
        result.files = pathsFromDroppedText (text);
        return result;
    }

    for (const auto& region : regions)
    {
        const auto& file = region.file;

        if (file == juce::File() || ! hasAudioExtension (file) || ! regularFileInfo (file).regular)
        {
            result.unresolved.add (region.filename.fromLastOccurrenceOf ("/", false, false));
            continue;
        }

        const auto name = file.getFileName();
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (auto in = openRegularFile (file))
            reader.reset (formats().createReaderFor (std::move (in)));

        if (reader == nullptr || reader->numChannels == 0 || ! plausibleRate (reader->sampleRate))
        {
            result.unresolved.add (name);
            result.details.add (tr ("Nicht lesbar: ") + name);
            continue;
        }

        const juce::int64 n = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
        const juce::int64 s = juce::jlimit ((juce::int64) 0, n, region.start);
        // Clamping in this order gives 0 <= s <= e <= n. With n = 48000, start 1000 and end 5000
        // give 4000 frames; end -1 gives e = 48000; end 500 is raised to s and leaves nothing.
        const juce::int64 e = region.end < 0 ? n : (region.end < s ? s : juce::jmin (region.end, n));

        // Checked before the length limit, so a whole file shorter than minExcerptFrames still
        // counts, and before the folder is needed.
        if (s == 0 && e == n)
        {
            result.files.add (file.getFullPathName());
            continue;
        }

        if (e - s < minExcerptFrames)
        {
            result.unresolved.add (name);
            result.details.add (tr ("Ausschnitt zu kurz: ") + name);
            continue;
        }

        if (folder == juce::File())
        {
            result.unresolved.add (name);
            result.details.add (tr ("Ordner lässt sich nicht anlegen: ") + folder.getFullPathName());
            continue;
        }

        // Named from the clamped values, so end -1 and an end past the file lead to the same
        // excerpt.
        const auto excerpt = folder.getChildFile (excerptName (file, s, e));

        if (matchingExcerpt (excerpt, e - s, excerptChannels (*reader), reader->sampleRate))
        {
            result.files.add (excerpt.getFullPathName());
            continue;
        }

        // Comes after the reuse test, so the folder is created only when something has to be
        // written.
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        {
            result.unresolved.add (name);
            result.details.add (tr ("Ordner lässt sich nicht anlegen: ") + folder.getFullPathName());
            continue;
        }

        if (! writeExcerpt (*reader, s, e, excerpt))
        {
            result.unresolved.add (name);
            result.details.add (tr ("Schreiben fehlgeschlagen: ") + excerpt.getFullPathName());
            continue;
        }

        result.files.add (excerpt.getFullPathName());
    }

    return result;
}

} // namespace trova
