/*
 * Keeps the pictures' properties in one constant table and finds a row by its path. Callers can
 * walk the rows from 0 to imageFileCount - 1 or ask findImageFile for a single one. An alpha
 * partner is stored as a path and not as a link to its row, so reaching its size takes a second
 * lookup; each partner named here has a row for that, with the same size as the picture it belongs
 * to. Nothing is written after start-up, so lookups need no locking and no set-up call.
 */
#include "production/image_list.h"

#include <cstring>

// A const at namespace scope is private to its source file by default in C++. The extern
// declarations in the header included above give this path, the table and the count external
// linkage; without them, other files using the names would fail to link. The splash has no row in
// the table, so findImageFile returns nullptr for it, and its size comes from splashWidth and
// splashHeight instead.
const char *const splashPath = "data/splash.bmp";

// Sizes are powers of two so that clamped full-screen sprites address the
// picture exactly; the two data images have the sizes their readers need.
const ImageFile imageFiles[] = {
    // Director: title, overlays, grade, flashes
    {"data/titlescreen_final.jpg", 1024, 512, nullptr,
     "title screen and loading backdrop, final variant"},
    {"data/titlescreen.jpg", 1024, 512, nullptr,
     "title screen and loading backdrop, compo variant"},
    {"data/tanto.jpg", 1024, 512, nullptr,
     "face overlay (calm) and opening fade, added and multiplied"},
    {"data/tanto_viha.jpg", 1024, 512, nullptr, "face overlay (angry), added"},
    {"data/kuva03.jpg", 512, 512, "data/kuva03_a.jpg", "picture overlay, alpha-blended, clamped"},
    {"data/kuva03_a.jpg", 512, 512, nullptr, "alpha of the picture overlay"},
    {"data/dataoverlay.jpg", 512, 512, nullptr,
     "data display read-out, added as thin stretched strips; engine beams"},
    {"data/dataoverlay2.jpg", 1024, 512, nullptr,
     "data display grid, multiplied (light ground) and added"},
    {"data/olay2.jpg", 512, 256, nullptr,
     "colour grade: warm vignette, multiplied over every frame"},
    {"data/sweetjesus_biblikal.jpg", 512, 512, "data/sweetjesus_biblikal_alfa.jpg",
     "flash image 1: radiant figure, clamped"},
    {"data/sweetjesus_biblikal_alfa.jpg", 512, 512, nullptr, "alpha of flash image 1"},
    {"data/sweetjesus_middle2.jpg", 512, 512, "data/sweetjesus_middle_alfa2.jpg",
     "flash image 2: halo and cross geometry, clamped"},
    {"data/sweetjesus_middle_alfa2.jpg", 512, 512, nullptr, "alpha of flash image 2"},
    {"data/sweetjesus_blood.jpg", 512, 512, "data/sweetjesus_blood_alfa.jpg",
     "flash image 3: red splash, clamped"},
    {"data/sweetjesus_blood_alfa.jpg", 512, 512, nullptr, "alpha of flash image 3"},

    // Sprite sheets and sprites
    {"data/explotex1.jpg", 1024, 1024, "data/explotex1b_a.jpg",
     "explosion sheet 8x8: rows fire-and-smoke to hot cores, columns defocus"},
    {"data/explotex1b_a.jpg", 1024, 1024, nullptr, "alpha of the explosion sheet"},
    {"data/dust1a.jpg", 512, 512, "data/dust1a.jpg", "dust puff sheet 8x8, alpha from red"},
    {"data/tunnel_wall.jpg", 512, 512, "data/tunnel_wall.jpg",
     "tunnel wall particle sheet 8x8, alpha from red; rows by brightness"},
    {"data/ten_c4.jpg", 128, 128, "data/ten_a2.jpg", "strand and leg particle sprite (1x1 sheet)"},
    {"data/ten_a2.jpg", 128, 128, nullptr, "alpha of the strand sprite"},
    {"data/flower.jpg", 128, 128, "data/flower.jpg", "flower sprite, alpha from red"},
    {"data/altarlight.jpg", 256, 256, nullptr,
     "soft light: core sphere map, spark and plume sprite, ripple alpha"},
    {"data/ShockWaves_ripples1.jpg", 256, 256, "data/altarlight.jpg",
     "ripple rings sprite of the overlay layer's points"},
    {"data/shrineground.jpg", 256, 256, "data/shrineground.jpg",
     "ground field particle sprite (blur atlas cell 0), alpha from red"},

    // Environment maps (sphere-mapped)
    {"data/envi4.jpg", 256, 256, nullptr, "environment map of the corridor walls, multiplied"},
    {"data/uvtest_envi.jpg", 256, 256, nullptr, "environment map of the box and eyes, multiplied"},
    {"data/EnviGolden.jpg", 256, 256, nullptr, "golden environment map, add-signed"},
    {"data/envi3.jpg", 256, 256, nullptr, "environment map of the shrine pillars"},
    {"data/envifoo.jpg", 256, 256, "data/envifoo.jpg",
     "translucent pillar shell reflection, alpha from red"},
    {"data/lmap.jpg", 256, 256, nullptr,
     "light map of the walker floor, sphere-mapped, multiplied"},

    // Materials
    {"data/metal.jpg", 512, 512, nullptr, "metal plates: debris, ships' sphere map, rig, sea"},
    {"data/saha2.jpg", 512, 512, nullptr, "craft hull colour"},
    {"data/moko2.jpg", 512, 512, nullptr, "ship hull colour"},
    {"data/silma.jpg", 256, 256, nullptr, "ship fittings: lit ports, added"},
    {"data/ball_t2.jpg", 256, 256, nullptr, "corridor wall normal map (dot3)"},
    {"data/ball_t4.jpg", 256, 256, nullptr, "corridor wall light pattern, add-signed"},
    {"data/sentinel_t2.jpg", 512, 512, nullptr, "tube, rings, floor and pillar plating"},
    {"data/Mech1.jpg", 512, 512, nullptr, "mechanical detail, added (dark)"},
    {"data/sentinel_tex_1024x1024.jpg", 1024, 1024, nullptr, "sentinel figure colour texture"},
    {"data/Sentinel_Tex_1024x1024.jpg", 1024, 1024, nullptr,
     "sentinel colour texture (second spelling, same bytes): walker floor"},
    {"data/Sentinel_Tex_1024x1024_damaged2.jpg", 1024, 1024, nullptr,
     "sentinel damage, multiplied (final variant)"},
    {"data/sentinel_normalmap_3.jpg", 1024, 1024, nullptr,
     "sentinel normal map (dot3), matches the colour texture"},
    {"data/eyetex.jpg", 256, 256, nullptr, "eye: iris and pupil"},
    {"data/eyetex_red.jpg", 256, 256, nullptr, "eye: red glow, added"},
    {"data/floor.jpg", 512, 512, nullptr, "walker floor plating"},
    {"data/stone.jpg", 512, 512, nullptr, "weathered stone blocks: floors, pillars, debris"},
    {"data/stone_normal.jpg", 512, 512, nullptr, "normal map of the stone blocks"},
    {"data/suolib2.jpg", 512, 512, nullptr, "organic tube colour, final variant"},
    {"data/suolin2.jpg", 512, 512, nullptr, "organic tube normal map, final variant"},
    {"data/suolib.jpg", 512, 512, nullptr, "organic tube colour, compo variant"},
    {"data/suolin.jpg", 512, 512, nullptr, "organic tube normal map, compo variant"},
    {"data/noise1.jpg", 256, 256, nullptr, "grey noise: debris and floor base, sphere map"},
    {"data/pers2.jpg", 512, 512, nullptr, "rust streaks and grime: rig (added), sea (add-signed)"},
    {"data/water1.jpg", 512, 512, nullptr, "sea water with waves; rig detail"},

    // Skies
    {"data/skysphere1.jpg", 1024, 512, "data/skysphere1a.jpg",
     "sky shells: clouds with a horizon glow; spire"},
    {"data/skysphere1a.jpg", 1024, 512, nullptr, "alpha of the sky shells: bands and holes"},
    {"data/taivas2.jpg", 1024, 512, nullptr, "sky dome of the sea flight"},
    {"data/sky2.jpg", 512, 512, nullptr, "hazy sky: rig base colour"},
    {"data/skysdarke.jpg", 512, 512, nullptr, "dark sky, multiplied on the statue's tube"},

    // Blast field
    {"data/fire2.jpg", 256, 256, nullptr, "fire disc on the floor, added"},
    {"data/pwave.jpg", 256, 256, nullptr, "pressure wave ring, added"},
    {"data/pwave3.jpg", 256, 256, nullptr, "pressure wave column (cylinder), added"},
    {"data/whiteband.jpg", 512, 256, nullptr, "sweeping light band, added"},
    {"data/blackband.jpg", 512, 256, nullptr, "sweeping dark band, multiplied"},

    // Splatter overlay
    {"data/splatter.jpg", 512, 512, nullptr, "light splatter, added"},
    {"data/splatter2.jpg", 512, 512, nullptr, "dark splatter, multiplied"},
    {"data/bligsplatter2.jpg", 1024, 512, nullptr, "full-screen lens dirt, multiplied"},

    // Opening scene data
    {"data/tunnel_texture.jpg", 256, 256, nullptr,
     "tunnel grey levels: sprite rows (mostly dark, mean grey below 90)"},
    {"data/teksti.jpg", 4096, 64, nullptr, "scrolling text strip: r + g + b/3 stays below 256"},
};

