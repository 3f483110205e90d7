#pragma once

#include "processor/TrovalinProcessor.h"
#include "ui/browser/SampleBrowser.h"
#include "ui/controls/IrSlot.h"
#include "ui/controls/ParamChoice.h"
#include "ui/controls/ParamKnob.h"
#include "ui/editor/CardLayout.h"
#include "ui/editor/EditorContent.h"
#include "ui/editor/EditorKeyboard.h"
#include "ui/editor/EditorNotices.h"
#include "ui/editor/GrMeter.h"
#include "ui/editor/MidiSelectButton.h"
#include "ui/editor/SidebarHandle.h"
#include "ui/look/OstrelLookAndFeel.h"
#include "ui/matrix/CellMatrix.h"
#include "ui/panels/MasterModPanel.h"
#include "ui/panels/ModPanel.h"
#include "ui/panels/SynthPanel.h"
#include "ui/slicer/SlicerPanel.h"
#include "ui/wave/WaveEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace trova::test
{
struct EditorAccess; // defined by the tests only: the timer's tick
}

/** The one editor window. It owns every view by value, lays them out on a 960-wide design surface
    that is scaled as a whole, pulls the processor's state into them after every change message
    (`refresh`), runs the 30 Hz clock of meters, MIDI cell selection and the status line, and shows
    notices and confirmations.

    Its code is split by area: TrovalinEditor.cpp (construction, refresh, listeners, timer,
    teardown), EditorLayout.cpp (layout, scaling, window limits, sidebar handle), EditorNotices.cpp
    (status line, notice overlay, banner, confirmations), EditorWiring.cpp (the views' callbacks
    and the focus change), EditorPanels.cpp (panels, tabs, parameter cards), EditorUiState.cpp
    (the stored layout), EditorLanguage.cpp (language and letter spacing), EditorTopBar.cpp (top
    bar and cell column), EditorHeader.cpp (the header's painting), EditorPresets.cpp (cell
    presets and their menu), EditorSamples.cpp (samples for cells, missing samples), EditorIr.cpp
    (the impulse-response file), EditorKnobMenu.cpp (the knobs' MIDI menu).

    Message thread only. */
