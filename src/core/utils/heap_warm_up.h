#pragma once

#include <cstddef>
#include <vector>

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

// The same in steps: each touch takes more, all of it freed at the end, so that the steps add up.
class Touched {
public:
    Touched() = default;
    Touched(const Touched&) = delete;
    Touched& operator=(const Touched&) = delete;
    ~Touched();
    void touch(std::size_t bytes);

private:
    std::vector<void*> _blocks;
};

} // namespace HeapWarmUp
