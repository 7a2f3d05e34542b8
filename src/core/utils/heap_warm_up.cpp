#include "core/utils/heap_warm_up.h"

#include <algorithm>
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
    Touched touched(bytes);
    touched.touchNext(bytes);
}

Touched::Touched(std::size_t bytes) : _block(static_cast<char*>(std::malloc(bytes))), _size(_block ? bytes : 0) {}

Touched::~Touched() {
    std::free(_block);
}

bool Touched::touchNext(std::size_t step) {
    const std::size_t end = std::min(_size, _touched + step);
    // Through a volatile pointer, or the writes to memory freed unread could be dropped.
    volatile char* block = _block;
    for (std::size_t at = _touched; at < end; at += kPage)
        block[at] = 0;
    _touched = end;
    return _touched < _size;
}

} // namespace HeapWarmUp
