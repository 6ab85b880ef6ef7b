// Fuzz target: the model file parser. A block it accepts must encode back
// to a block of the same size that parses to the same model.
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
