#include "model/DropInterpreter.h"

#include "model/RegularFile.h"

namespace trova
{

bool hasAudioExtension (const juce::File& file)
{
    // hasFileExtension compares without regard to case; the listed set is fixed.
    return file.hasFileExtension ("wav;wave;aif;aiff;flac;ogg;mp3");
}

namespace
{

// Devices, fifos and sockets named by a drop must never reach a reader.
bool isRegularFile (const juce::File& file)
{
    return regularFileInfo (file).regular;
}

bool isPresetFile (const juce::File& file)
{
    return file.hasFileExtension ("trovazelle");
}

// One folder pass: files only, no hidden ones, listing order, at most maxDropFiles.
void collectAudio (const juce::File& folder, bool recursive, juce::Array<juce::File>& out)
{
    int found = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*",
                                                              juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                              juce::File::FollowSymlinks::noCycles))
    {
        const auto& file = entry.getFile();
        if (! hasAudioExtension (file) || ! isRegularFile (file))
            continue;

        out.add (file);

        // Collecting stops here; the rest of the listing could add nothing.
        if (++found >= maxDropFiles)
            break;
    }
}

} // namespace

DropContent interpretDrop (const juce::StringArray& paths)
{
    DropContent result;

    for (const auto& path : paths)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);
        const bool isFolder = file.isDirectory();

        if (! isFolder && isPresetFile (file) && isRegularFile (file))
        {
            if (result.preset == juce::File())
                result.preset = file;
            continue;
        }

        if (! isFolder && hasAudioExtension (file) && isRegularFile (file))
        {
            result.files.add (file);
            continue;
        }

        if (isFolder)
        {
            juce::Array<juce::File> collected;
            collectAudio (file, false, collected);
            if (collected.isEmpty())
                collectAudio (file, true, collected);
            result.files.addArray (collected);
        }
    }

    if (result.files.size() > 1)
    {
        std::stable_sort (result.files.begin(), result.files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareNatural (b.getFullPathName(), false) < 0;
        });
    }

    if (result.files.size() > maxDropFiles)
        result.files.removeRange (maxDropFiles, result.files.size() - maxDropFiles);

    return result;
}

} // namespace trova
