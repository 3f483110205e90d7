#pragma once

#include "engine/Engine.h"
#include "engine/EngineKit.h"
#include "model/Kit.h"
#include "model/SampleCache.h"
#include "model/SynthParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace trova::test
{
struct ProcessorAccess; // defined by the tests only: the internals no view gets
}

/** The plug-in processor: owns the kit, the engine, the host parameters, the sample cache and all
    state shared between the editor, the worker threads and the audio thread.

    Views reach what the kit lock guards only through the guard of `lockKit()` (for short reads and
    the compound edits), call the editing operations, and read the engine through `readOuts()`.
    Only `parameters`, `keyboardState` and `broadcaster`, which views attach to, are open. */
class TrovalinProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    static constexpr int numCells = trova::kNumCells;
    static constexpr int numHostParams = trova::kNumMasterParams;
    static constexpr int numOutputBuses = 16;
    static constexpr int minSubBlock = 512;
    static constexpr int learnQueueSize = 1024;
    static constexpr int timerHz = 50;

    /** The editor's stored layout. Only `midiSelect` matters to the processor (it decides
        `forwardNotes`). */
    struct UiState
    {
        int focus = 0;
        std::vector<int> selection { 0 };
        int panel = 0;
        bool relative = false;
        juce::String browserFolder;
        bool browserLarge = false;
        int scale = 100;
        bool keyboard = false;
        bool browserOpen = false;
        int browserWidth = 340;
        bool browserOverlay = false;
        bool midiSelect = false;
    };

    /** One learn-queue event, packed into 32 bits: byte 0 isNote, byte 1 channel 1..16,
        byte 2 note or controller number, byte 3 velocity or controller value. */
    struct MidiEvent
    {
        std::uint8_t isNote = 0;
        std::uint8_t channel = 1;
        std::uint8_t number = 0;
        std::uint8_t value = 0;

        std::uint32_t pack() const noexcept
        {
            return (std::uint32_t) isNote | ((std::uint32_t) channel << 8) | ((std::uint32_t) number << 16)
                 | ((std::uint32_t) value << 24);
        }

        static MidiEvent unpack (std::uint32_t v) noexcept
        {
            return { (std::uint8_t) (v & 0xff), (std::uint8_t) ((v >> 8) & 0xff),
                     (std::uint8_t) ((v >> 16) & 0xff), (std::uint8_t) ((v >> 24) & 0xff) };
        }
    };

    /** The direct-audition player, handed to the audio thread like a snapshot. The message side
        never changes it once handed over, except its loop flag. */
    struct Audition
    {
        std::shared_ptr<const trova::SampleData> sample; // null: a stop request
        double pos = 0.0;       // read position in source samples
        double end = 0.0;       // exclusive end (or wrap point) in source samples
        double step = 1.0;      // source samples per output sample
        int fadeLen = 64;       // fade-out before `end`, in source samples
        bool done = true;       // written by the audio thread only
        std::atomic<bool> loop { false };
        double loopStart = 0.0; // where a wrap continues

        /** A player for `start`..`end` (fractions of the sample) at the given output rate; a null
            sample gives a stop request. Allocates: not on the audio thread. */
        static std::shared_ptr<Audition> make (std::shared_ptr<const trova::SampleData> sample, float start,
                                               float end, bool loop, double outputRate);

        /** Adds the next n output samples to left and right. Audio thread: no allocation. */
        void render (float* left, float* right, int n) noexcept;
    };

    /** The MIDI learn modes; the numbers are those of the learn state the views set. */
    enum class LearnMode : int
    {
        none = 0,
        cellParam = 1, // a controller for a cell parameter of `learnCells`
        hostParam = 2, // a controller for the host parameter `learnHostId`
        keys = 3       // key ranges of `learnCells` from the next note
    };

    /** Everything the kit lock guards. Reached only through a guard of `lockKit()`. */
    struct KitState
    {
        trova::Kit kit;
        juce::String kitFile;                // full path; empty for a kit never loaded or saved
        int generation = 0;                  // raised by every whole-kit replacement
        juce::Array<juce::File> searchRoots; // settings mirror
        juce::StringArray hiddenPlaces;      // settings mirror
        bool previewInContext = true;        // settings mirror
        bool previewLoop = false;            // settings mirror
        juce::String notice;                 // the pending notice; the editor takes it once
        UiState ui;

        // Preview (Preview.cpp)
        int previewCell = -1;
        int previewRequest = 0;
        std::shared_ptr<const trova::SampleData> previewSample;
        std::optional<trova::Cell> previewContent;
        bool previewWithCellParams = true;
        bool playOnSelect = true;
        int lastPreviewCell = -1;
        int previewStops = 0; // counts stopPreview calls, so a job started before one stays silent

        // MIDI learn (Timer.cpp); after changing the mode call refreshForwarding.
        LearnMode learnMode = LearnMode::none;
        std::vector<int> learnCells;
        std::uint8_t learnKeyStep = 0; // 1: keys rise from cell to cell
        int learnParam = (int) trova::P::unbound;
        juce::String learnHostId;
    };

    /** Holds the (recursive) kit lock for its lifetime and gives its state; neither copied nor
        moved. `->` and `*` work on a named guard only: on a temporary the lock would end with the
        statement while a reference taken from it lives on. A const guard gives the state const
        (`const auto k = processor.lockKit();` for a reader). Never hold one while calling back
        into the editor or sending a change message. */
    template <class State>
    class [[nodiscard]] KitGuardOf
    {
    public:
        ~KitGuardOf() { lock.exit(); }
        KitGuardOf (const KitGuardOf&) = delete;
        KitGuardOf& operator= (const KitGuardOf&) = delete;

        State* operator->() & noexcept { return &state; }
        State& operator*() & noexcept { return state; }
        const State* operator->() const& noexcept { return &state; }
        const State& operator*() const& noexcept { return state; }
        State* operator->() && = delete;
        State& operator*() && = delete;
        const State* operator->() const&& = delete;
        const State& operator*() const&& = delete;

    private:
        friend class TrovalinProcessor;
        KitGuardOf (const juce::CriticalSection& l, State& s) noexcept : lock (l), state (s) { lock.enter(); }

        const juce::CriticalSection& lock;
        State& state;
    };

    using KitGuard = KitGuardOf<KitState>;
    using ConstKitGuard = KitGuardOf<const KitState>;

    /** The engine's read-outs for the meters and flashes: written by the audio thread, read by
        the views at any time without a lock. */
    struct ReadOuts
    {
        const std::array<std::atomic<float>, numCells>& playheads;
        const std::array<std::atomic<int>, numCells>& hitCounts;
        const std::array<std::atomic<float>, numCells>& compGr;
        const std::atomic<float>& limiterGr;
        const std::atomic<bool>& limiterActive;
        const std::array<std::atomic<float>, numHostParams>& masterValues;
    };

    TrovalinProcessor();
    ~TrovalinProcessor() override;

    // --- framework overrides, in the order of the base class ---
    const juce::String getName() const override { return "Trovalin"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program carries the product's name: hosts list it, and the LV2 preset written at build
    // time takes it as its label. A kit's name would change under the host without telling it.
    const juce::String getProgramName (int) override { return getName(); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties) override;

    // --- the kit lock ---
    /** The kit-lock state with the lock held: `auto k = processor.lockKit(); k->kit.cells[i] ...`.
        Publish and send change messages after the guard is gone. Any thread but the audio thread. */
    KitGuard lockKit() noexcept { return KitGuard (kitLock, kitState); }
    /** The same for readers of a const processor. */
    ConstKitGuard lockKit() const noexcept { return ConstKitGuard (kitLock, kitState); }

    // --- services ---
    /** A copy of cell `index` (clamped to 0..127), taken under the kit lock. */
    trova::Cell getCell (int index) const;
    /** Stores a notice for the editor and sends a change message. Any thread. */
    void setError (const juce::String& text);

    /** Builds a snapshot of the kit and hands it to the audio thread. Any thread but the audio
        thread; never with `slotLock` or the cache's mutex held. */
    void publish();

    /** Plays `sample` from `start` to `end` (fractions) straight into Main; a null sample stops. */
    void audition (std::shared_ptr<const trova::SampleData> sample, float start, float end, bool loop);
    /** Lets the playing audition (and one not yet handed over) end at its end instead of looping:
        the browser's Loop turned off. */
    void clearAuditionLoop();

    /** The engine's meter read-outs. */
    ReadOuts readOuts() const noexcept;
    /** The limiter's gain reduction in dB since the last call: read and reset to 0 in one step. */
    float takeLimiterGr() noexcept;
    /** The cell a MIDI note chose since the last call (-1 none), taken in one step. */
    int takeMidiSelectedCell() noexcept { return midiSelectedCell.exchange (-1); }
    /** Jobs queued or running on either pool (the status line's "loading"). */
    int busyJobs() const noexcept { return busy.load(); }
    /** True while the missing-sample search runs. */
    bool isSearching() const noexcept { return searching.load(); }

    // Settings file (ProcessorSettings.cpp)
    void saveSettings();
    void showAllPlaces();
    juce::Array<juce::File> getSearchRoots() const;

    // Kit editing (EditOps.cpp). Message thread. Cell indices outside 0..127 are ignored, except
    // the anchor of setCellParams, which is clamped.
    void setCellParams (const std::vector<int>& cells, trova::P param, float value, int anchor, bool relative);
    // Several parameters in one edit: one lock, one publication, one change message.
    void setCellParams (const std::vector<int>& cells, const std::vector<std::pair<trova::P, float>>& values,
                        int anchor, bool relative);
    void setCellMod (const std::vector<int>& cells, int slot, const trova::ModSlot& m);
    void setCellSource (const std::vector<int>& cells, trova::Source s);
    void setSynthParam (const std::vector<int>& cells, drum::PadParam param, float value);
    void setCellKeyRange (int cell, int lo, int hi);
    void setCellMute (const std::vector<int>& cells, bool mute);
    void setCellSolo (const std::vector<int>& cells, bool solo);
    void setCellColour (const std::vector<int>& cells, int colour);
    void setShowSampleNames (bool show);
    void setGrid (int rows, int columns);
    void setMasterMod (int slot, const trova::ModSlot& m);

    /** The layout the host parameters are built from (one per master entry, in entry order). */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    static BusesProperties makeBuses();

    // ---- jobs ----
    // Worker pools and sample-loading jobs (Jobs.cpp). Message thread unless said otherwise.
    /** Counts `fn` in `busy` and runs it on the sample pool; a change message follows its end. */
    void runJob (std::function<void()> fn);
    /** The same on the search pool. */
    void runSearch (std::function<void()> fn);
    /** Sorted by file name in natural order, the audio files go into consecutive cells from `cell`
        on, up to the last cell; other files and folders take no cell. */
    void loadSamples (int cell, juce::Array<juce::File> files);
    void loadSample (int cell, const juce::File& file);
    /** Points one existing layer at a file (and every layer missing the same sample with it). */
    void assignSample (int cell, int layer, const juce::File& file);
    void loadIr (const juce::File& file);
    /** Sample files for text dragged from a DAW, region excerpts written where needed; items that
        gave no file become the notice. */
    juce::StringArray pathsFromDawText (const juce::String& text);
    /** "Trovalin/Aus der DAW" in the user's documents folder. */
    static juce::File dawExcerptFolder();
    /** True once a job should give up: the processor is going away or the job's pool asks it to.
        Worker threads; long jobs poll it between files, layers and decodes. */
    bool jobShouldStop() const;

    // Missing-sample resolution (Resolve.cpp).
    /** Adds `folder` to the search roots (once: compared as files, so letter case counts on
        Linux), saves the settings and queues the resolve job. */
    void searchMissingIn (const juce::File& folder);
    /** Queues the resolve job for kit generation `g` on the search pool: `resolveAll`, then
        `resolveIr`. What replaces cells wholesale calls this after the replacement. */
    void queueResolve (int g);
    /** Search pool: finds, decodes and installs the cells' missing samples for generation `g`. */
    void resolveAll (int g);
    /** Search pool: the same for the impulse-response layer; publishes nothing. */
    void resolveIr (int g);
    /** A copy of the impulse-response layer. */
    trova::Layer getIr() const;
    /** With the guard's state: every unloaded layer of the cells referring to the sample of `ref`
        (same digest, or same file name in any letter case) gets `file` and `sample`. Hashes `file`. */
    void relinkLocked (KitState& k, trova::SampleRef ref, const juce::File& file,
                       std::shared_ptr<const trova::SampleData> sample);
    // ---- end jobs ----

    // --- members the views attach to ---
    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    juce::ChangeBroadcaster broadcaster;

    // ---- timer ----
    /** Ends any MIDI learn and an in-cell preview; recomputes forwarding; change message. */
    void cancelLearn();
    /** The controller of the first host mapping of `hostId`, or -1. */
    int mappedHostCC (const juce::String& hostId) const;
    /** Recomputes `forwardControllers` and `forwardNotes` from the learn mode, the kit's mappings and
        `ui.midiSelect`. Takes the kit lock (recursive): call it after any change of these, with or
        without a guard held. */
    void refreshForwarding();
    /** Queues an impulse rebuild on the sample pool when the IR sample or irLen, irSize, irReverse
        changed since the last one, unless one is still running. Message thread. */
    void updateImpulse();
    /** The impulse the convolution hall plays for `sample`: stretched by irSize, cut to irLen of at
        most 6 s, normalised, end-faded when cut, optionally reversed. Empty for a sample without
        rate, channels or frames. Any thread. */
    static juce::AudioBuffer<float> makeImpulse (const trova::SampleData& sample, float irLen, float irSize,
                                                 bool reverse);
    /** Stores a cell's cut points (NaN and points outside 0..1 dropped, sorted) and slicer settings;
        grid < 0 keeps the stored grid. Change message, no publish. */
    void setCellSlices (int cell, std::vector<float> slices, float sens, int bars, int grid);
    /** Spreads the slices of `source` over the cells from `target` on; returns the filled cells. */
    std::vector<int> distributeSlices (int source, int target);
    // ---- end timer ----

    // ---- files ----
    // Kit files and cell presets (KitFiles.cpp). Message thread, except readCellPreset, which the
    // preview job also runs on its worker.
    /** Writes `kit` to `file`. With copySamples the decoded samples are first copied into the
        folder "<name> Samples" beside it and the layer references in `kit` rewritten (so pass a
        copy). False with the reason in `error`; true with a warning in `error` when samples that
        are missing could not be copied. */
    static bool writeKitFile (trova::Kit& kit, const juce::File& file, bool copySamples, juce::String& error);
    static juce::File cellPresetFolder();
    static juce::File lastPresetDir();
    static void rememberPresetDir (const juce::File& folder);
    /** Cell 0 of the preset, its samples beside the preset found by their relative paths. */
    static std::optional<trova::Cell> readCellPreset (const juce::File& file, juce::String& error);
    bool loadCellPreset (int cell, const juce::File& file, juce::String& error);
    /** The preset into every valid cell of `cells` (each keeps its keys), read, published and
        searched for once. False when the file cannot be read (the reason in `error`) or no cell
        is valid. */
    bool loadCellPreset (const std::vector<int>& cells, const juce::File& file, juce::String& error);
    void loadKit (const juce::File& file);
    /** The new kit's processor side, under the kit lock (taken here; the caller may hold a guard):
        master modulation and impulse response stay. Neither publishes nor notifies. */
    void replaceWithNewKit();
    /** replaceWithNewKit, then publish and the change message. */
    void newKit();
    /** The editor's kit save without its dialog: a copy of the kit, named after `file`, with the
        68 host values in table order, written unlocked by writeKitFile and then taken over by the
        live kit (adoptWrittenKit). writeKitFile's result and text. */
    bool saveKit (const juce::File& file, bool copySamples, juce::String& error);
    /** After `written`, a copy of the kit, was written to `file`: every live layer (of the cells,
        and the impulse response) that still holds the same decoded sample as the written one at
        its place takes the written reference, its relative path measured from the file's folder
        with "/"; the kit's name and kit file follow. A change message, no publish. */
    void adoptWrittenKit (const trova::Kit& written, const juce::File& file);
    /** Puts the cells of the grid's clipboard text into the kit from `target` on; the cells
        written, ascending (empty when nothing was pasted). */
    std::vector<int> pasteCellsFromText (const juce::String& text, int target);

    // Preview (Preview.cpp)
    void setPreview (int cell, const juce::File& file);
    void stopPreview();
    void clearPreview();
    /** Releases the preview note when its time has come; called by the 50 Hz timer. */
    void previewTick();
    /** Ends the in-context preview (cell, sample, content) in the guard's state. */
    static void endPreviewLocked (KitState& k);
    /** The same for a replacement of the whole kit; also outdates every preview job under way. */
    static void endPreviewForReplacementLocked (KitState& k);

    // Host and editor state (HostState.cpp)
    UiState getUiState() const;
    void setUiState (const UiState& state);
    // ---- end files ----

private:
    friend struct trova::test::ProcessorAccess;

    /** The 50 Hz tick: learn queue, controller mappings, retired convolvers, impulse rebuild,
        latency, preview note-off. Message thread. */
    void timerCallback() override;

    // ---- timer ----
    struct TimerBatch
    {
        bool changed = false; // a cell value changed: publish
        bool notify = false;  // the editor should refresh
        std::vector<std::pair<juce::String, float>> hostValues; // set after the kit lock is released
    };
    void drainLearnQueue();
    void handleControllerLocked (KitState& k, const MidiEvent& e, TimerBatch& batch);
    void handleNoteLocked (KitState& k, const MidiEvent& e, TimerBatch& batch);
    bool sameIrSource (const std::shared_ptr<const trova::SampleData>& sample) const noexcept;
    // ---- end timer ----
    // ---- files ----
    static void removeCellMappingsLocked (KitState& k, int cell);
    bool previewOutdated (int number) const;
    void findPresetSamples (trova::Cell& cell, int number, juce::String& error);
    void previewJob (int cell, const juce::File& file, int number, int stops);
    // ---- end files ----
    void readSettings();
    void updateLatency();
    static std::shared_ptr<trova::EngineKit> buildSnapshotLocked (const KitState& k);
    void handOver() noexcept;

    // ---- jobs ----
    void stopJobs();
    void queueCounted (juce::ThreadPool& pool, std::function<void()> fn);
    int currentGeneration() const;
    bool resolveShouldStop (int g) const;
    static juce::File kitFolderLocked (const KitState& k);
    std::shared_ptr<const trova::SampleData> decodeForJob (const juce::File& file, trova::SampleRef& ref);
    void sampleJob (int cell, const juce::File& file, int g);
    void layerJob (int cell, int layer, const juce::File& file, int g);
    void irJob (const juce::File& file, int g, const trova::SampleRef& slotBefore);
    static void relinkWith (KitState& k, trova::SampleRef ref, const trova::SampleRef& home,
                            std::shared_ptr<const trova::SampleData> sample);
    static trova::SampleRef refFor (const juce::File& file, const trova::SampleData& sample);
    // ---- end jobs ----

    // --- members, in construction order (the three above come first) ---
    trova::Engine engine;
    juce::CriticalSection kitLock;
    KitState kitState;                           // kit lock
    trova::SampleCache cache;
    // The two worker pools ("Trovalin Samples", "Trovalin Suche") are declared last, below, so
    // that they are destroyed first and no job outlives the members it uses.
    std::atomic<bool> searching { false };
    std::atomic<bool> shuttingDown { false };
    std::atomic<int> busy { 0 };
    int maxSubBlock = minSubBlock;
    juce::MidiBuffer pieceMidi;                  // audio thread: reused for pieces of long host blocks
    std::array<std::uint32_t, learnQueueSize> learnQueue {};
    juce::AbstractFifo learnFifo { learnQueueSize };
    std::atomic<bool> forwardControllers { false };
    std::atomic<bool> forwardNotes { false };
    std::atomic<int> midiSelectedCell { -1 };
    std::atomic<int> previewNote { -1 };
    std::atomic<int> killCell { -1 };
    std::atomic<std::uint32_t> previewNoteOffAt { 0 };
    std::shared_ptr<Audition> auditionPending, auditionLive, auditionRetired; // slotLock
    std::atomic<double> deviceRate { 48000.0 };
    juce::SpinLock slotLock;
    std::shared_ptr<const trova::EngineKit> kitPending, kitLive, kitRetired;  // slotLock
    std::array<std::atomic<float>*, numHostParams> hostValues {};

    // ---- timer: the impulse rebuild's bookkeeping ----
    std::weak_ptr<const trova::SampleData> irSource; // the last queued rebuild's sample; message thread
    float irBuiltLen = -1.0f, irBuiltSize = -1.0f;    // -1: it had no sample
    bool irBuiltReverse = false;
    std::atomic<bool> irBuilding { false };           // set by the timer, cleared by the job
    std::atomic<int> irRebuilds { 0 };                // rebuilds queued so far
    // ---- end timer ----

    // ---- jobs: worker pools ----
    // Declared last so that they are destroyed first: no job outlives a member it touches.
    /** A one-thread pool whose thread carries its own name. */
    struct WorkerPool : juce::ThreadPool
    {
        explicit WorkerPool (const char* threadName);
    };
    WorkerPool samplePool { "Trovalin Samples" };
    WorkerPool searchPool { "Trovalin Suche" };
    // ---- end jobs: worker pools ----

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrovalinProcessor)
};
