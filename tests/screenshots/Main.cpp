// trovalin_screenshots [output folder] [--only <text>] [--list]
//
// Writes every registered view (Screenshots.h) in the seven languages, and in German with the
// widest letter spacing, at 100 % and 200 %: <out>/<language>/<view>.png and <view>@2x.png. It
// then reads each file back and fails when one is missing, has the wrong size or is a single
// colour. HOME and the settings folder point at a temporary folder for the run, so the language
// switches touch no user settings.
#include "screenshots/Screenshots.h"

#include "i18n/I18n.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{

struct Pass
{
    const char* folder;
    int language;
    int spacing;
};

constexpr Pass passes[] = {
    { "de", trova::german, 0 },   { "en", trova::english, 0 }, { "es", trova::spanish, 0 },
    { "fr", trova::french, 0 },   { "zh", trova::chinese, 0 }, { "ja", trova::japanese, 0 },
    { "ru", trova::russian, 0 },  { "de-spacing2", trova::german, 2 },
};

// The window's ground, carrying the look and feel as the editor does for its children.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (ostrel::navyDeep); }
};

bool isFlat (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y) != first)
                return false;
    return true;
}

juce::String check (const juce::File& file, int width, int height)
{
    if (! file.existsAsFile())
        return "missing";
    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid())
        return "unreadable";
    if (image.getWidth() != width || image.getHeight() != height)
        return "is " + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()) + ", not "
             + juce::String (width) + "x" + juce::String (height);
    if (isFlat (image))
        return "is a single colour";
    return {};
}

bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

int run (const juce::StringArray& args)
{
    juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    juce::String only;
    bool listOnly = false;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == "--list")
            listOnly = true;
        else
            outDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
    }

    auto& views = trova::shots::registry();
    if (listOnly)
    {
        for (const auto& v : views)
            std::cout << v.name << "  " << v.width << "x" << v.height << "\n";
        return 0;
    }
    if (views.empty())
    {
        std::cerr << "no views registered\n";
        return 1;
    }

    OstrelLookAndFeel lookAndFeel;
    trova::shots::Context context;
    int written = 0;
    juce::StringArray problems;

    for (const auto& pass : passes)
    {
        trova::setLanguageSetting (pass.language);
        trova::setLetterSpacingSetting (pass.spacing);
        context.language = juce::String (pass.folder).upToFirstOccurrenceOf ("-", false, false);

        const auto folder = outDir.getChildFile (pass.folder);
        if (! folder.createDirectory())
        {
            std::cerr << "cannot create " << folder.getFullPathName() << "\n";
            return 1;
        }

        for (const auto& v : views)
        {
            if (only.isNotEmpty() && ! v.name.contains (only))
                continue;

            Backdrop backdrop;
            backdrop.setSize (v.width, v.height);
            {
                auto view = v.make (context);
                if (view == nullptr)
                {
                    problems.add (v.name + ": the factory made nothing");
                    continue;
                }
                backdrop.addAndMakeVisible (*view);
                view->setBounds (backdrop.getLocalBounds());
                // After the view is in: only setting a look and feel tells the children (a slider
                // makes its value box anew for it), adding a child to one does not.
                backdrop.setLookAndFeel (&lookAndFeel);

                for (const int scale : { 1, 2 })
                {
                    const auto file = folder.getChildFile (v.name + (scale == 2 ? "@2x" : "") + ".png");
                    const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, (float) scale);
                    const auto problem = write (image, file) ? check (file, v.width * scale, v.height * scale)
                                                             : juce::String ("cannot be written");
                    if (problem.isNotEmpty())
                        problems.add (file.getFullPathName() + ": " + problem);
                    else
                        ++written;
                }
                backdrop.removeChildComponent (view.get());
            }
            backdrop.setLookAndFeel (nullptr);
        }
    }

    std::cout << written << " screenshots in " << outDir.getFullPathName() << "\n";
    for (const auto& p : problems)
        std::cerr << p << "\n";
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    char pattern[] = "/tmp/trovalin-shots-XXXXXX";
    const char* home = mkdtemp (pattern);
    if (home == nullptr)
        return 2;
    const std::string h (home);
    setenv ("HOME", h.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (h + "/Documents").c_str(), 1);
    unsetenv ("XDG_DATA_HOME");

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (args);
    }
    juce::File (juce::String (h)).deleteRecursively();
    return result;
}
