// Heap arrays the loaders own while they work: released on every way out,
// including a fatal report in the middle (which throws in fuzz builds), and
// never null.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <memory>

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};
template <typename T> using HeapArray = std::unique_ptr<T[], FreeDeleter>;

// count x size bytes from malloc (calloc when `zeroed`). Fatal "<name>: out
// of memory for <what> (<bytes> bytes)" when the heap refuses, or when the
// product does not fit in a size_t.
void *moskCheckedAlloc(size_t count, size_t size, bool zeroed, const char *name, const char *what);

template <typename T>
HeapArray<T> moskAllocArray(size_t count, const char *name, const char *what, bool zeroed = false) {
    return HeapArray<T>((T *)moskCheckedAlloc(count, sizeof(T), zeroed, name, what));
}
