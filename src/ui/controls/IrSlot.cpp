/*
 * Draws the slot from the fields the owner sets and turns clicks, menu picks and drops into the
 * owner's callbacks. Nothing here loads audio or changes `irPath`, `irMissing` or `irSeconds`; a
 * drag only switches the hover highlight. Drops from the desktop and from the sample browser both
 * end in `takeFirstAudio`. Desktop paths are tested when the drag asks for interest, but a browser
 * drag is accepted by its description alone, so its paths are first tested on the drop.
 */
#include "ui/controls/IrSlot.h"

#include "i18n/I18n.h"
#include "model/SampleRef.h"
#include "ui/look/OstrelLookAndFeel.h"

namespace
{
bool isAudioFile (const juce::String& path)
{
    // Paths from a drop or a drag are outside input: only an absolute path counts, and only a
    // plain file (a folder called "x.wav" is still a folder).
    if (! juce::File::isAbsolutePath (path))
        return false;
    // `juce::File` asserts in debug builds on a relative path, so the test above has to come
    // first.
    const juce::File f (path);
    return f.existsAsFile() && trova::matchesAudioWildcard (f.getFileName());
}
} // namespace

void IrSlot::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool loaded = irPath.isNotEmpty();

    const juce::Rectangle<float> body (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));
    g.setColour (hover ? ostrel::sunYellow.withAlpha ((juce::uint8) 0x24) : ostrel::navyDeep.withAlpha ((juce::uint8) 0xbf));
    g.fillRoundedRectangle (body, 7.0f);

    // The order is the priority: a drag over the slot hides the missing colour, and a missing file
    // wins over a loaded one, because `irPath` can still be set then.
    const auto outline = hover ? ostrel::sunYellow
                       : irMissing ? ostrel::sunOrange
                       : loaded ? ostrel::softBlue
                                : ostrel::cardLine2;
    g.setColour (outline);
    juce::Path frame;
    frame.addRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, (float) w - 3.0f), juce::jmax (0.0f, (float) h - 3.0f), 7.0f);
    if (loaded || hover)
    {
        g.strokePath (frame, juce::PathStrokeType (1.2f));
    }
    else
    {
        const float dashes[] = { 4.0f, 3.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, frame, dashes, 2);
        g.fillPath (dashed);
    }

    // The text keeps 8 px free at the sides and 4 px above and below. `m` is the name's share of
    // the height `t`: at h = 48, t is 40 and m is 24, so the name fills 4 to 28 and the second
    // line gets the remaining 16. Capping m at t keeps `t - m` from going negative in a very low
    // slot.
    const int tw = juce::jmax (0, w - 16);
    const int t = juce::jmax (0, h - 8);
    const int m = juce::jmin (t, t / 2 + 4);

    if (loaded)
    {
        const auto name = juce::File (irPath).getFileNameWithoutExtension();
        g.setFont (ostrel::font (12.5f, juce::Font::bold, name));
        g.setColour (irMissing ? ostrel::sunOrange : juce::Colours::white);
        g.drawFittedText (name, 8, 4, tw, m, juce::Justification::centredBottom, 2, 0.8f);

        const auto second = lengthText();
        g.setFont (ostrel::font (11.5f, juce::Font::plain, second));
        g.setColour (irMissing ? ostrel::sunOrange : ostrel::cardText);
        g.drawText (second, 8, m + 4, tw, t - m, juce::Justification::centredTop, true);
    }
    else
    {
        const auto invite = trova::tr ("IR laden …\noder Datei hierher ziehen");
        g.setFont (ostrel::font (12.0f, juce::Font::plain, invite));
        g.setColour (ostrel::cardText);
        g.drawFittedText (invite, 8, 4, tw, t, juce::Justification::centred, 2);
    }
}

juce::String IrSlot::lengthText() const
{
    // Tested first, so that no length is shown for a missing file, whatever `irSeconds` holds.
    if (irMissing)
        return trova::tr ("fehlt");
    // juce::String (double, n) writes a point whatever the locale, as the parameter values do.
    if (irSeconds > 6.0)
        return juce::String (irSeconds, 1) + " s " + trova::tr ("(nur die ersten 6 s)");
    // Exactly 6.0 still ends here and reads "6.00 s"; 7.25 takes the branch above, with one
    // decimal and the note.
    return juce::String (irSeconds, 2) + " s";
}

void IrSlot::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the mouse-up to the component that was pressed, even when the pointer has left
    // it, so the position must be checked.
    if (e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight())
        return; // let go outside: the click is withdrawn

    // The released button is still among the modifiers of its mouse-up.
    if (! e.mods.isRightButtonDown() && ! e.mods.isCtrlDown())
    {
        if (onLoad)
            onLoad();
        return;
    }

    showMenu (buildMenu());
}

void IrSlot::showMenu (juce::PopupMenu menu)
{
    ostrel::showMenu (std::move (menu), ostrel::menuFor (this));
}

juce::PopupMenu IrSlot::buildMenu()
{
    // The menu is asynchronous and may outlive the slot. The safe pointer turns null when the slot
    // is deleted, where a captured `this` would dangle.
    juce::Component::SafePointer<IrSlot> self (this);
    juce::PopupMenu menu;

    juce::PopupMenu::Item load (trova::tr ("IR laden …"));
    load.itemID = 1;
    load.action = [self]
    {
        if (self != nullptr && self->onLoad)
            self->onLoad();
    };
    menu.addItem (std::move (load));

    juce::PopupMenu::Item clear (trova::tr ("IR entfernen"));
    clear.itemID = 2;
    // Fixed when the menu is built; `mouseUp` builds a new one each time, so it follows the
    // current `irPath`.
    clear.isEnabled = irPath.isNotEmpty();
    clear.action = [self]
    {
        if (self != nullptr && self->onClear)
            self->onClear();
    };
    menu.addItem (std::move (clear));

    return menu;
}

void IrSlot::setHover (bool h)
{
    hover = h;
    repaint();
}

bool IrSlot::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the whole drag; the unusable ones are sorted out on the
    // drop.
    for (const auto& f : files)
        if (isAudioFile (f))
            return true;
    return false;
}

void IrSlot::fileDragEnter (const juce::StringArray&, int, int) { setHover (true); }
void IrSlot::fileDragExit (const juce::StringArray&) { setHover (false); }

void IrSlot::filesDropped (const juce::StringArray& files, int, int)
{
    // JUCE calls the drop instead of the drag exit, so the highlight has to be cleared here as
    // well.
    setHover (false);
    takeFirstAudio (files);
}

bool IrSlot::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == browserDragDescription;
}

void IrSlot::itemDragEnter (const SourceDetails&) { setHover (true); }
void IrSlot::itemDragExit (const SourceDetails&) { setHover (false); }

void IrSlot::itemDropped (const SourceDetails&)
{
    setHover (false);
    // The drag's description is only a fixed marker, so the paths are fetched from the owner at
    // this moment.
    if (dragPaths)
        takeFirstAudio (dragPaths());
}

void IrSlot::takeFirstAudio (const juce::StringArray& paths)
{
    for (const auto& p : paths)
    {
        if (isAudioFile (p))
        {
            if (onFile)
                onFile (juce::File (p));
            // Ends the search even when `onFile` is unset: of a folder, a.wav and b.wav, only
            // a.wav is considered for loading.
            return;
        }
    }
}
