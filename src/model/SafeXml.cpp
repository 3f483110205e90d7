/*
 * Decides whether outside XML text is plain enough for JUCE's parser, and reads numbers from text
 * within fixed bounds. File content goes through parseXmlFileSafely to parseXmlBytes, which checks
 * size and encoding, then to parseXmlSafely, which calls juce::parseXML once isPlainXml has
 * agreed. That check is a single forward scan: its methods share one cursor, which moves past what
 * they accept, and a stack of open element names. A false from one of them ends the scan, so the
 * cursor is not restored after a failure. The number readers work apart from this path.
 */
#include "model/SafeXml.h"

#include "model/RegularFile.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace trova
{
namespace
{

// A strict reader of the XML subset we accept, on the UTF-8 bytes. It only
// says yes or no; JUCE builds the elements afterwards. Where it says yes,
// JUCE's reader takes its ordinary path and none of its error recovery.
class PlainXmlCheck
{
public:
    // Nothing is copied: the text must outlive the check, since the tag names on the stack are
    // views into it too.
    PlainXmlCheck (const char* text, size_t length) : s (text), n (length) {}

    bool document()
    {
        // Prolog: white space, comments and processing instructions (the XML declaration).
        for (;;)
        {
            skipSpace();

            if (at ("<!--"))
            {
                if (! skipPast ("<!--", "-->"))
                    return false;
            }
            else if (at ("<?"))
            {
                if (! skipPast ("<?", "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }

        // A root such as "<kit/>" leaves the stack empty, so the loop below is skipped and the
        // text accepted.
        if (! startTag())
            return false;

        while (! open.empty())
        {
            // The text ended while at least one element was still open.
            if (i >= n)
                return false;

            const char c = s[i];

            if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else if (c != '<')
            {
                // Ordinary content is not examined: bytes of multi-byte characters and a lone '>'
                // pass here.
                ++i;
            }
            else if (at ("<!--"))
            {
                if (! skipPast ("<!--", "-->"))
                    return false;
            }
            else if (at ("<![CDATA["))
            {
                if (! skipPast ("<![CDATA[", "]]>"))
                    return false;
            }
            else if (at ("</"))
            {
                if (! endTag())
                    return false;
            }
            else if (at ("<?") || at ("<!"))
            {
                // Comments and CDATA also begin with "<!", so they have to be tested above this
                // branch or they would be refused here.
                return false;
            }
            else if (! startTag())
            {
                return false;
            }
        }

        return true; // the reader stops after the root element
    }

private:
    const char* s;
    size_t n;
    size_t i = 0;
    // Names of the elements entered and not yet closed, innermost last. Empty after the root's
    // start tag means the document is complete.
    std::vector<std::string_view> open;

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameChar (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool at (const char* literal) const noexcept
    {
        const auto len = std::strlen (literal);
        // The subtraction cannot wrap, because the cursor never passes n: each method tests for
        // the bytes it steps over.
        return n - i >= len && std::memcmp (s + i, literal, len) == 0;
    }

    // Skips the opener (as JUCE does, so "<?>" or "<!-->" does not close itself),
    // then past the first closer after it.
    bool skipPast (const char* opener, const char* literal) noexcept
    {
        // The caller has already matched the opener with at(), so this step stays within the text.
        i += std::strlen (opener);
        const std::string_view rest (s + i, n - i);
        const auto pos = rest.find (literal);

        if (pos == std::string_view::npos)
            return false;

        i += pos + std::strlen (literal);
        return true;
    }

    bool skipSpace() noexcept
    {
        const auto from = i;
        while (i < n && isSpace (s[i]))
            ++i;
        // Tells whether anything was skipped; startTag needs that to insist on a gap before an
        // attribute.
        return i > from;
    }

    bool name (std::string_view& out) noexcept
    {
        // Names are limited to ASCII: a byte above 0x7f is neither a start nor a name character.
        // On failure neither the cursor nor out has changed.
        if (i >= n || ! isNameStart (s[i]))
            return false;

        const auto from = i;
        while (i < n && isNameChar (s[i]))
            ++i;

        out = std::string_view (s + from, i - from);
        return true;
    }

    static bool hexDigit (char c, int& v) noexcept
    {
        if (c >= '0' && c <= '9') { v = c - '0'; return true; }
        if (c >= 'a' && c <= 'f') { v = c - 'a' + 10; return true; }
        if (c >= 'A' && c <= 'F') { v = c - 'A' + 10; return true; }
        return false;
    }

    // The five predefined entities and numeric references to real characters.
    bool entity() noexcept
    {
        // The cursor stands on '&'. For "&#x41;" the body is "#x41", the value becomes 4 * 16 + 1
        // = 65, and the cursor ends after the ';'. The search for ';' gives up after 12 bytes, so
        // a stray '&' does not cause a scan of the whole text.
        const auto from = i + 1;
        auto end = from;
        while (end < n && end - from < 12 && s[end] != ';')
            ++end;

        if (end >= n || s[end] != ';' || end == from)
            return false;

        const std::string_view body (s + from, end - from);
        i = end + 1;

        if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos")
            return true;

        // The body has at least one byte here, since "&;" was refused above; reading its first
        // byte is therefore in range.
        if (body[0] != '#' || body.size() < 2)
            return false;

        long value = 0;

        if (body[1] == 'x' || body[1] == 'X')
        {
            // One to six hex digits after "#x": enough for 10ffff, and at most 0xffffff, which
            // fits a 32-bit long. Leading zeros count towards the six.
            if (body.size() < 3 || body.size() > 8)
                return false;

            for (size_t k = 2; k < body.size(); ++k)
            {
                int d = 0;
                if (! hexDigit (body[k], d))
                    return false;
                value = value * 16 + d;
            }
        }
        else
        {
            // At most seven decimal digits after '#'. The highest character, 1114111, has seven,
            // and 9999999 still fits a 32-bit long.
            if (body.size() > 8)
                return false;

            for (size_t k = 1; k < body.size(); ++k)
            {
                if (body[k] < '0' || body[k] > '9')
                    return false;
                value = value * 10 + (body[k] - '0');
            }
        }

        // Zero would end a C string, and d800 to dfff are surrogate halves, not characters.
        return value > 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
    }

    bool quotedValue() noexcept
    {
        if (i >= n || (s[i] != '"' && s[i] != '\''))
            return false;

        const char quote = s[i++];

        // Just the quote that opened the value closes it, so "it's" in double quotes is one value.
        while (i < n && s[i] != quote)
        {
            if (s[i] == '<')
                return false;

            if (s[i] == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++i;
            }
        }

        if (i >= n)
            return false;

        ++i;
        return true;
    }

    bool startTag()
    {
        if (i >= n || s[i] != '<')
            return false;

        ++i;
        std::string_view tag;
        if (! name (tag))
            return false;

        for (;;)
        {
            const bool spaced = skipSpace();

            // A self-closing element is finished here and never goes on the stack, so no end tag
            // is expected for it.
            if (at ("/>"))
            {
                i += 2;
                return true;
            }

            if (i < n && s[i] == '>')
            {
                ++i;
                open.push_back (tag);
                // The element is counted after being pushed: with 256 open the tag passes, the
                // 257th fails.
                return (int) open.size() <= maxXmlDepth;
            }

            std::string_view attribute;
            // Without the gap, a="1"b="2" would pass as two attributes.
            if (! spaced || ! name (attribute))
                return false;

            skipSpace();
            if (i >= n || s[i] != '=')
                return false;
            ++i;
            skipSpace();

            if (! quotedValue())
                return false;
        }
    }

    bool endTag() noexcept
    {
        i += 2;
        std::string_view tag;
        // Compared byte for byte, so "</Kit>" does not close "<kit>". The emptiness test must come
        // before back().
        if (! name (tag) || open.empty() || tag != open.back())
            return false;

        skipSpace();
        if (i >= n || s[i] != '>')
            return false;

        ++i;
        open.pop_back();
        return true;
    }
};

} // namespace

bool isPlainXml (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    // The scan covers the text up to its first zero byte. The temporary check ends before text
    // does, so its pointer stays valid.
    return PlainXmlCheck (utf8, std::strlen (utf8)).document();
}

double parseXmlNumber (const juce::String& text)
{
    // Walks over the mantissa just to find the exponent; the conversion itself is left to
    // getDoubleValue. Text that does not start as a number, such as "nan", stops at once and is
    // handed over whole.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    // A second point ends the mantissa: "1.2.3" stops before ".3".
    for (bool point = false; p.isDigit() || (! point && *p == '.'); ++p)
        point = point || *p == '.';

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    auto q = p + 1;
    if (*q == '-' || *q == '+')
        ++q;
    // Leading zeros do not add to the exponent, so "1e0000000005" counts as one digit and is
    // converted unchanged.
    while (*q == '0')
        ++q;

    const auto digits = q;
    int count = 0;
    for (; q.isDigit(); ++q)
        ++count;

    if (count <= 6)
        return text.getDoubleValue();

    // Any exponent of seven digits is out of range either way: bound it.
    const char* start = text.toRawUTF8();
    // Keeps everything up to the first significant exponent digit, sign and zeros included:
    // "1e-0012345678" becomes "1e-00" + "999999", which yields 0, while a positive exponent yields
    // infinity for a nonzero mantissa.
    const auto head = juce::String::fromUTF8 (start, (int) (digits.getAddress() - start));
    return (head + "999999" + juce::String (q)).getDoubleValue();
}

juce::int64 parseXmlInteger (const juce::String& text) noexcept
{
    // Text without leading digits gives 0, and so does "+5", because just '-' is taken as a sign.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;

    constexpr auto limit = (juce::uint64) std::numeric_limits<juce::int64>::max();
    juce::uint64 v = 0;

    for (; p.isDigit(); ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');
        // Tested before multiplying, so v never exceeds limit. With v at 922337203685477580 a
        // digit 7 gives exactly the limit, while 8 fails the test and is clamped to it. Once
        // there, v stays there for further digits.
        v = v > (limit - digit) / 10 ? limit : v * 10 + digit;
    }

    // The lowest result is -limit, one above the smallest int64, so the negation cannot overflow.
    return negative ? -(juce::int64) v : (juce::int64) v;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (! isPlainXml (text))
        return nullptr;

    return juce::parseXML (text);
}

bool isValidUtf8 (const char* data, std::size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (data);
    std::size_t i = 0;

    while (i < size && s[i] != 0)
    {
        const unsigned c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        unsigned minValue = 0, value = 0;
        // The lead byte gives the number of following bytes, the smallest value that needs that
        // length, and the first value bits. c0 and c1 could start just overlong forms, and f5
        // upwards would exceed 10ffff, so they fall through to the refusal.
        if (c >= 0xc2 && c <= 0xdf)      { extra = 1; minValue = 0x80;    value = c & 0x1f; }
        else if (c >= 0xe0 && c <= 0xef) { extra = 2; minValue = 0x800;   value = c & 0x0f; }
        else if (c >= 0xf0 && c <= 0xf4) { extra = 3; minValue = 0x10000; value = c & 0x07; }
        else return false;

        // A sequence cut off by the end of the data; i < size keeps the subtraction from wrapping.
        if (size - i - 1 < (std::size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const unsigned t = s[i + (std::size_t) k];
            if ((t & 0xc0) != 0x80)
                return false;
            // Each following byte adds six bits: e2 82 ac goes from 2 to 0x82 to 0x20ac.
            value = (value << 6) | (t & 0x3f);
        }

        // The lead byte alone cannot rule these out: e0 80 80 decodes to 0, below 0x800, and ed a0
        // 80 to the surrogate d800.
        if (value < minValue || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += (std::size_t) extra + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, std::size_t size)
{
    // The size limit also keeps the int conversion at the end of this function in range.
    if (data == nullptr || size == 0 || size > (std::size_t) maxXmlFileBytes)
        return nullptr;

    std::vector<char> text (size + 1, 0);
    std::memcpy (text.data(), data, size);
    // Text ends at the first zero byte, so padding after it in a block is ignored.
    const auto length = std::strlen (text.data());

    const char* start = text.data();
    const char* end = start + length;
    if (length >= 3 && std::memcmp (start, "\xef\xbb\xbf", 3) == 0)
        start += 3;

    // Checked before the bytes become a juce::String. A lone byte-order mark leaves empty text,
    // which passes here and is refused later for want of a root element.
    if (! isValidUtf8 (start, (std::size_t) (end - start)))
        return nullptr;

    return parseXmlSafely (juce::String::fromUTF8 (start, (int) (end - start)));
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file)
{
    RegularFileInfo info;
    auto in = openRegularFile (file, &info);

    if (in == nullptr || info.size <= 0 || info.size > maxXmlFileBytes)
        return nullptr;

    juce::MemoryBlock bytes;
    // Asks for one byte more than allowed, so a file that grew after its size was taken is noticed
    // instead of being cut short.
    if (in->readIntoMemoryBlock (bytes, (ssize_t) maxXmlFileBytes + 1) > (size_t) maxXmlFileBytes)
        return nullptr;

    return parseXmlBytes (bytes.getData(), bytes.getSize());
}

const juce::XmlElement* childIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    // Looks at direct children, not deeper ones. The element returned still belongs to parent.
    for (auto* c : parent.getChildIterator())
        if (c->getTagName().equalsIgnoreCase (tag))
            return c;
    return nullptr;
}

} // namespace trova
