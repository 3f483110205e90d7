#include "ui/look/Typefaces.h"

#include <array>
#include <cstring>
#include <utility>

namespace ostrel::detail
{
namespace
{

constexpr int numScripts = 3;

// The faces live until the framework shuts down, so no typeface outlives the font engine.
struct FaceCache : juce::DeletedAtShutdown
{
    ~FaceCache() override { clearSingletonInstance(); }

    std::array<std::array<juce::Typeface::Ptr, 2>, numScripts> faces;
    std::array<std::array<bool, 2>, numScripts> tried {};
    std::array<float, numScripts> scale { 0.0f, 0.0f, 0.0f }; // 0: not measured yet

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (FaceCache)
};

JUCE_IMPLEMENT_SINGLETON (FaceCache)

bool installed (const juce::String& family)
{
    static const juce::StringArray families = juce::Font::findAllTypefaceNames();
    return families.contains (family);
}

juce::Typeface::Ptr byName (const juce::String& family, bool bold)
{
    if (! installed (family))
        return nullptr;

    auto face = juce::Typeface::createSystemTypefaceFor (
        juce::Font (family, 12.0f, bold ? juce::Font::bold : juce::Font::plain));
    return face != nullptr && face->getName() == family ? face : nullptr;
}

juce::uint32 readBigEndian (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// The number of faces of a TrueType collection, 0 when `data` is none.
int facesIn (const juce::MemoryBlock& data)
{
    const auto size = data.getSize();
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    if (size < 12 || std::memcmp (bytes, "ttcf", 4) != 0)
        return 0;

    const auto count = readBigEndian (bytes + 8);
    if (count == 0 || count > 64 || size < 12 + 4 * (size_t) count)
        return 0;
    return (int) count;
}

// Swaps the offset of `faceIndex` into the first place, hands the data to the font engine (which
// keeps its own copy) and swaps back, so one loaded file serves several tries.
juce::Typeface::Ptr loadFace (juce::MemoryBlock& data, int faceIndex)
{
    if (faceIndex < 0 || faceIndex >= facesIn (data))
        return nullptr;

    auto* offsets = static_cast<juce::uint8*> (data.getData()) + 12;
    auto swapOffsets = [offsets, faceIndex]
    {
        for (int b = 0; b < 4; ++b)
            std::swap (offsets[b], offsets[4 * faceIndex + b]);
    };

    swapOffsets();
    auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    swapOffsets();

    return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
}

juce::File findCollection (const char* fileName)
{
    // Where the distributions install Noto's collections (Debian first).
    static const char* const folders[] = {
        "/usr/share/fonts/opentype/noto",
        "/usr/share/fonts/noto-cjk",
        "/usr/share/fonts/google-noto-cjk",
        "/usr/share/fonts/opentype/noto-cjk",
        "/usr/share/fonts/noto",
        "/usr/local/share/fonts",
        "~/.local/share/fonts",
        "~/.fonts",
    };

    for (const char* folder : folders)
    {
        const auto file = juce::File (folder).getChildFile (fileName);
        if (file.existsAsFile())
            return file;
    }
    return {};
}

juce::Typeface::Ptr cjkFace (Script script, bool bold)
{
    const juce::String family = script == Script::chinese ? "Noto Sans CJK SC" : "Noto Sans CJK JP";
    if (auto face = byName (family, bold))
        return face;

    const auto file = findCollection (bold ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc");
    juce::MemoryBlock data;
    if (file == juce::File() || ! file.loadFileAsData (data))
        return nullptr;

    // Noto's collections list JP, KR, SC, TC, HK; another release may order them otherwise.
    const int expected = script == Script::chinese ? 2 : 0;
    if (auto face = loadFace (data, expected); face != nullptr && face->getName() == family)
        return face;

    for (int i = 0; i < facesIn (data); ++i)
        if (i != expected)
            if (auto face = loadFace (data, i); face != nullptr && face->getName() == family)
                return face;

    return nullptr;
}

juce::Typeface::Ptr latinFace (bool bold)
{
    if (auto face = byName ("Avenir Next", bold))
        return face;
    return byName ("Lato", bold);
}

} // namespace

juce::Typeface::Ptr typefaceFor (Script script, bool bold)
{
    auto& cache = *FaceCache::getInstance();
    const auto s = (size_t) juce::jlimit (0, numScripts - 1, (int) script);
    const auto b = (size_t) (bold ? 1 : 0);

    if (! cache.tried[s][b])
    {
        cache.tried[s][b] = true;
        cache.faces[s][b] = script == Script::latin ? latinFace (bold) : cjkFace (script, bold);
    }
    return cache.faces[s][b];
}

namespace
{
// The height of a capital H, as a fraction of the font height (glyph outlines are in those units).
float capHeight (juce::Typeface& face)
{
    juce::Path h;
    face.getOutlineForGlyph ('H', h);
    return h.getBounds().getHeight();
}
} // namespace

float heightScale (Script script)
{
    if (script == Script::latin)
        return 1.0f;

    auto& cache = *FaceCache::getInstance();
    auto& scale = cache.scale[(size_t) juce::jlimit (0, numScripts - 1, (int) script)];
    if (scale == 0.0f)
    {
        scale = 1.0f;
        auto latin = typefaceFor (Script::latin, false);
        if (latin == nullptr)
            latin = juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain).getTypefacePtr();
        const auto own = typefaceFor (script, false);
        if (latin != nullptr && own != nullptr)
        {
            const float ownCap = capHeight (*own);
            if (ownCap > 0.0f)
                scale = juce::jlimit (1.0f, 1.4f, capHeight (*latin) / ownCap);
        }
    }
    return scale;
}

juce::Typeface::Ptr typefaceFromCollection (const juce::MemoryBlock& data, int faceIndex)
{
    juce::MemoryBlock copy (data);
    return loadFace (copy, faceIndex);
}

} // namespace ostrel::detail
