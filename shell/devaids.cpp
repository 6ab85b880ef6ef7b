/*
 * Saves screenshots as BMP files and records moments of the run as ticks, written out as a C
 * table. Both go through createInWorkingFolder, which warns and returns null on failure, so the
 * caller gives up and the demo carries on. The counters here last for the whole run.
 */
#include "shell/devaids.h"

#include <GL/gl.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/report.h"
#include "base/screen.h"

int ticktable[tickTableSize];
int tickCount;
static int screenshotCount;

// Developer files go to the working folder; an installed demo is often
// started where it may not write, and a lost screenshot should not go unseen.
static FILE *createInWorkingFolder(const char *name, const char *mode) {
    FILE *f = fopen(name, mode);
    if (f) return f;
    // Kept before getcwd, which may overwrite errno.
    int err = errno;
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) snprintf(folder, sizeof folder, "(unknown)");
    moskWarningf("%s not written: cannot create it in the working folder %s: %s", name, folder,
                 strerror(err));
    return nullptr;
}

// Low byte first, as BMP wants it: 0x1234 is stored as 34 12.
static void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
static void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void moskScreenshot() {
    int w = screenInfo.width, h = screenInfo.height;
    // BMP rows are padded to a multiple of 4 bytes: 1366 pixels take 4098 bytes, padded to 4100.
    // The pack alignment of 4 makes glReadPixels lay out its rows the same way.
    int rowBytes = (w * 3 + 3) & ~3;
    std::vector<uint8_t> pixels((size_t)rowBytes * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < h; y++) {
        uint8_t *row = &pixels[(size_t)y * rowBytes];
        // BMP stores blue first, while the pixels were read as red, green, blue.
        for (int x = 0; x < w; x++) std::swap(row[x * 3], row[x * 3 + 2]);
    }

    char name[32];
    snprintf(name, sizeof name, "qbx%05i.bmp", screenshotCount);
    FILE *f = createInWorkingFolder(name, "wb");
    if (!f) return;
    std::vector<uint8_t> header;
    uint32_t imageBytes = (uint32_t)pixels.size();
    put16(header, 0x4D42);
    // The pixels start after 54 bytes: 14 of file header and 40 of image header.
    put32(header, 54 + imageBytes);
    put32(header, 0);
    put32(header, 54);
    put32(header, 40);
    put32(header, (uint32_t)w);
    put32(header, (uint32_t)h);  // positive: rows bottom-up, as read back
    put16(header, 1);
    put16(header, 24);
    put32(header, 0);
    put32(header, imageBytes);
    put32(header, 0);
    put32(header, 0);
    put32(header, 0);
    put32(header, 0);
    fwrite(header.data(), 1, header.size(), f);
    fwrite(pixels.data(), 1, pixels.size(), f);
    fclose(f);
    // Reached only when the file could be created, so a failed attempt leaves its number for the
    // next.
    screenshotCount++;
}

void moskTestResetDevAids() {
    for (int &tick : ticktable) tick = 0;
    tickCount = 0;
    screenshotCount = 0;
}

void moskRecordTick(float t) {
    if (tickCount >= tickTableSize) return;
    ticktable[tickCount++] = (int)(t * 64);
}

void moskWriteTicks() {
    FILE *f = createInWorkingFolder("ticks.inc", "w");
    if (!f) return;
    fprintf(f, "static int ticktable[]={\n");
    // Splits each tick into whole units and 64ths: t = 2.5 was recorded as 160 and comes out as
    // 64*2 + 32.
    for (int i = 0; i < tickCount; i++)
        fprintf(f, " 64*%i + %i,\n", ticktable[i] / 64, ticktable[i] % 64);
    fprintf(f, "};\n");
    fclose(f);
}
