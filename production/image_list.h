// Every JPEG file the production loads, with its size and alpha partner.
// One list shared by the resource set-up, the image generator and the tests,
// so that a name can only be added or changed in one place.
#pragma once

struct ImageFile {
    const char *path;       // as passed to the loaders, e.g. "data/olay2.jpg"
    int width, height;      // size of the picture in the file
    const char *alphaPath;  // alpha image loaded with it (may be path itself:
                            // alpha from its own red channel), or nullptr
    const char *role;       // what the production does with it
};

extern const ImageFile imageFiles[];
extern const int imageFileCount;

// The entry for a path, or nullptr.
const ImageFile *findImageFile(const char *path);

// The setup dialog's splash picture: a plain 24-bit BMP (SDL_LoadBMP reads it).
extern const char *const splashPath;
constexpr int splashWidth = 320;
constexpr int splashHeight = 100;
