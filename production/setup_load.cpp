/*
 * Wraps the engine's image and mesh loaders with the set-up's usual arguments, and checks each
 * model against its table entry before it is built.
 */
#include "production/setup_load.h"

#include "production/model_list.h"

Texture *loadImage(const char *path, const char *alphaPath) {
    return moskLoadTexture(path, alphaPath, nullptr, 1.0f, 1.0f, 1.0f, 0);
}

Texture *loadFlipped(const char *path, const char *alphaPath) {
    return moskLoadTexture(path, alphaPath, nullptr, 1.0f, -1.0f, 1.0f, 0);
}

const MeshData *loadModel(const char *path) {
    const ModelFile *entry = findModelFile(path);
    // The comparison below reads entry, so it relies on moskFatalf not returning.
    if (!entry) moskFatalf("%s: not in the model table", path);
    const MeshData *d = moskLoadMeshFile(path);
    // A mesh file that was exported anew needs its table counts updated too.
    if (d->vertexCount != entry->vertexCount || d->triangleCount != entry->triangleCount ||
        d->seamCount != entry->seamCount)
        moskFatalf("%s: %i vertices, %i triangles, %i seams; expected %i, %i, %i", path,
                   d->vertexCount, d->triangleCount, d->seamCount, entry->vertexCount,
                   entry->triangleCount, entry->seamCount);
    return d;
}

Mesh *buildModel(const char *path, RenderFlags flags) {
    return moskBuildMeshData(loadModel(path), flags);
}
