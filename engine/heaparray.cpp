#include "engine/heaparray.h"

#include <cstdint>

#include "base/report.h"

void *moskCheckedAlloc(size_t count, size_t size, bool zeroed, const char *name, const char *what) {
    bool fits = size == 0 || count <= SIZE_MAX / size;
    // Zero bytes may give a null pointer; one byte is harmless.
    size_t bytes = count * size > 0 ? count * size : 1;
    void *p = !fits ? nullptr : zeroed ? calloc(bytes, 1) : malloc(bytes);
    if (!p) moskFatalf("%s: out of memory for %s (%zu x %zu bytes)", name, what, count, size);
    return p;
}
