#pragma once

// Qt's PDF writer compresses every page it closes through two buffers of 10 MB each. glibc maps a block of its own
// for a request past its threshold, which starts at 128 KiB and rises to the size of the largest such block freed,
// and gives the top of its heap back once more than twice that threshold is free there: 10 MB buffers are mapped,
// or taken from the heap and trimmed away, again at every page, and setting up and tearing down their page tables
// costs the kernel more than drawing the page. One mapped block larger than both freed first lifts the thresholds
// past what a page takes (as the first page would, only higher), so the buffers are reused from page to page.
namespace PdfPageBuffers {
void keepBetweenPages();
} // namespace PdfPageBuffers
