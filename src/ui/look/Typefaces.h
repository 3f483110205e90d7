#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ostrel::detail
{

/** The faces the interface draws with. The framework on Linux draws a character its face lacks
    as a box (it falls back per face, not per glyph), so each script gets a face that covers it. */
enum class Script : int
{
    latin = 0,    // German, English, Spanish, French, Russian
    japanese = 1,
    chinese = 2
};

/** The face for a script, loaded on first use and kept until the framework shuts down:
    - latin: "Avenir Next" when installed, else "Lato";
    - japanese, chinese: "Noto Sans CJK JP" / "Noto Sans CJK SC", by name when the system's
      font list has them, else from Noto's collection file (NotoSansCJK-Regular.ttc /
      -Bold.ttc), which the framework's own font scan skips.
    Null when the script has no such face here; callers then fall back (CJK to the Latin face,
    Latin to the framework's default sans). Message thread only. */
juce::Typeface::Ptr typefaceFor (Script script, bool bold);

/** The factor by which a script's face is made taller than the height asked for, so that its
    letters stand as tall as the Latin face's at that height. The CJK faces reserve more room above
    and below their glyphs, so at one height their text would look a size smaller than the Latin
    text beside it. 1 for the Latin face and for a script without a face of its own. */
float heightScale (Script script);

/** Loads face `faceIndex` of a TrueType collection held in `data` as a memory face. The framework
    reads only the first face of a collection, so the wanted face's offset is swapped into the
    first place of a copy. Null when the data is not a collection or has no such face. */
juce::Typeface::Ptr typefaceFromCollection (const juce::MemoryBlock& data, int faceIndex);

} // namespace ostrel::detail
