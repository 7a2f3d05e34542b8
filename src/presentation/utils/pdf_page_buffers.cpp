#include "presentation/utils/pdf_page_buffers.h"

#include <cstdlib> // defines __GLIBC__ on glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

void PdfPageBuffers::keepBetweenPages() {
#ifdef __GLIBC__
    // What glibc itself would set after freeing one mapped block of 24 MB (past a page's two buffers, within the
    // 32 MB its threshold may reach): blocks below it from the heap, and the heap's top kept up to twice that.
    constexpr int kThreshold = 24 << 20;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * kThreshold);
#endif
}
