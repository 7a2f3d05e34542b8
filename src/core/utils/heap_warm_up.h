#pragma once

#include <cstddef>

// Memory made ready for a long load before it is needed. A process's first long load otherwise runs on memory that
// the process has never touched, and the system maps each fresh page at its first touch: on a virtual machine that
// costs about ten microseconds a page, so a first board load of tens of megabytes ran two to three times as long as
// the later ones, spread over every thread it runs on. The allocator is told to keep what is freed, and each of those
// threads touches its share once, in the idle time after the login (see AppMain).
namespace HeapWarmUp {

// Tells the allocator to keep what is freed for the process's next allocations, large blocks included, instead of
// handing it back to the system at once (glibc; elsewhere nothing). Once, at start-up, before the app's threads.
void keepFreedMemory();

// Takes bytes from the calling thread's heap, touches every page, and frees them: the heap keeps them mapped.
void touchOnThisThread(std::size_t bytes);

// The same in steps: one block of bytes, taken at once so that it stays in one piece for the long blocks that follow
// (an answer's body), its pages touched a step at a time, and freed with the object.
class Touched {
public:
    explicit Touched(std::size_t bytes);
    Touched(const Touched&) = delete;
    Touched& operator=(const Touched&) = delete;
    ~Touched();
    // Touches the next step's pages; false once every page has been.
    bool touchNext(std::size_t step);

private:
    char* _block = nullptr;
    std::size_t _size = 0;
    std::size_t _touched = 0;
};

} // namespace HeapWarmUp