class TrovalinEditor : public juce::AudioProcessorEditor,
                       public juce::DragAndDropContainer,
                       private juce::ChangeListener,
                       private juce::Timer
{
public:
    // ---- inner types ----
    using Content = EditorContent;
    using Notice = EditorNotice;
    using Banner = EditorBanner;
    using Confirmation = EditorConfirm;
    using SidebarHandle = ::SidebarHandle;
    using Keyboard = EditorKeyboard;
    using GrMeter = ::GrMeter;
    using Card = trova::cards::Card;

    /** One slot of a parameter card: its control, a second control sharing the slot (or null),
        and the slot's width in design pixels. Non-owning. */
    struct CardItem
    {
        juce::Component* component = nullptr;
        juce::Component* second = nullptr;
        int width = 64;
    };

    /** A parameter card as defined: panel id, German title, slots, row (0 upper, 1 lower) and its
        bypass button (null when it has none). */
    struct CardDef
    {
        int panel = 0;
        juce::String title;
        std::vector<CardItem> items;
        int row = 0;
        juce::Button* bypass = nullptr;
    };

    // ---- design geometry ----
    static constexpr int designWidth = 960;
    static constexpr int designHeight = 720;          // without the keyboard
    static constexpr int designHeightWithKeyboard = 770;
    static constexpr int minBrowserWidth = 260, maxBrowserWidth = 520;
    static constexpr int statusTicksPerNotice = 180;  // six seconds of the 30 Hz timer
    static constexpr int maxStatusLength = 90;        // longer processor notices go to the overlay

    explicit TrovalinEditor (TrovalinProcessor&);
    ~TrovalinEditor() override;

    // ---- framework overrides ----
    void paint (juce::Graphics&) override;
    void resized() override;

    // ---- keeping in step with the processor (TrovalinEditor.cpp) ----
    /** Pulls the processor's state into every view: the grid and the focused cell first, then the
        waveform, the card controls, the panels that are showing, the cell column, the kit line,
        the banner and the pending notice. */
    void refresh();

    // ---- layout and scaling (EditorLayout.cpp) ----
    /** Sets the window's size limits (60 to 200 % of the base size) and its fixed aspect ratio
        for the base size; returns the ratio (base width / design height). */
    double updateWindowLimits();
    /** Sizes the window to the base size x `factor` (rounded), lays out and stores the layout. */
    void applyScale (double factor);
    /** The window's height / design height; 1 while it has no height. */
    double currentScale() const noexcept;
    /** 770 while the keyboard shows, else 720. */
    int designHeightNow() const noexcept;
    /** 960, plus the browser's width while it is docked and visible. */
    int baseWidth() const;
    /** The sidebar handle's answer: the width clamped to 260..520, stored and applied when it
        differs from the stored one. */
    void sidebarDragged (int width);

    // ---- status line, notices, confirmations (EditorNotices.cpp) ----
    /** Writes the status line for six seconds: `alert` (errors, prompts that wait for the user)
        in orange, else in the information colour. */
    void showStatus (const juce::String& text, bool alert = false);
    /** Asks inside the window, modally, and runs `action` only on "confirm" (Return or a click);
        "Abbrechen" or Escape does nothing. Texts are shown as given (pass them translated). A
        confirmation still open is closed first, without its action. Closing the editor while it
        is open never runs the action. */
    void confirmInside (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        std::function<void()> action);

    // ---- panels, tabs and cards (EditorPanels.cpp) ----
    /** The panel ids of the six tab buttons, left to right, and of the four master sub-tabs. */
    static constexpr std::array<int, 6> kTabOrder { 0, 5, 3, 4, 2, 7 };
    static constexpr std::array<int, 4> masterTabPanels { 10, 12, 13, 14 };
    /** Switches the lower panel; retired ids are remapped, 1 opens the browser instead. */
    void showPanel (int id);
    /** Dims the controls of every card whose bypass is off (a master bypass dims its row). */
    void updateBypassDim();
    /** A knob or choice bound to cell parameter `p`, writing the selection; added to the
        content, `knobs`/`choices` and `knobFor`/`choiceFor`. */
    ParamKnob& addKnob (trova::P p, const juce::String& tooltip);
    ParamChoice& addChoice (trova::P p, const juce::String& tooltip);
    /** A knob's right-click or ctrl-click: its MIDI menu (EditorKnobMenu.cpp). */
    void showKnobMenu (ParamKnob& knob);

    // ---- the stored layout (EditorUiState.cpp) ----
    void storeUiState();

    // ---- language and letter spacing (EditorLanguage.cpp) ----
    /** After the walk has re-translated the tree: captions, tooltips and value texts of the card
        controls, the modulation target lists, the panels and a refresh, in the new language. */
    void applyLanguage();
    /** Gives every label's font the letter spacing in effect. */
    void applySpacing();

    // ---- view menu and cell selection by MIDI note (EditorViewMenu.cpp) ----
    /** Ids of the view menu's items. */
    enum ViewMenuId : int
    {
        languageAuto = 100,            // follow the system; 101 + language: that language
        scaleFirst = 200,              // + index into viewScales
        rowsFirst = 300,               // + rows, 1..8
        columnsFirst = 400,            // + columns, 1..16
        keyboardItem = 501,
        midiSelectItem = 502,
        fullColourItem = 503,
        overlayItem = 504,
        sampleNamesItem = 505,
        spacingFirst = 600             // + letter-spacing step, 0..2
    };
    static constexpr std::array<int, 7> viewScales { 75, 90, 100, 115, 125, 150, 175 };
    /** The view menu as it opens now, every tick read afresh. */
    juce::PopupMenu buildViewMenu();
    /** Does what the item `id` of the view menu says (0, nothing chosen: nothing). */
    void handleViewMenu (int id);
    /** Opens the view menu at the view button; the choice is handled when the menu closes. */
    void showViewMenu();
    /** Cell selection by incoming MIDI notes on or off: stored (which also switches the audio
        thread's note forwarding), shown on the button and told in the status line. */
    void setMidiSelect (bool on);

    // ---- kit files (EditorKitFiles.cpp) ----
    /** "Neu": asks inside the window, then empties the kit (the master section, the master
        modulation and the impulse response stay). */
    void askForNewKit();
    /** "Laden …": the dialog for a kit file, at the current one; its answer goes to loadKitChosen. */
    void loadKitFile();
    /** "Speichern …": the dialog for the file to save to, at saveProposal(); its answer goes to
        saveKitChosen. */
    void saveKitFile();
    /** The load dialog's answer: an existing file (not a folder) replaces the kit; no file (a
        cancelled dialog) or anything else does nothing. */
    void loadKitChosen (const juce::File& file);
    /** The save dialog's answer: the file gets the extension ".trova"; when that file exists, it
        asks inside the window first. Then the kit is saved, with copies of its samples while
        "mit Samples" is on, and the status line tells how it went. No file does nothing. */
    void saveKitChosen (const juce::File& file);
    /** Where the save dialog starts: the current kit file, else "<kit name>.trova" in the
        documents folder. */
    juce::File saveProposal() const;

    // ---- cell presets (EditorPresets.cpp) ----
    /** Ids of the preset menu's items; a preset of the tree is presetFirst + its index. */
    enum PresetMenuId : int
    {
        presetSaveItem = 1,
        presetFromFileItem = 2,
        presetRevealItem = 3,
        presetFolderItem = 4,
        presetEmptyItem = 5, // disabled: the tree holds no preset
        presetCutItem = 6,   // disabled: the tree is cut at its limits
        presetFirst = 1000
    };
    /** The save dialog for `cell`, in the last preset folder, proposing the cell's name; its
        answer goes to saveCellPresetChosen. */
    void saveCellPreset (int cell);
    /** The save dialog's answer: the file gets the extension ".trovazelle"; an empty cell is
        refused; an existing file is replaced only after a question inside the window. The cell
        is written with copies of its samples beside it and the status line tells how it went. */
    void saveCellPresetChosen (int cell, const juce::File& file);
    /** The load dialog, in the last preset folder; its answer goes to loadCellPresetChosen. */
    void loadCellPreset (int cell);
    /** The load dialog's answer: the preset goes into the selected cells when `cell` is among
        them, else into `cell` alone; a failure is told in the status line. */
    void loadCellPresetChosen (int cell, const juce::File& file);
    /** The preset menu as it opens now: save, the presets of the preset folder as a tree (read
        within limits), the load dialog, the folder in the file manager, choosing the folder. */
    juce::PopupMenu buildPresetMenu();
    /** Does what the item `id` of the menu built last says (0, nothing chosen: nothing). */
    void handlePresetMenu (int id);
    /** "Preset ▾": opens the menu at the button. */
    void showPresetMenu();
    /** The folder dialog for the preset folder; its answer goes to presetFolderChosen. */
    void choosePresetFolder();
    /** An existing folder becomes the preset folder (stored in the settings) and the last one. */
    void presetFolderChosen (const juce::File& folder);

    // ---- samples for cells, missing samples (EditorSamples.cpp) ----
    /** "Sample …": the dialog for the focused cell's sample; its answer goes to sampleChosen. */
    void chooseSample();
    /** An existing file (not a folder) is decoded into `cell`'s first layer. */
    void sampleChosen (int cell, const juce::File& file);
    /** "Sample-Ordner …", "Ordner durchsuchen …": the folder dialog at the home folder; its
        answer goes to searchFolderChosen. */
    void searchMissing();
    /** An existing folder joins the search folders (once) and the kit's missing samples are
        searched in all of them. */
    void searchFolderChosen (const juce::File& folder);
    /** "Datei zuordnen …": the dialog for a replacement of the focused cell's first missing
        sample (nothing without one); its answer goes to replacementChosen. */
    void assignMissing();
    /** An existing file replaces layer `layer` of `cell` and every layer missing the same sample. */
    void replacementChosen (int cell, int layer, const juce::File& file);

    // ---- impulse response (EditorIr.cpp) ----
    /** The slot's click or "IR laden …": the dialog, where the impulse response, the kit or the
        music folder is; its answer goes to irChosen. */
    void browseIr();
    /** Where browseIr's dialog starts. */
    juce::File irDialogStart() const;
    /** The dialog's answer: an existing audio file goes to the slot as if dropped. */
    void irChosen (const juce::File& file);
    /** The slot's file (a drop or the dialog): decoded into the impulse-response layer; the
        status line tells it once the layer holds it. */
    void loadIrFile (const juce::File& file);
    /** "IR entfernen": the impulse-response layer becomes empty. */
    void clearIr();

    // ---- knob menu and MIDI learn (EditorKnobMenu.cpp) ----
    /** Ids of the knob menu's items; "CC n" is knobCcFirst + n. */
    enum KnobMenuId : int
    {
        knobLearnItem = 1,
        knobRemoveItem = 2,
        knobCancelItem = 3,
        knobCcFirst = 100
    };
    /** The knob's MIDI menu for the cells `cells` (the grid's selection as the menu opens): learn,
        a controller to assign (the mapped one ticked), its removal, cancelling a learn. Empty
        for a knob bound to neither a cell nor a host parameter. */
    juce::PopupMenu buildKnobMenu (const ParamKnob& knob, const std::vector<int>& cells);
    /** Does what the item `id` of that menu says, for `cells`. */
    void handleKnobMenu (const ParamKnob& knob, const std::vector<int>& cells, int id);

    // ---- members, in construction order (destroyed in reverse) ----
    double shownIrSeconds = -1.0; // impulse length last given to the irLen knob's text
    TrovalinProcessor& processor;
    OstrelLookAndFeel lookAndFeel; // before every component that uses it, destroyed after them
    juce::Component root;          // content, browser and handle; carries the scale
    Content content;
    SidebarHandle sidebarHandle;
    juce::TooltipWindow tooltips { this, 600 };
    int focusCell = 0;             // the editor's copy of the grid's current cell
    int panel = 0;                 // the lower panel shown

    // Top bar
    juce::HyperlinkButton helpLink;
    juce::TextButton newButton, loadButton, saveButton, sampleFolderButton, viewButton;
    juce::ToggleButton withSamplesToggle;
    MidiSelectButton midiSelectButton;
    juce::Label kitLabel;
    juce::Label statusLabel;
    int statusTicks = 0;           // the status line's remaining ticks

    // Cell grid and cell column
    CellMatrix matrix;
    juce::Label cellTitle, cellInfo, multiHint;
    juce::ComboBox lowKeyBox, highKeyBox;
    juce::TextButton learnKeyButton, sampleButton, synthButton, presetButton, browserButton;
    std::array<juce::TextButton, 6> tabButtons;
    juce::TextButton absoluteButton, relativeButton;
    bool relative = false;         // relative editing of several cells
    bool restoring = false;        // true while the constructor restores the stored layout

    // Views.
    WaveEditor wave;

    SampleBrowser browser;

    SlicerPanel slicer;

    ModPanel modPanel;

    SynthPanel synthPanel;

    // Missing samples and long notices
    Banner banner;
    Notice notice;
    juce::Label bannerText;
    juce::TextButton searchButton, assignButton;

    // Parameter cards
    std::vector<std::unique_ptr<ParamKnob>> knobs;
    std::vector<std::unique_ptr<ParamChoice>> choices;
    std::map<trova::P, ParamKnob*> knobFor;
    std::map<trova::P, ParamChoice*> choiceFor;
    std::vector<CardDef> cardDefs;
    std::array<ParamKnob*, 4> columnKnobs {}; // volume, pan, tune, fine in the cell column
    juce::TextButton reverseButton, keyTrackButton;
    GrMeter compMeter;
    std::map<trova::MP, std::unique_ptr<ParamKnob>> hostKnobs;
    std::map<trova::MP, std::unique_ptr<ParamChoice>> hostChoices;
    juce::TextButton delaysTab, hallTab, masterTab, masterModTab;
    int masterPage = 10;           // the master page shown last

    IrSlot irSlot;

    MasterModPanel masterModPanel;

    GrMeter limiterMeter;
    std::map<trova::P, std::unique_ptr<juce::TextButton>> cellBypass;
    std::map<trova::MP, std::unique_ptr<juce::TextButton>> hostBypass;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> bypassAttachments;

    // Keyboard, dialogs
    Keyboard keyboard;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<Confirmation> confirmWindow; // the open in-window confirmation

private:
    friend struct trova::test::EditorAccess;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** 30 Hz: impulse length text, the MIDI select button, the cell chosen by a MIDI note, the
        meters, the status countdown. */
    void timerCallback() override;

    // Construction steps owned by other areas (each in its area's file).
    void setUpHeader();      // EditorHeader.cpp: the help link
    void setUpTopBar();      // EditorTopBar.cpp: kit buttons, toggle, view and MIDI buttons
    void setUpCellColumn();  // EditorTopBar.cpp: key boxes, key-learn, sample, synth, preset buttons
    void setUpCards();       // EditorPanels.cpp: knobs, choices, host controls, tabs, cards, bypasses
    void restoreUiState();   // EditorUiState.cpp: the stored layout, the window's size
    void wireViews();        // EditorWiring.cpp: the views' callbacks
    void setUpViewAndMeters(); // EditorViewMenu.cpp: view and MIDI buttons' actions, limiter tip

    // Refresh steps owned by other areas.
    void refreshCards (const trova::Cell& focus); // EditorPanels.cpp: knob values, MIDI states,
                                                  // choices, toggles, bypass texts and dimming

    // The parts of refresh and of the timer this frame does itself.
    void refreshIrSlot();
    void refreshCellColumn (const trova::Cell& focus);
    void refreshKitLabel();
    void refreshBanner();
    void takeNotice();           // EditorNotices.cpp
    void setStatusText (const juce::String&); // EditorNotices.cpp
    void statusTick();           // EditorNotices.cpp
    void updateIrSeconds();
    void focusChanged();         // EditorWiring.cpp: the grid's focus or selection changed
    void layOutCards();          // EditorLayout.cpp

    // Top bar, cell column and kit files (EditorTopBar.cpp, EditorKitFiles.cpp).
    void refreshComposedTexts();                        // tooltips put together from pieces
    void keyBoxChosen (bool lowBox);                    // a key box's item was picked
    void learnKeysClicked();
    void synthClicked();
    void setRelative (bool shouldBeRelative);
    void toggleBrowser();
    void openKitChooser (const juce::String& title, const juce::File& start, int flags,
                         std::function<void (const juce::File&)> chosen);
    void writeKit (const juce::File& file, bool withSamples);
    /** The one dialog at a time (EditorKitFiles.cpp): `chosen` gets the answer, none when cancelled. */
    void openChooser (const juce::String& title, const juce::File& start, const juce::String& pattern, int flags,
                      std::function<void (const juce::File&)> chosen);

    /** The audio files' pattern for the dialogs (EditorSamples.cpp). */
    static juce::String audioDialogPattern();

    // Cell presets, impulse response (EditorPresets.cpp, EditorIr.cpp).
    void writeCellPreset (int cell, const juce::File& file);
    void loadPresetInto (const std::vector<int>& cells, const juce::File& file, bool tellSuccess);
    void revealPresetFolder();
    /** Tells "IR geladen: " once the impulse-response layer holds the awaited file decoded; a
        load that failed or was dropped is forgotten when no job runs any more. Refresh step. */
    void reportIrLoaded();
    juce::Array<juce::File> presetMenuFiles;           // the presets of the menu built last
    juce::File irAwaited;                              // a file given to the slot, not yet told
    std::shared_ptr<const trova::SampleData> irBefore; // the layer's sample when it was given

    // The status line's memory for a notice that "Lädt …" covered (EditorNotices.cpp).
    bool statusIsNotice = false;  // the line shows a notice of the processor
    juce::String coveredNotice;   // the last one covered while jobs ran; shown again after them
    int confirmSerial = 0;        // counts confirmations, so a late deletion spares a newer one
    juce::ComponentBoundsConstrainer* ownConstrainer = nullptr; // the framework's default one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrovalinEditor)
};