// The division follows the table by itself: three rows of 32 bytes would give 96 / 32 = 3, so
// adding or removing a row needs no second edit. It has to stand in this file, after the full
// table, because the header declares the array without a bound and sizeof cannot be applied to it
// there. The cast turns the unsigned result into an int that matches the loop index.
const int imageFileCount = int(sizeof imageFiles / sizeof imageFiles[0]);

// The match is exact, byte for byte, with no change of case or clean-up of the path. That keeps
// the two sentinel colour textures apart, whose paths differ only in capitals, and it means that
// "./data/floor.jpg" does not find "data/floor.jpg". The path must not be null, as strcmp reads it
// at once. The result points into the table itself, so it stays valid for the whole run and must
// not be freed.
const ImageFile *findImageFile(const char *path) {
    // Rows are tried in table order and the first match wins, so a second row with the same path
    // would never be returned. Only path is compared, not alphaPath: "data/kuva03_a.jpg" passes
    // over row 4, which names it as its alpha, and is found at row 5, its own. A picture that
    // takes alpha from itself, such as "data/dust1a.jpg", needs just one row.
    for (int i = 0; i < imageFileCount; i++)
        if (strcmp(imageFiles[i].path, path) == 0) return &imageFiles[i];
    // Reached when no row matches, which includes an empty string, since no row has an empty path.
    // A caller must test for this before it reads a size or follows alphaPath.
    return nullptr;
}
