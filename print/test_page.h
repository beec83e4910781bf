#pragma once

#include "print/document_sink.h"

namespace print {

// Prints the alignment test page through `sink`: one A4 page, drawn with the correction of the
// sink's printer as a card run is, that shows where the cards' numbers land.
//
// At every cell of the page's four cards stands a sample number in the cards' font and size:
// the highest number its column can hold (9, 19, ..., 79, 90), so the widest. At the first cell
// of the top card and the last cell of the bottom card, a crosshair marks the cell's point (the
// top left corner of its number), with a millimetre ruler along each of its arms: ticks every
// 0.5 mm up to 5 mm either way, longer at each millimetre, longest at 0 and 5, every second
// millimetre numbered with its sign (right and down are positive), in labels over 2 mm high
// that stand clear of the other ruler's ticks. A note along the top edge
// names the printer and the correction in force, and says how the rulers read.
//
// Returns the printer it went to, with the correction it was drawn with. Throws PrintError as a
// print run does: nothing is delivered after a failure.
PrintTarget printTestPage(DocumentSink& sink);

// How far the rulers reach from the crosshair, and the step of their ticks, in millimetres.
inline constexpr double rulerReach = 5;
inline constexpr double rulerStep = 0.5;
// The millimetres numbered on each ruler.
inline constexpr int rulerLabels[] = {-4, -2, 2, 4};

} // namespace print
