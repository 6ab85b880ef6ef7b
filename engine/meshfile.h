// Model files: one model per file in the MeshBlock layout, written by the
// data tools and read at set-up.
//
// Layout (all values little-endian):
//   offset 0   five int32: vertexCount, triangleCount, reserved (always 0),
//              seamCount, extraCount (not used by the builder; usually the
//              number of distinct positions, vertexCount - seamCount)
//   then these arrays, each starting on a 16-byte boundary (zero padding):
//     positions      vertexCount x 3 float32 (x, y, z)
//     texCoords      vertexCount x 3 float32 (s, t, 0)
//     indices        triangleCount x 3 int32, counter-clockwise front faces
//   and only when seamCount > 0:
//     normalIndices  triangleCount x 3 int32 (seam duplicates replaced by
//                    their source vertices; used for normals only)
//     seams          seamCount x 2 int32 (duplicate index, source index)
// The file ends right after the last array: its size must be exactly what
// the counts imply.
//
// Use:
//   MeshData d = ...;                       // tools: fill the record
//   moskWriteMeshFile("data/models/x.mesh", d);
//   const MeshData *m = moskLoadMeshFile("data/models/x.mesh");   // set-up
//   Mesh *mesh = moskBuildMeshData(m, flags);                     // mesh.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Internals: for the shell, the tools and the tests; a scene calls none ----
// The production's models come from these files, made by the data tools.

// One decoded model. The arrays are flat: 3 floats or ints per vertex or
// triangle, 2 ints per seam pair. normalIndices and seams are empty when
// seamCount is 0.
struct MeshData {
    int vertexCount = 0;
    int triangleCount = 0;
    int seamCount = 0;
    int extraCount = 0;
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<int> indices;
    std::vector<int> normalIndices;
    std::vector<int> seams;
};

// Header size and array alignment of the layout, in bytes.
enum { MeshHeaderSize = 20, MeshArrayAlign = 16 };

// Exact byte size of a block with these counts, or -1 when a count is
// negative or the size does not fit in 63 bits.
int64_t moskMeshBlockSize(int64_t vertexCount, int64_t triangleCount, int64_t seamCount);

// Encodes `data` into the layout. The counts are taken from the record;
// array lengths that do not match them are a programming error in the
// caller and end the process with a fatal report.
std::vector<unsigned char> moskEncodeMeshBlock(const MeshData &data);

// Checks and decodes one block of `size` bytes. Never reads outside
// [bytes, bytes + size). Returns an empty string and fills *out on
// success, otherwise a short description of the first problem found
// (size against counts, reserved word, index or seam out of range,
// non-finite coordinate) and leaves *out unspecified.
std::string moskParseMeshBlock(const unsigned char *bytes, size_t size, MeshData *out);

// Writes `data` to `path`; fatal "<path>: cannot write" on failure.
void moskWriteMeshFile(const char *path, const MeshData &data);

// Largest model file read: about 7 times the largest model the tools make
// (600 KB); anything longer is not a model.
extern const size_t meshFileMaxBytes;  // 4 MiB

// Reads and checks a model file. Every problem is fatal and names the file:
// "<path> not found" or "<path>: <problem>" (a read error, more than
// meshFileMaxBytes, or what moskParseMeshBlock finds). The record is allocated once
// and never freed, so meshes built from it may keep pointers into it.
const MeshData *moskLoadMeshFile(const char *path);
