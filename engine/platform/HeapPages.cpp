#include "platform/HeapPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tessel {

namespace {
constexpr std::uintptr_t kLargePage = 2u << 20;
constexpr int kBigBlock = 32 << 20;   // blocks up to this size come from the heap, not a mapping each
constexpr int kHeapStep = 16 << 20;   // the heap grows by this much at a time

}  // namespace

void useLargePagesForPictures() {
    mallopt(M_MMAP_THRESHOLD, kBigBlock);
    mallopt(M_TRIM_THRESHOLD, kBigBlock);  // memory a freed picture leaves is kept for the next
    mallopt(M_TOP_PAD, kHeapStep);
    // A block larger than what is left at the heap's top makes it grow by a whole step now.
    void* grow = std::malloc(256 << 10);
    if (!grow) return;
    const auto block = reinterpret_cast<std::uintptr_t>(grow);
    const auto heapEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Under an allocator of its own (the sanitizers') the block is not in the heap: nothing to do.
    const bool inHeapTop = block < heapEnd && heapEnd - block <= kHeapStep + (1u << 20);
    const auto from = (block + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = heapEnd & ~(kLargePage - 1);
    // Only a hint: where large pages are off or none is free, the kernel gives small ones.
    if (inHeapTop && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(grow);
}

}  // namespace tessel
