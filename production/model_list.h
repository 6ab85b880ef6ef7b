// Every model file the production loads, with the counts that identify it.
// One table shared by the model generator, the resource set-up and the
// tests, so a model's name or counts can only change in one place.
#pragma once

struct ModelFile {
    const char *path;  // as loaded, e.g. "data/models/craft_hull.mesh"
    const char *role;  // what the production draws with it
    int vertexCount;
    int triangleCount;
    int seamCount;
    int extraCount;  // fifth header word: usually vertexCount - seamCount
};

extern const ModelFile modelFiles[];
extern const int modelFileCount;

// The entry for a path, or nullptr.
const ModelFile *findModelFile(const char *path);
