// The program's operator new: the C library's, but a block of several
// megabytes is advised to take 2 MiB pages. A list's text lives in such
// blocks (the file's bytes, and the editor's buffer and line index), and
// fresh memory comes in 4 KiB pages each faulted in and zeroed on its own:
// the editor's room for a 126 MB list took 31,000 faults, and 875 with the
// advice (120 MB of fresh memory: 45 against 6 ms, measured here). The
// blocks are still the C library's: delete frees them as ever.
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Smaller blocks hold no whole 2 MiB page, or too few to matter.
constexpr size_t bigBlock = size_t(4) << 20;

void adviseBigBlock(void *block, size_t size)
{
#if defined(__linux__)
    if (size < bigBlock)
        return;
    // The whole pages the block lies in: the C library's own mapping of it,
    // where it has one.
    constexpr uintptr_t page = 4096;
    const uintptr_t from = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + size + page - 1) & ~(page - 1);
    // Only advice: where the system has no such pages, nothing changes.
    ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

} // namespace

void *operator new(std::size_t size)
{
    for (;;) {
        if (void *p = std::malloc(size != 0 ? size : 1)) {
            adviseBigBlock(p, size);
            return p;
        }
        // As the standard's own: the handler may find memory, or gives up.
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *operator new[](std::size_t size) { return ::operator new(size); }
