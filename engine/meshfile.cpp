/*
 * Turns a model record into the MeshBlock bytes and back. One layout calculation gives the array
 * offsets to both directions, so the encoder and the parser agree on where each array starts.
 * Writing encodes first and then puts the bytes on disk; loading reads the bytes, has the parser
 * compare counts and size before it touches an array, and then checks the decoded values. The
 * parser reports trouble as text, with an empty string for success, and the loader turns that text
 * into a fatal report.
 */
#include "engine/meshfile.h"
#include "base/datafolder.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/files.h"
#include "base/report.h"

namespace {

// Rounds up to the next multiple of 16 and leaves a multiple alone: 20 becomes 35 / 16 * 16 = 32,
// and 32 stays 32. n must not be negative.
int64_t alignUp(int64_t n) { return (n + MeshArrayAlign - 1) / MeshArrayAlign * MeshArrayAlign; }

// Byte offsets of the five arrays and the end of the block.
struct BlockLayout {
    int64_t positions, texCoords, indices, normalIndices, seams, end;
};

// Counts are at most 2^31 - 1 each, so every product here stays far below
// 2^63: the arithmetic itself cannot overflow.
BlockLayout layoutFor(int64_t v, int64_t t, int64_t s) {
    BlockLayout l;
    // Worked case with v = 3, t = 1, s = 0: positions at 32, texCoords at 68 rounded to 80,
    // indices at 116 rounded to 128, end at 140.
    l.positions = alignUp(MeshHeaderSize);
    l.texCoords = alignUp(l.positions + v * 12);
    l.indices = alignUp(l.texCoords + v * 12);
    int64_t end = l.indices + t * 12;
    l.normalIndices = l.seams = end;
    if (s > 0) {
        // The end of the indices is padded only when another array follows. With one seam added to
        // the case above, normalIndices start at 144, seams at 156 rounded to 160, and the block
        // ends at 168.
        l.normalIndices = alignUp(end);
        l.seams = alignUp(l.normalIndices + t * 12);
        end = l.seams + s * 8;
    }
    l.end = end;
    return l;
}

uint32_t readU32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeU32(unsigned char *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void readFloats(const unsigned char *p, size_t n, std::vector<float> &out) {
    out.resize(n);
    for (size_t i = 0; i < n; i++) {
        uint32_t bits = readU32(p + 4 * i);
        // Copies the bit pattern, so no number conversion takes place, and p needs no alignment.
        memcpy(&out[i], &bits, 4);
    }
}

void readInts(const unsigned char *p, size_t n, std::vector<int> &out) {
    out.resize(n);
    // A word above 2^31 - 1 comes out negative, for instance 0xFFFFFFFF as -1, which checkIndices
    // then refuses.
    for (size_t i = 0; i < n; i++) out[i] = int32_t(readU32(p + 4 * i));
}

std::string printed(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char *format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return text;
}

// First index of `list` outside 0..limit-1, as a message, or "".
std::string checkIndices(const std::vector<int> &list, int limit, int perItem, const char *what) {
    // perItem turns the flat position into an item number: entry 7 of the indices, three per
    // triangle, belongs to triangle 2.
    for (size_t i = 0; i < list.size(); i++) {
        if (list[i] < 0 || list[i] >= limit)
            return printed("%s %zu refers to vertex %d, but there are only %d vertices", what,
                           i / perItem, list[i], limit);
    }
    return "";
}

std::string checkFinite(const std::vector<float> &list, const char *what) {
    for (size_t i = 0; i < list.size(); i++) {
        if (!std::isfinite(list[i]))
            return printed("%s of vertex %zu is not a finite number", what, i / 3);
    }
    return "";
}

}  // namespace

int64_t moskMeshBlockSize(int64_t vertexCount, int64_t triangleCount, int64_t seamCount) {
    const int64_t limit = INT32_MAX;
    if (vertexCount < 0 || triangleCount < 0 || seamCount < 0) return -1;
    // Must come before layoutFor, whose products rely on counts within 31 bits.
    if (vertexCount > limit || triangleCount > limit || seamCount > limit) return -1;
    return layoutFor(vertexCount, triangleCount, seamCount).end;
}

std::vector<unsigned char> moskEncodeMeshBlock(const MeshData &d) {
    size_t v = size_t(d.vertexCount), t = size_t(d.triangleCount), s = size_t(d.seamCount);
    int64_t size = moskMeshBlockSize(d.vertexCount, d.triangleCount, d.seamCount);
    bool seamArrays = d.seamCount > 0 ? d.normalIndices.size() == t * 3 && d.seams.size() == s * 2
                                      : d.normalIndices.empty() && d.seams.empty();
    // size < 0 also catches negative counts, which became huge values in v, t and s.
    if (size < 0 || d.positions.size() != v * 3 || d.texCoords.size() != v * 3 ||
        d.indices.size() != t * 3 || !seamArrays)
        moskFatalf("model data does not match its counts (%d vertices, %d triangles, %d seams)",
                   d.vertexCount, d.triangleCount, d.seamCount);

    BlockLayout l = layoutFor(v, t, s);
    // The zero fill supplies the padding between arrays, which no later line writes.
    std::vector<unsigned char> out(size_t(size), 0);
    writeU32(&out[0], uint32_t(d.vertexCount));
    writeU32(&out[4], uint32_t(d.triangleCount));
    writeU32(&out[8], 0);
    writeU32(&out[12], uint32_t(d.seamCount));
    writeU32(&out[16], uint32_t(d.extraCount));
    auto putFloats = [&](int64_t at, const std::vector<float> &a) {
        for (size_t i = 0; i < a.size(); i++) {
            uint32_t bits;
            memcpy(&bits, &a[i], 4);
            writeU32(&out[size_t(at) + 4 * i], bits);
        }
    };
    auto putInts = [&](int64_t at, const std::vector<int> &a) {
        for (size_t i = 0; i < a.size(); i++) writeU32(&out[size_t(at) + 4 * i], uint32_t(a[i]));
    };
    putFloats(l.positions, d.positions);
    putFloats(l.texCoords, d.texCoords);
    putInts(l.indices, d.indices);
    if (s > 0) {
        putInts(l.normalIndices, d.normalIndices);
        putInts(l.seams, d.seams);
    }
    return out;
}

std::string moskParseMeshBlock(const unsigned char *bytes, size_t size, MeshData *out) {
    if (size < size_t(MeshHeaderSize))
        return printed("%zu bytes is too short for the %d-byte header", size, int(MeshHeaderSize));
    int32_t v = int32_t(readU32(bytes));
    int32_t t = int32_t(readU32(bytes + 4));
    uint32_t reserved = readU32(bytes + 8);
    int32_t s = int32_t(readU32(bytes + 12));
    int32_t extra = int32_t(readU32(bytes + 16));
    if (reserved != 0) return printed("reserved header word is %u, not 0", reserved);
    if (v <= 0 || t <= 0 || s < 0)
        return printed("bad counts in header (%d vertices, %d triangles, %d seams)", v, t, s);
    // Triangle and vertex counts times 3 are handed to GL as int.
    if (v > INT32_MAX / 3 || t > INT32_MAX / 3)
        return printed("counts too large (%d vertices, %d triangles)", v, t);
    int64_t need = moskMeshBlockSize(v, t, s);
    // Exact equality keeps every array read below inside the block and bounds the memory the
    // resizes take by the size of the input.
    if (need < 0 || uint64_t(need) != uint64_t(size))
        return printed("size is %zu bytes, but the header's counts (%d vertices, %d triangles, "
                       "%d seams) need %lld bytes",
                       size, v, t, s, (long long)need);

    BlockLayout l = layoutFor(v, t, s);
    MeshData &d = *out;
    d.vertexCount = v;
    d.triangleCount = t;
    d.seamCount = s;
    d.extraCount = extra;
    readFloats(bytes + l.positions, size_t(v) * 3, d.positions);
    readFloats(bytes + l.texCoords, size_t(v) * 3, d.texCoords);
    readInts(bytes + l.indices, size_t(t) * 3, d.indices);
    d.normalIndices.clear();
    d.seams.clear();
    if (s > 0) {
        readInts(bytes + l.normalIndices, size_t(t) * 3, d.normalIndices);
        readInts(bytes + l.seams, size_t(s) * 2, d.seams);
    }

    // The record is already filled here, so a failed check leaves bad data in *out. The first
    // message wins, and an empty seam array passes its check.
    std::string e = checkIndices(d.indices, v, 3, "triangle");
    if (e.empty()) e = checkIndices(d.normalIndices, v, 3, "normal triangle");
    if (e.empty()) e = checkIndices(d.seams, v, 2, "seam pair");
    if (e.empty()) e = checkFinite(d.positions, "position");
    if (e.empty()) e = checkFinite(d.texCoords, "texture coordinate");
    return e;
}

void moskWriteMeshFile(const char *path, const MeshData &data) {
    // Encoding comes before fopen, whose "wb" empties an existing file: a record with mismatched
    // counts ends the process with the old file intact.
    std::vector<unsigned char> bytes = moskEncodeMeshBlock(data);
    FILE *f = fopen(path, "wb");
    bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out buffered bytes, so a full disk may show up only here.
    if (f && fclose(f) != 0) ok = false;
    if (!ok) moskFatalf("%s: cannot write", path);
}

const size_t meshFileMaxBytes = 4 << 20;

const MeshData *moskLoadMeshFile(const char *path) {
    FILE *f = fopen(moskDataPath(path).c_str(), "rb");
    if (!f) moskFatalf("%s not found", moskDescribePath(path).c_str());
    std::vector<unsigned char> bytes = moskReadOpenFile(f, path, meshFileMaxBytes, "a model file");
    std::unique_ptr<MeshData> d(new MeshData);
    std::string e = moskParseMeshBlock(bytes.data(), bytes.size(), d.get());
    if (!e.empty()) moskFatalf("%s: %s", path, e.c_str());
    // Ownership leaves the unique_ptr, which would otherwise free the record on return.
    return d.release();
}
