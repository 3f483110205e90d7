// What the look and feel draws for the framework's own widgets: buttons, toggles, a link, a
// label, a popup menu (with the languages' own names, as the view menu lists them) and a tooltip.
#include "screenshots/Screenshots.h"

#include "i18n/I18n.h"
#include "ui/look/OstrelLookAndFeel.h"

namespace
{
using trova::shots::Context;

// Paints menu rows and a tooltip through the component's look and feel, as a popup would.
struct MenuAndTooltip : juce::Component
{
    // Calls the look and feel's drawing methods directly, without opening a popup window, so the
    // state of each row is just an argument and y is the running top edge.
    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        const int rowHeight = 24, menuWidth = 190;

        juce::Rectangle<int> menu (0, 0, menuWidth, getHeight());
        g.setColour (findColour (juce::PopupMenu::backgroundColourId));
        g.fillRect (menu);

        int y = 4;
        lf.drawPopupMenuSectionHeader (g, { 0, y, menuWidth, rowHeight }, trova::tr ("Form"));
        y += rowHeight;
        const char* shapes[] = { "Sinus", "Dreieck", "Sägezahn", "Zufall (S&H)" };
        // One state per row: the second is highlighted, the third ticked, the fourth has a submenu
        // arrow.
        for (int i = 0; i < 4; ++i, y += rowHeight)
            lf.drawPopupMenuItem (g, { 0, y, menuWidth, rowHeight }, false, true, i == 1, i == 2, i == 3,
                                  trova::tr (shapes[i]), {}, nullptr, nullptr);
        // The first flag makes this a separator, 10 pixels high instead of a full row.
        lf.drawPopupMenuItem (g, { 0, y, menuWidth, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        y += 10;
        // Rows that would cross the bottom edge are left out. The languages start at 4 + 5 * 24 +
        // 10 = 134, so all seven end at 302 and fit the 314 pixels that Basics gives at a height
        // of 330. Row 4 is ticked, row 6 disabled.
        for (int lang = 0; lang < 7 && y + rowHeight <= getHeight(); ++lang, y += rowHeight)
            lf.drawPopupMenuItem (g, { 0, y, menuWidth, rowHeight }, false, lang != 6, false, lang == 4, false,
                                  trova::languageName (lang), {}, nullptr, nullptr);

        const auto tip = trova::tr ("Filter Cutoff") + "\nMIDI: CC 74\n" + trova::tr ("Rechtsklick: MIDI lernen");
        // The area passed in begins right of the menu, to keep the tooltip off the rows.
        const auto bounds = lf.getTooltipBounds (tip, { menuWidth + 10, 0 }, getLocalBounds().withTrimmedLeft (menuWidth));
        juce::Graphics::ScopedSaveState state (g);
        // drawTooltip gets only a width and height and draws from the origin, so the origin moves
        // to the tooltip's corner; the saved state restores it afterwards.
        g.setOrigin (bounds.getPosition());
        lf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }
};

struct Basics : juce::Component
{
    Basics()
    {
        small.setButtonText (trova::tr ("OK"));
        large.setButtonText (trova::tr ("Sample-Start"));
        on.setButtonText (trova::tr ("Filter an"));
        on.setToggleState (true, juce::dontSendNotification);
        off.setButtonText (trova::tr ("Humanize an"));
        disabled.setButtonText (trova::tr ("Kompressor an"));
        disabled.setToggleState (true, juce::dontSendNotification);
        disabled.setEnabled (false);
        link.setButtonText (trova::tr ("Predelay-Sync"));
        // With false the link keeps this font size instead of fitting it to the component's
        // height.
        link.setFont (ostrel::font (13.0f, juce::Font::underlined), false, juce::Justification::centredLeft);
        caption.setText (trova::tr ("Nachhall") + " / " + trova::tr ("Rückwärts"), juce::dontSendNotification);
        for (auto* c : std::initializer_list<juce::Component*> { &small, &large, &on, &off, &disabled, &link, &caption, &menu })
            addAndMakeVisible (c);
    }

    void resized() override
    {
        small.setBounds (8, 8, 90, 21);
        large.setBounds (106, 8, 150, 28);
        on.setBounds (8, 44, 248, 24);
        off.setBounds (8, 72, 248, 24);
        disabled.setBounds (8, 100, 248, 24);
        link.setBounds (8, 130, 248, 20);
        caption.setBounds (8, 156, 248, 20);
        // Takes the space right of the widgets with an 8 pixel margin: 362 x 314 in the 640 x 330
        // view.
        menu.setBounds (270, 8, getWidth() - 278, getHeight() - 16);
    }

    juce::TextButton small, large;
    juce::ToggleButton on, off, disabled;
    juce::HyperlinkButton link;
    juce::Label caption;
    MenuAndTooltip menu;
};

const trova::shots::Register basics ("look.basics", 640, 330, [] (Context&) { return std::make_unique<Basics>(); });

} // namespace
