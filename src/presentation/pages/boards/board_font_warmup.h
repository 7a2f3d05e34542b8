#pragma once

// The boards draw their cards in text styles, and their paging buttons in looks, that no page before them uses: the
// first board of a process would find them cold and spend its first paint matching fonts, rasterising glyphs and
// drawing the buttons. startOnce() readies them while the user is elsewhere, one style per turn of the event loop,
// so that no turn holds the window for long. Only the first call of a process starts it.
namespace BoardFontWarmup {
void startOnce();
// Styles still to ready: what a test watches.
int pending();
} // namespace BoardFontWarmup
