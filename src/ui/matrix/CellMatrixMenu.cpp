// The grid's context menu and what it does: loading and presets (handed to the editor), renaming
// in place, the clipboard, colour, mute and solo, chromatic keys, the sample-name view, clearing.
#include "ui/matrix/CellMatrix.h"

#include "i18n/I18n.h"
#include "model/CellColours.h"
#include "processor/PasteCells.h"
#include "processor/TrovalinProcessor.h"
#include "ui/X11Clipboard.h"
#include "ui/look/OstrelLookAndFeel.h"

#include <algorithm>

namespace
{
// Item ids: JUCE 7 triggers no item with id 0, so "Keine" has an id (and an action) of its own.
enum MenuId
{
    colourNone = 100,
    loadSample = 101,
    loadPreset,
    savePreset,
    renameItem,
    copyItem,
    pasteItem,
    muteItem,
    soloItem,
    chromaticItem,
    sampleNamesItem,
    clearItem
};

// The rename field's least height: one line of its font.
constexpr float minRenameHeight = 20.0f;

// Another program asks JUCE for our clipboard text in one piece, and JUCE refuses to hand over a
// text of this size or more; this instance still pastes it.
constexpr int maxTextOtherInstancesRead = 1000000;


std::vector<int> sortedValid (std::vector<int> cells)
{
    cells.erase (std::remove_if (cells.begin(), cells.end(), [] (int c) { return ! trova::validCell (c); }), cells.end());
    std::sort (cells.begin(), cells.end());
    cells.erase (std::unique (cells.begin(), cells.end()), cells.end());
    return cells;
}

// The colour's swatch. An item with a picture shows no tick, so the cell's own colour carries
// its tick inside the swatch.
std::unique_ptr<juce::Drawable> swatch (juce::Colour colour, bool ticked)
{
    juce::Image image (juce::Image::ARGB, 14, 14, true);
    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle (1.0f, 1.0f, 12.0f, 12.0f, 3.0f);
        if (ticked)
        {
            juce::Path tick;
            tick.startNewSubPath (3.8f, 7.2f);
            tick.lineTo (6.0f, 9.6f);
            tick.lineTo (10.4f, 4.4f);
            g.setColour (ostrel::navyDeep);
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage (image);
    return drawable;
}

juce::PopupMenu::Item item (int id, const juce::String& text, std::function<void()> action, bool enabled = true,
                            bool ticked = false)
{
    juce::PopupMenu::Item i (text);
    i.itemID = id;
    i.action = std::move (action);
    i.isEnabled = enabled;
    i.isTicked = ticked;
    return i;
}
} // namespace

// ---- the menu ----

juce::PopupMenu CellMatrix::buildMenu (int cell)
{
    juce::Component::SafePointer<CellMatrix> self (this);
    const auto sel = selection;
    const auto& c = cellCopy (cell);
    const int count = (int) sel.size();
    const bool many = count >= 2;
    // Read once, now: what the item pastes is what it was judged by.
    const auto clipboard = readClipboard ? readClipboard() : trova::clipboardText();

    // Every action runs later, when the grid may be gone.
    auto act = [self] (std::function<void (CellMatrix&)> f)
    {
        return [self, f = std::move (f)]
        {
            if (auto* grid = self.getComponent())
                f (*grid);
        };
    };

    juce::PopupMenu menu;
    menu.addSectionHeader (many ? trova::tr ("%1 Zellen", juce::String (count)) : trova::tr ("Zelle %1", juce::String (cell + 1)));
    menu.addItem (item (loadSample, trova::tr ("Sample laden …"), act ([cell] (CellMatrix& g)
    {
        if (g.onLoadSample)
            g.onLoadSample (cell);
    })));
    menu.addItem (item (loadPreset, trova::tr ("Zellen-Preset laden …"), act ([cell] (CellMatrix& g)
    {
        if (g.onLoadPreset)
            g.onLoadPreset (cell);
    })));
    menu.addItem (item (savePreset, trova::tr ("Zelle als Preset speichern …"), act ([cell] (CellMatrix& g)
    {
        if (g.onSavePreset)
            g.onSavePreset (cell);
    }), c.hasSound()));
    menu.addItem (item (renameItem, trova::tr ("Umbenennen …"), act ([cell] (CellMatrix& g) { g.rename (cell); })));
    menu.addSeparator();

    menu.addItem (item (copyItem, count == 1 ? trova::tr ("Zelle kopieren") : trova::tr ("%1 Zellen kopieren", juce::String (count)),
                        act ([sel] (CellMatrix& g) { g.copyCells (sel); })));
    menu.addItem (item (pasteItem, trova::tr ("Zellen einfügen (ab hier)"),
                        act ([clipboard, cell] (CellMatrix& g) { g.pasteCells (clipboard, cell); }),
                        trova::looksLikeCellClipboard (clipboard)));
    menu.addSeparator();

    juce::PopupMenu colours;
    colours.addItem (item (colourNone, trova::tr ("Keine"), act ([sel] (CellMatrix& g) { g.processor.setCellColour (sel, 0); }), true,
                           c.colour == 0));
    for (int id = 1; id <= trova::kNumCellColours; ++id)
    {
        auto entry = item (id, trova::tr (juce::String::fromUTF8 (trova::cellColourName (id))),
                           act ([sel, id] (CellMatrix& g) { g.processor.setCellColour (sel, id); }), true, c.colour == id);
        entry.image = swatch (juce::Colour (trova::cellColour (id)), c.colour == id);
        colours.addItem (std::move (entry));
    }
    menu.addSubMenu (trova::tr ("Farbe"), colours);

    const bool muted = c.mute, soloed = c.solo;
    menu.addItem (item (muteItem, trova::tr ("Mute"), act ([sel, muted] (CellMatrix& g) { g.processor.setCellMute (sel, ! muted); }),
                        true, muted));
    menu.addItem (item (soloItem, trova::tr ("Solo"), act ([sel, soloed] (CellMatrix& g) { g.processor.setCellSolo (sel, ! soloed); }),
                        true, soloed));
    if (many)
    {
        const int lowestKey = cellCopy (sel.front()).keyLow;
        const int base = lowestKey >= 0 ? lowestKey : trova::kFirstDefaultKey;
        menu.addItem (item (chromaticItem,
                            trova::tr ("Tasten chromatisch ab ") + juce::MidiMessage::getMidiNoteName (base, true, true, 3),
                            act ([sel, base] (CellMatrix& g) { g.setChromaticKeys (sel, base); })));
    }
    menu.addSeparator();

    const bool names = showSampleNames;
    menu.addItem (item (sampleNamesItem, trova::tr ("Matrix zeigt Samplenamen statt Zellnamen"),
                        act ([names] (CellMatrix& g) { g.processor.setShowSampleNames (! names); }), true, names));
    menu.addSeparator();
    menu.addItem (item (clearItem, count == 1 ? trova::tr ("Zelle leeren") : trova::tr ("Zellen leeren"),
                        act ([sel] (CellMatrix& g) { g.clearCells (sel); })));
    return menu;
}

void CellMatrix::showMenu (int cell)
{
    auto menu = buildMenu (cell);
    if (menuShown)
    {
        menuShown (menu, cell);
        return;
    }
    const auto area = localAreaToGlobal (cellBox (cell).toNearestInt());
    ostrel::showMenu (std::move (menu), ostrel::menuFor (this).withTargetScreenArea (area));
}

// ---- clipboard ----

void CellMatrix::copyCells (std::vector<int> cellsToCopy)
{
    const auto chosen = sortedValid (std::move (cellsToCopy));
    trova::Kit part; // only the chosen cells are read under the lock; the text is made after
    {
        const auto k = processor.lockKit();
        for (const int c : chosen)
            part.cells[(size_t) c] = k->kit.cells[(size_t) c];
    }
    const auto text = trova::cellClipboardText (part, chosen);
    if (writeClipboard)
        writeClipboard (text);
    else
        juce::SystemClipboard::copyTextToClipboard (text);

    if (! onNotice)
        return;
    if (text.getNumBytesAsUTF8() >= (size_t) maxTextOtherInstancesRead)
        onNotice (trova::tr ("In die Zwischenablage kopiert – zu groß für eine andere Instanz, nur hier einfügbar"));
    else
        onNotice (trova::tr ("In die Zwischenablage kopiert – in einer anderen Instanz: Rechtsklick > Einfügen"));
}

void CellMatrix::pasteCells (const juce::String& text, int first)
{
    const auto written = processor.pasteCellsFromText (text, first);
    if (written.empty())
        return;
    refresh();
    select (written, written.front());
    if (onNotice)
        onNotice (trova::tr ("%1 Zellen eingefügt", juce::String ((int) written.size())));
}

// ---- keys and clearing ----

void CellMatrix::setChromaticKeys (std::vector<int> cellsToKey, int base)
{
    const auto chosen = sortedValid (std::move (cellsToKey));
    {
        auto k = processor.lockKit();
        int key = base;
        for (const int c : chosen)
        {
            auto& cell = k->kit.cells[(size_t) c];
            cell.keyLow = cell.keyHigh = (key >= 0 && key <= 127) ? key : -1;
            ++key;
        }
    }
    processor.publish();
    processor.broadcaster.sendChangeMessage();
    refresh();
}

void CellMatrix::clearCells (std::vector<int> cellsToClear)
{
    // One pass under one lock: the audio thread sees the selection cleared as a whole.
    const auto chosen = sortedValid (std::move (cellsToClear));
    {
        auto k = processor.lockKit();
        auto& mappings = k->kit.mappings;
        for (const int c : chosen)
        {
            auto& cell = k->kit.cells[(size_t) c];
            trova::Cell fresh;
            fresh.keyLow = cell.keyLow;
            fresh.keyHigh = cell.keyHigh;
            cell = std::move (fresh);
            mappings.erase (std::remove_if (mappings.begin(), mappings.end(), [c] (const trova::MidiMapping& m) { return m.slot == c; }),
                            mappings.end());
            // The preview plays through the cell it was put into; that cell is gone.
            if (k->previewCell == c)
                TrovalinProcessor::endPreviewLocked (*k);
        }
        processor.refreshForwarding();
    }
    processor.publish();
    processor.broadcaster.sendChangeMessage();
    refresh();
}

// ---- rename ----

bool CellMatrix::RenameEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey && key.getModifiers().withoutMouseButtons() == juce::ModifierKeys())
    {
        if (onTab)
            onTab();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void CellMatrix::RenameEditor::paintOverChildren (juce::Graphics& g)
{
    // The framework shows its empty-text hint only without the focus, in the field's own font;
    // this one shows while the name is being typed, squeezed to fit a small cell.
    if (hint.isNotEmpty() && getTotalNumChars() == 0)
    {
        g.setColour (ostrel::cardText);
        g.setFont (ostrel::font (12.0f, juce::Font::plain, hint));
        g.drawFittedText (hint, getLocalBounds().withTrimmedLeft (getLeftIndent() + 1).withTrimmedRight (3),
                          juce::Justification::centredLeft, 1, 0.7f);
    }
    getLookAndFeel().drawTextEditorOutline (g, getWidth(), getHeight(), *this);
}

void CellMatrix::rename (int cell)
{
    if (cell < 0 || cell >= visibleCells())
        return;

    if (renameEditor == nullptr)
    {
        renameEditor = std::make_unique<RenameEditor>();
        auto& field = *renameEditor;
        field.setColour (juce::TextEditor::backgroundColourId, ostrel::navyDeep);
        field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        field.setColour (juce::TextEditor::outlineColourId, ostrel::sunYellow);
        field.setColour (juce::TextEditor::focusedOutlineColourId, ostrel::sunYellow);
        field.setIndents (5, 2);
        field.setMultiLine (false);
        field.setPopupMenuEnabled (false);
        field.onReturnKey = [this]
        {
            finishRename (-1);
            grabKeyboardFocus();
        };
        field.onFocusLost = [this] { finishRename (-1); };
        field.onEscapeKey = [this]
        {
            cancelRename();
            grabKeyboardFocus();
        };
        field.onTab = [this]
        {
            const int n = visibleCells();
            if (n > 0)
                finishRename ((renameCell + 1) % n);
        };
        // A name typed in another script needs the face that can draw it.
        field.onTextChange = [this]
        {
            auto& f = *renameEditor;
            const auto wanted = ostrel::font (13.5f, juce::Font::bold, f.getText());
            if (wanted.getTypefaceName() != f.getFont().getTypefaceName())
                ostrel::setFont (f, 13.5f, juce::Font::bold);
        };
        addChildComponent (field);
    }

    auto& field = *renameEditor;
    renameCell = cell;
    // Set each time, so that it follows a change of language.
    field.hint = trova::tr ("leer = Samplename");
    field.setText (cells[(size_t) cell].name, false);
    ostrel::setFont (field, 13.5f, juce::Font::bold);
    placeRenameField();
    field.setVisible (true);
    field.selectAll();
    field.grabKeyboardFocus();
}

void CellMatrix::placeRenameField()
{
    if (renameEditor == nullptr || renameCell < 0)
        return;
    const auto b = cellBox (renameCell);
    const float inCell = juce::jmin (juce::jmax (b.getHeight() - 6.0f, 0.0f), 24.0f);
    // The small cells of a large grid leave too little height for a line of the field's font:
    // there it keeps a line's height and sits on the cell's middle, reaching into the gaps.
    const float h = juce::jmax (inCell, minRenameHeight);
    const float y = inCell < minRenameHeight ? b.getCentreY() - h / 2.0f : b.getY() + 3.0f;
    renameEditor->setBounds (juce::Rectangle<float> (b.getX() + 4.0f, y, juce::jmax (b.getWidth() - 8.0f, 0.0f), h).toNearestInt());
}

void CellMatrix::finishRename (int next)
{
    if (renameEditor == nullptr || ! renameEditor->isVisible() || renameCell < 0)
        return;

    const int a = renameCell;
    renameCell = -1;
    renameEditor->setVisible (false); // its focus loss comes back here and finds nothing open

    const auto text = renameEditor->getText();
    if (text != cells[(size_t) a].name)
    {
        {
            auto k = processor.lockKit();
            k->kit.cells[(size_t) a].name = text.trim();
        }
        processor.broadcaster.sendChangeMessage(); // a name is only shown: nothing to publish
        refresh();
    }

    if (next >= 0)
    {
        juce::Component::SafePointer<CellMatrix> self (this);
        juce::MessageManager::callAsync ([self, next]
        {
            if (auto* grid = self.getComponent())
                grid->rename (next);
        });
    }
}

void CellMatrix::cancelRename()
{
    if (renameEditor == nullptr || renameCell < 0)
        return;
    renameCell = -1;
    renameEditor->setVisible (false);
}
