// passcheck A.png B.png
//     prints "psnr=<dB>" of the two pictures (RGB).
// passcheck DIR_A DIR_B [T0 STEP]
//     compares frame000000.png, frame000001.png, ... present in both
//     folders; prints every frame's PSNR, then
//     "frames=<n> lowest_psnr=<dB> at frame <k> (T <t>) below_45=<count>",
//     T = T0 + k STEP (DemoTime of a capture's frame k).
// Exit code 1 on unreadable or unequal pictures, 2 on bad usage.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/toolkit/fail.h"
#include "tools/toolkit/picture.h"
#include "tools/toolkit/psnr.h"

namespace {

double psnrOf(const std::string &a, const std::string &b) {
    const ToolPicture pa = toolReadPng(a), pb = toolReadPng(b);
    if (pa.w != pb.w || pa.h != pb.h)
        toolFail("%s is %ux%u but %s is %ux%u", a.c_str(), pa.w, pa.h, b.c_str(), pb.w, pb.h);
    return picturePsnr(pa.rgb.data(), pb.rgb.data(), (size_t)pa.w * pa.h, 3, 3);
}

bool exists(const std::string &path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

bool isFolder(const std::string &path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

int compareFolders(const std::string &a, const std::string &b, double t0, double step) {
    int frames = 0, lowestAt = -1, below = 0;
    double lowest = INFINITY;
    for (int k = 0;; k++) {
        char name[32];
        snprintf(name, sizeof name, "/frame%06d.png", k);
        if (!exists(a + name) || !exists(b + name)) break;
        const double p = psnrOf(a + name, b + name);
        printf("frame %d T %.4f psnr=%.2f\n", k, t0 + k * step, p);
        frames++;
        below += p < 45;
        if (p < lowest || lowestAt < 0) {
            lowest = p;
            lowestAt = k;
        }
    }
    if (frames == 0) toolFail("no frame000000.png in both %s and %s", a.c_str(), b.c_str());
    printf("frames=%d lowest_psnr=%.2f at frame %d (T %.4f) below_45=%d\n", frames, lowest,
           lowestAt, t0 + lowestAt * step, below);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 5) {
        fprintf(stderr, "usage: passcheck A.png B.png | passcheck DIR_A DIR_B [T0 STEP]\n");
        return 2;
    }
    const std::string a = argv[1], b = argv[2];
    if (isFolder(a) && isFolder(b))
        return compareFolders(a, b, argc == 5 ? atof(argv[3]) : 0, argc == 5 ? atof(argv[4]) : 1);
    printf("psnr=%.2f\n", psnrOf(a, b));
    return 0;
}
