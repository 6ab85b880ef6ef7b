// Fuzz target: the model file parser. A block it accepts must encode back
// to a block of the same size that parses to the same model.
//
// Almost every plain mutation breaks the exact size the header's counts
// imply, and the parser stops there. The custom mutator below therefore
// usually mends the block after mutating it: the size follows the counts
// (small counts are derived from the mutated ones when those ask for too
// much), and most index words are brought into range, so that the checks
// behind the size check are reached too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "engine/meshfile.h"

namespace {

template <typename T> bool sameBits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && (a.empty() || !memcmp(a.data(), b.data(), a.size() * sizeof(T)));
}

#ifdef VESSELS_FUZZ

uint32_t readWord(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeWord(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// The layout's array alignment (engine/meshfile.h).
int64_t alignUp(int64_t n) { return (n + MeshArrayAlign - 1) / MeshArrayAlign * MeshArrayAlign; }

// Brings the words from `at` (byte offset) on, `count` of them, into
// 0..limit-1 (limit > 0); a few are left as they are.
void mendIndices(uint8_t *data, int64_t at, int64_t count, uint32_t limit, uint32_t seed) {
    for (int64_t i = 0; i < count; i++) {
        uint8_t *p = data + at + 4 * i;
        if ((seed + uint32_t(i)) % 61 == 0) continue;
        writeWord(p, readWord(p) % limit);
    }
}

// The header's counts, or small ones derived from them when the block they
// ask for does not fit in maxSize. Returns the block size.
int64_t mendHeader(uint8_t *data, size_t maxSize, uint32_t seed) {
    uint32_t v = readWord(data), t = readWord(data + 4), s = readWord(data + 12);
    int64_t need = moskMeshBlockSize(int32_t(v), int32_t(t), int32_t(s));
    if (need < MeshHeaderSize || need > int64_t(maxSize) || int32_t(v) <= 0 || int32_t(t) <= 0) {
        v = 1 + v % 48;
        t = 1 + t % 48;
        s = seed % 4 ? 0 : s % (v + 1);
        writeWord(data, v);
        writeWord(data + 4, t);
        writeWord(data + 12, s);
        need = moskMeshBlockSize(v, t, s);
    }
    if (seed % 16) writeWord(data + 8, 0);  // the reserved word
    return need;
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MeshData d;
    if (!moskParseMeshBlock(data, size, &d).empty()) return 0;
    try {
        std::vector<unsigned char> again = moskEncodeMeshBlock(d);
        MeshData e;
        if (again.size() != size || !moskParseMeshBlock(again.data(), again.size(), &e).empty())
            abort();
        if (e.vertexCount != d.vertexCount || e.triangleCount != d.triangleCount ||
            e.seamCount != d.seamCount || e.extraCount != d.extraCount ||
            !sameBits(e.positions, d.positions) || !sameBits(e.texCoords, d.texCoords) ||
            !sameBits(e.indices, d.indices) || !sameBits(e.normalIndices, d.normalIndices) ||
            !sameBits(e.seams, d.seams))
            abort();
    } catch (const MoskFatalReport &) {
        // The encoder refuses only records whose arrays do not match their
        // counts, which the parser never makes.
        abort();
    }
    return 0;
}

#ifdef VESSELS_FUZZ

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    // One mutation in eight stays as it is: the size and header checks
    // need broken blocks too.
    if (seed % 8 == 0 || maxSize < size_t(MeshHeaderSize)) return size;
    if (size < size_t(MeshHeaderSize)) {
        memset(data + size, 0, MeshHeaderSize - size);
        size = MeshHeaderSize;
    }
    const int64_t need = mendHeader(data, maxSize, seed / 8);
    if (need > int64_t(size)) memset(data + size, 0, size_t(need) - size);
    size = size_t(need);
    const uint32_t v = readWord(data), t = readWord(data + 4), s = readWord(data + 12);
    if (seed / 128 % 4 == 0 || int32_t(v) <= 0) return size;
    const int64_t indices = alignUp(alignUp(alignUp(MeshHeaderSize) + v * 12) + v * 12);
    mendIndices(data, indices, 3 * int64_t(t), v, seed);
    if (int32_t(s) > 0) {
        const int64_t normals = alignUp(indices + 12 * int64_t(t));
        mendIndices(data, normals, 3 * int64_t(t), v, seed);
        mendIndices(data, alignUp(normals + 12 * int64_t(t)), 2 * int64_t(s), v, seed);
    }
    return size;
}

#endif
