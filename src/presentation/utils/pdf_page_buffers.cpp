#include "presentation/utils/pdf_page_buffers.h"

#include <cstdlib>

void PdfPageBuffers::keepBetweenPages() {
#ifdef __GLIBC__
    // Past twice a page's buffers, within the most glibc lets its threshold rise to (32 MB).
    constexpr std::size_t kBlock = 24 << 20;
    // Through a volatile pointer, so that the compiler keeps the pair it would otherwise drop as unused.
    void* volatile block = std::malloc(kBlock);
    std::free(block);
#endif
}
