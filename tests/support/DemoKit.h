#pragma once

// A kit that looks used, for the views' screenshots, tests and benchmarks: named sample cells with
// decoded samples (so thumbnails show), drum-synth cells, colours, ranges, mute, solo, a missing
// sample, named empty cells and empty ones, names in three scripts.
#include "model/Kit.h"

namespace trova::test
{

/** A decoded sample of `seconds` at 44.1 kHz, mono: a decaying tone whose pitch and decay follow
    `variant`, with its peak overview. */
std::shared_ptr<const SampleData> demoSample (int variant, double seconds = 0.5);

/** The grid at its largest (8 x 16) with every cell filled alike: "Drum 1", "Drum 2", ..., one
    decoded sample each, one key each from 36 up, colours in turn. For benchmarks of full views. */
void fillEveryCell (Kit& kit);

/** rows x columns filled as described above (every visible cell but a few), the rest default. */
Kit demoKit (int rows, int columns);

} // namespace trova::test
