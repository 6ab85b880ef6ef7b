/*
 * Holds the identifying counts of the model files in a constant table and finds a row by its path.
 * The rows are plain data, filled in before the program runs, so lookups can be made at any time
 * and in any order.
 */
#include "production/model_list.h"

#include <cstring>

// The four counts are filled in by position and share one type, so two swapped numbers would still
// compile. The last one is mostly vertices less seams, as in 2204 - 92 = 2112 for the craft hull,
// but machine pieces 5 and 6 break that (324 - 13 is 311, not 327), so it has to be stored and not
// worked out.
const ModelFile modelFiles[] = {
    {"data/models/craft_hull.mesh", "craft hull, tunnel flight and blast field", 2204, 4168, 92,
     2112},
    {"data/models/pillar.mesh", "pedestal under the craft, blast field", 1372, 2718, 0, 1372},
    {"data/models/craft_fin.mesh", "craft fin ring", 164, 308, 4, 160},
    {"data/models/machine_core.mesh", "glowing core of the machine", 388, 728, 22, 366},
    {"data/models/ship_hull.mesh", "ship hull, fly-by, sea flight and machine", 1502, 2912, 44,
     1458},
    {"data/models/ship_fitting.mesh", "ship fittings: fins, nozzles, lit ports", 1512, 504, 0,
     1512},
    {"data/models/machine_piece0.mesh", "machine piece 0: hull shell quarter", 169, 302, 15, 154},
    {"data/models/machine_piece1.mesh", "machine piece 1: hull shell quarter", 154, 248, 11, 143},
    {"data/models/machine_piece2.mesh", "machine piece 2: hull shell quarter", 126, 211, 0, 126},
    {"data/models/machine_piece3.mesh", "machine piece 3: hull shell quarter", 121, 215, 1, 120},
    {"data/models/machine_piece4.mesh", "machine piece 4: fin and nozzle", 504, 168, 0, 504},
    {"data/models/machine_piece5.mesh", "machine piece 5: nozzle cone and blocks", 324, 128, 13,
     327},
    {"data/models/machine_piece6.mesh", "machine piece 6: nose blocks", 195, 89, 0, 213},
    {"data/models/machine_piece7.mesh", "machine piece 7: fin and nozzle", 504, 168, 0, 504},
    {"data/models/sky_shell.mesh", "translucent sky shell, unit sphere", 323, 528, 57, 266},
    {"data/models/panel_a.mesh", "panel A: tunnel box side and corridor wall", 1519, 609, 0, 1519},
    {"data/models/panel_b.mesh", "panel B: corridor wall", 269, 457, 0, 269},
    {"data/models/panel_c.mesh", "panel C: corridor wall", 277, 458, 0, 277},
    {"data/models/panel_d.mesh", "panel D: corridor wall", 187, 316, 0, 187},
    {"data/models/ring.mesh", "tunnel ring", 493, 936, 23, 470},
    {"data/models/sentinel.mesh", "sentinel figure", 3410, 6712, 53, 3357},
    {"data/models/surface_source.mesh", "flower surface around the figure (final)", 2932, 5704, 53,
     2879},
    {"data/models/rig.mesh", "sea rig", 12679, 25058, 0, 12679},
    {"data/models/walker_floor.mesh", "walker tunnel tile, 30 long", 1482, 2848, 34, 1448},
    {"data/models/shrine_centre.mesh", "altar at the shrine's centre", 7801, 14650, 131, 7670},
    {"data/models/shrine_pillars.mesh", "seven shrine pillars", 2738, 5220, 126, 2612},
    {"data/models/debris_a.mesh", "debris shard A", 19, 24, 5, 14},
    {"data/models/debris_b.mesh", "debris shard B", 19, 24, 5, 14},
    {"data/models/debris_c.mesh", "debris shard C", 44, 72, 6, 38},
};

// Taken from the table's own size, so it stays right when rows change.
const int modelFileCount = int(sizeof modelFiles / sizeof modelFiles[0]);

// Needs a non-null path in the table's exact spelling; the row returned belongs to the table.
const ModelFile *findModelFile(const char *path) {
    // The first match ends the search: "data/models/craft_fin.mesh" returns at i = 2.
    for (int i = 0; i < modelFileCount; i++)
        if (strcmp(modelFiles[i].path, path) == 0) return &modelFiles[i];
    // An unknown path is reported only by this value, so callers must check it.
    return nullptr;
}
