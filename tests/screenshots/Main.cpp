// trovalin_screenshots [output folder] [--only <text>] [--shard <i>/<n>] [--list]
//
// Writes every registered view (Screenshots.h) in the seven languages, and in German with the
// widest letter spacing, at 100 % and 200 %: <out>/<language>/<view>.png and <view>@2x.png. It
// fails when a picture is a single colour or its file is missing or does not give the view's size
// in its header. HOME and the settings folder point at a temporary folder for the run, so the language
// switches touch no user settings.
#include "screenshots/Screenshots.h"
#include "support/TemporaryHome.h"

#include "i18n/I18n.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>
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

// The size a PNG file's header gives (its first chunk), or 0 x 0.
juce::Point<int> pngSize (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::uint8 head[24] {};
    if (! in.openedOk() || in.read (head, (int) sizeof (head)) != (int) sizeof (head) || png_sig_cmp (head, 0, 8) != 0)
        return {};
    const auto big = [&head] (int at) { return (int) juce::ByteOrder::bigEndianInt (head + at); };
    return { big (16), big (20) };
}

juce::String check (const juce::Image& image, const juce::File& file, int width, int height)
{
    if (! file.existsAsFile())
        return "missing";
    const auto size = pngSize (file);
    if (size.x != width || size.y != height)
        return "is " + juce::String (size.x) + "x" + juce::String (size.y) + ", not " + juce::String (width) + "x"
             + juce::String (height);
    if (isFlat (image))
        return "is a single colour";
    return {};
}

// Written with zlib's fastest level and no row filters: at the framework's default level the
// writing took most of the run (a 1920 x 1440 picture about 200 ms).
bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    std::FILE* f = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (f == nullptr)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    bool ok = info != nullptr;
    std::vector<png_byte> row ((size_t) image.getWidth() * 4);
    if (ok && setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, f);
        png_set_compression_level (png, 1);
        png_set_filter (png, 0, PNG_FILTER_NONE);
        png_set_IHDR (png, info, (png_uint_32) image.getWidth(), (png_uint_32) image.getHeight(), 8,
                      PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                      PNG_FILTER_TYPE_DEFAULT);
        png_write_info (png, info);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < data.height; ++y)
        {
            auto* out = row.data();
            for (int x = 0; x < data.width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                *out++ = c.getRed();
                *out++ = c.getGreen();
                *out++ = c.getBlue();
                *out++ = c.getAlpha();
            }
            png_write_row (png, row.data());
        }
        png_write_end (png, nullptr);
    }
    else
    {
        ok = false;
    }
    png_destroy_write_struct (&png, info != nullptr ? &info : nullptr);
    return std::fclose (f) == 0 && ok;
}

int run (const juce::StringArray& args)
{
    juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile ("screenshots");
    juce::String only;
    int shard = 0, shards = 1; // every n-th view from the i-th, for runs shared out in parallel
    bool listOnly = false;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == "--shard" && i + 1 < args.size())
        {
            shard = args[++i].upToFirstOccurrenceOf ("/", false, false).getIntValue();
            shards = juce::jmax (1, args[i].fromFirstOccurrenceOf ("/", false, false).getIntValue());
        }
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

        for (size_t index = 0; index < views.size(); ++index)
        {
            const auto& v = views[index];
            if ((only.isNotEmpty() && ! v.name.contains (only)) || (int) (index % (size_t) shards) != shard)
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
                    const auto problem = write (image, file) ? check (image, file, v.width * scale, v.height * scale)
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
    const trova::test::TemporaryHome home ("trovalin-shots");
    if (! home.isReady())
        return 2;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (args);
}
