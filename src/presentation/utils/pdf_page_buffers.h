#pragma once

// Qt's PDF writer compresses every page it closes through two buffers of 10 MB each. glibc maps a block of its own
// for a request past its threshold (128 KiB until a larger mapped block is freed) and gives the top of its heap back
// once more than its trim threshold is free there: 10 MB buffers are mapped, or taken from the heap and trimmed away,
// again at every page, and setting up and tearing down their page tables costs the kernel more than drawing the page.
// Both thresholds set past what a page takes keep the buffers in the heap from page to page.
namespace PdfPageBuffers {
void keepBetweenPages();
} // namespace PdfPageBuffers
