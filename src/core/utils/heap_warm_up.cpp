#include "core/utils/heap_warm_up.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HeapWarmUp {

namespace {

constexpr std::size_t kPage = 4096;

} // namespace

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Blocks up to 32 MB (glibc's largest threshold) come from the heaps rather than maps of their own, which are
    // fresh each time; and a heap keeps up to 64 MB free at its top before it gives any back.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void touchOnThisThread(std::size_t bytes) {
    Touched touched;
    touched.touch(bytes);
}

Touched::~Touched() {
    // The last taken first, so that each freed block joins the free space at the heap's top.
    for (auto block = _blocks.rbegin(); block != _blocks.rend(); ++block)
        std::free(*block);
}

void Touched::touch(std::size_t bytes) {
    if (bytes == 0)
        return;
    void* taken = std::malloc(bytes);
    if (!taken)
        return;
    _blocks.push_back(taken);
    // Through a volatile pointer, or the writes to memory freed unread could be dropped.
    volatile char* block = static_cast<volatile char*>(taken);
    for (std::size_t at = 0; at < bytes; at += kPage)
        block[at] = 0;
}

} // namespace HeapWarmUp
