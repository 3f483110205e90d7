#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace trova
{

// Deepest element nesting accepted from outside text; kits need four levels.
constexpr int maxXmlDepth = 256;

// The largest XML file read (a full kit with many layers is a few megabytes).
constexpr juce::int64 maxXmlFileBytes = 64 * 1024 * 1024;

// Parses XML that comes from outside (kit files, presets, host state, clipboard,
// dragged text). JUCE 7's reader loops forever on a processing instruction
// followed by text inside an element, reads past the end on a cut-off "&#x",
// expands entities of an internal DTD without bound and recurses once per
// nesting level; so the text is first checked to be plain well-formed XML
// (no DOCTYPE, no processing instruction after the root element starts, only
// the predefined and numeric entities, matching tags, at most maxXmlDepth
// levels) and refused (null) otherwise.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// As parseXmlSafely for raw bytes (a host state block, the clipboard): they are copied into a
// zero-terminated buffer of our own (nothing may read beyond it), a byte-order mark is skipped, and
// anything longer than maxXmlFileBytes or not valid UTF-8 is refused.
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, std::size_t size);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); a zero byte counts as the end of the text.
bool isValidUtf8 (const char* data, std::size_t size) noexcept;

// As parseXmlSafely for the content of a file: null when the file is not a
// readable regular file, is larger than maxXmlFileBytes or is not such XML.
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file);

// The check alone: true when parseXmlSafely would hand the text to JUCE.
bool isPlainXml (const juce::String& text);

// A number as JUCE's getDoubleValue reads it ("nan" and "inf" included), without
// its signed overflow on an exponent of many digits (which then gives inf or 0).
double parseXmlNumber (const juce::String& text);

// An integer as JUCE's getIntValue reads it (white space, an optional '-', digits),
// saturating where JUCE wraps around or overflows.
juce::int64 parseXmlInteger (const juce::String& text) noexcept;

// The first child element whose tag is `tag` in any letter case, or null.
const juce::XmlElement* childIgnoringCase (const juce::XmlElement& parent, const juce::String& tag);

} // namespace trova
