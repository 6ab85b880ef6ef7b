// modelgen: writes every model of the production as a MeshBlock file.
//   modelgen <output directory>
// The output depends only on this program's sources: two runs give the
// same bytes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "base/report.h"
#include "engine/meshfile.h"
#include "production/model_list.h"
#include "tools/models/models.h"
#include "tools/toolkit/fail.h"
#include "tools/toolkit/files.h"

namespace {

// One row per output file: main looks the path up in the model table and calls make on an empty
// Model. The pointer takes only the Model, so builders that need a further argument go through the
// small adapters below.
struct Maker {
    const char *path;
    void (*make)(Model &);
};

void piece0(Model &m) { makeMachinePiece(m, 0); }
void piece1(Model &m) { makeMachinePiece(m, 1); }
void piece2(Model &m) { makeMachinePiece(m, 2); }
void piece3(Model &m) { makeMachinePiece(m, 3); }
void piece4(Model &m) { makeMachinePiece(m, 4); }
void piece5(Model &m) { makeMachinePiece(m, 5); }
void piece6(Model &m) { makeMachinePiece(m, 6); }
void piece7(Model &m) { makeMachinePiece(m, 7); }
// The panel builder's own source has a panelA too; both sit in unnamed namespaces, so the two
// don't clash when linked.
void panelA(Model &m) { makePanel(m, 0); }
void panelB(Model &m) { makePanel(m, 1); }
void panelC(Model &m) { makePanel(m, 2); }
void panelD(Model &m) { makePanel(m, 3); }

// A new model needs a row here and an entry under the same path in the model table, because main
// compares the two counts and looks up each path. Rows are matched by path, so their order only
// decides which model is built first.
const Maker makers[] = {
    {"data/models/craft_hull.mesh", makeCraftHull},
    {"data/models/pillar.mesh", makePillar},
    {"data/models/craft_fin.mesh", makeCraftFin},
    {"data/models/machine_core.mesh", makeMachineCore},
    {"data/models/ship_hull.mesh", makeShipHull},
    {"data/models/ship_fitting.mesh", makeShipFitting},
    {"data/models/machine_piece0.mesh", piece0},
    {"data/models/machine_piece1.mesh", piece1},
    {"data/models/machine_piece2.mesh", piece2},
    {"data/models/machine_piece3.mesh", piece3},
    {"data/models/machine_piece4.mesh", piece4},
    {"data/models/machine_piece5.mesh", piece5},
    {"data/models/machine_piece6.mesh", piece6},
    {"data/models/machine_piece7.mesh", piece7},
    {"data/models/sky_shell.mesh", makeSkyShell},
    {"data/models/panel_a.mesh", panelA},
    {"data/models/panel_b.mesh", panelB},
    {"data/models/panel_c.mesh", panelC},
    {"data/models/panel_d.mesh", panelD},
    {"data/models/ring.mesh", makeRing},
    {"data/models/sentinel.mesh", makeSentinel},
    {"data/models/surface_source.mesh", makeSurfaceSource},
    {"data/models/rig.mesh", makeRig},
    {"data/models/walker_floor.mesh", makeWalkerFloor},
    {"data/models/shrine_centre.mesh", makeShrineCentre},
    {"data/models/shrine_pillars.mesh", makeShrinePillars},
    {"data/models/debris_a.mesh", makeDebrisA},
    {"data/models/debris_b.mesh", makeDebrisB},
    {"data/models/debris_c.mesh", makeDebrisC},
};

// Flattens a model into the encoder's arrays. It indexes uv, seams and triangles without bounds
// checks, so checkModel has to run first.
MeshData toMeshData(const Model &m, const ModelFile &entry) {
    MeshData d;
    d.vertexCount = int(m.pos.size());
    d.triangleCount = int(m.tri.size());
    d.seamCount = int(m.seams.size());
    // Taken from the table, as the Model holds no such count.
    d.extraCount = entry.extraCount;
    for (size_t i = 0; i < m.pos.size(); i++) {
        d.positions.insert(d.positions.end(),
                           {float(m.pos[i].x), float(m.pos[i].y), float(m.pos[i].z)});
        d.texCoords.insert(d.texCoords.end(), {float(m.uv[i].u), float(m.uv[i].v), 0.0f});
    }
    // Maps each vertex to itself, or to its source if it is a seam duplicate. Only one step is
    // followed, so a seam should name the original vertex and not another duplicate.
    std::vector<int> source(m.pos.size());
    for (size_t i = 0; i < source.size(); i++) source[i] = int(i);
    for (auto s : m.seams) source[s[0]] = s[1];
    for (auto t : m.tri) {
        // start each triangle at its shortest edge (same winding): the
        // production's surface sampler walks lines parallel to the first
        // edge, so thin triangles get few points instead of thousands
        double e[3];
        // Edge k runs from corner k to corner k + 1, wrapping at 3.
        for (int k = 0; k < 3; k++) e[k] = len(m.pos[t[(k + 1) % 3]] - m.pos[t[k]]);
        // On a tie the lower edge number wins. Lengths 5, 1, 5 give first = 1, so the corners
        // become t[1], t[2], t[0].
        int first = e[0] <= e[1] && e[0] <= e[2] ? 0 : (e[1] <= e[2] ? 1 : 2);
        t = {t[first], t[(first + 1) % 3], t[(first + 2) % 3]};
        d.indices.insert(d.indices.end(), {t[0], t[1], t[2]});
        // Built from the rotated corners, so entry i here matches entry i of indices. Both sides
        // of a seam then name the same vertex for their normal. Without seams the list stays
        // empty.
        if (!m.seams.empty())
            d.normalIndices.insert(d.normalIndices.end(),
                                   {source[t[0]], source[t[1]], source[t[2]]});
    }
    for (auto s : m.seams) d.seams.insert(d.seams.end(), {s[0], s[1]});
    return d;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) toolFail("usage: modelgen <output directory>");
    messageBoxesEnabled = 0;  // the engine's own reports (mesh encoder) go to stderr only
    std::string dir = argv[1];
    // The result is ignored, so a run into an existing directory carries on. Only the last path
    // level is created.
    mkdir(dir.c_str(), 0777);
    if (int(sizeof makers / sizeof makers[0]) != modelFileCount)
        toolFail("model table and makers differ");
    auto start = std::chrono::steady_clock::now();
    for (const Maker &mk : makers) {
        const ModelFile *entry = findModelFile(mk.path);
        if (!entry) toolFail("%s is not in the model table", mk.path);
        Model m;
        // Keeps what follows the last slash, "rig.mesh" for the rig, so each path needs a slash.
        // The name is also the output file name, so two rows must not share it.
        m.name = strrchr(mk.path, '/') + 1;
        mk.make(m);
        checkModel(m);
        // Stops before writing when a builder drifts from the table, which also supplies the extra
        // count.
        if (int(m.pos.size()) != entry->vertexCount || int(m.tri.size()) != entry->triangleCount ||
            int(m.seams.size()) != entry->seamCount)
            fail(m, "made %zu/%zu/%zu, the table says %d/%d/%d", m.pos.size(), m.tri.size(),
                 m.seams.size(), entry->vertexCount, entry->triangleCount, entry->seamCount);
        writeFileOrFail(dir + "/" + m.name, moskEncodeMeshBlock(toMeshData(m, *entry)));
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("modelgen: %d models in %.2f s\n", modelFileCount, s);
    return 0;
}
