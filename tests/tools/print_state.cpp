// Prints the plug-in state that the stand-alone wrapper saved, as XML, for the end-to-end tests:
//
//     trovalin_print_state <the wrapper's settings file>     (~/.config/Trovalin.settings)
//
// The wrapper keeps the state under "filterState" as base64 of the processor's binary blob, which
// is JUCE's XML-to-binary form: a magic number, the text's length and the UTF-8 text. Exit status 1
// when the file, the key or the blob cannot be read.
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: trovalin_print_state <settings file>\n";
        return 2;
    }

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    const auto settings = juce::parseXML (file);
    if (settings == nullptr)
    {
        std::cerr << "not an XML file: " << file.getFullPathName() << "\n";
        return 1;
    }

    juce::String encoded;
    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            encoded = value->getStringAttribute ("val");

    juce::MemoryBlock blob;
    if (encoded.isEmpty() || ! blob.fromBase64Encoding (encoded) || blob.getSize() < 8)
    {
        std::cerr << "no saved plug-in state in " << file.getFullPathName() << "\n";
        return 1;
    }

    constexpr juce::uint32 magic = 0x21324356;
    const auto* bytes = static_cast<const char*> (blob.getData());
    const auto size = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic || size > blob.getSize() - 8)
    {
        std::cerr << "the saved state is not an XML blob\n";
        return 1;
    }

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) size));
    if (xml == nullptr)
    {
        std::cerr << "the saved state does not parse\n";
        return 1;
    }

    std::cout << xml->toString().toStdString();
    return 0;
}
