// imagegen: writes every JPEG the production loads, and the setup dialog's
// splash picture, into one directory (normally data/).
//
//   imagegen [--out DIR] [--keep-existing] [--list] [--threads N] [--verbose]
//
// Output is deterministic: the same sources give the same bytes, whatever
// the number of threads. Files the generator wrote are recorded with their
// hashes in DIR/.imagegen-written; with --keep-existing a file whose content
// is not what the generator last wrote there (a user's replacement) is left
// alone. A failed write names the path and exits with status 1.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "encode.h"
#include "makers.h"
#include "production/image_list.h"
#include "tools/toolkit/fail.h"
#include "tools/toolkit/files.h"

namespace {

const int jpegQuality = 95;

// file names -> how they are made. Sizes and roles come from the shared
// list (production/image_list.cpp); one maker fills all pictures of a row,
// so colour/alpha pairs and normal maps come from the same source data.
struct Job {
    const char *paths[3];
    void (*make)(Rgb *out);
    const char *copyTo;  // written with the first picture's bytes as well
};

const Job jobs[] = {
    // 1024 x 1024 and the slowest first, so two threads finish together.
    {{"data/sentinel_tex_1024x1024.jpg", "data/Sentinel_Tex_1024x1024_damaged2.jpg",
      "data/sentinel_normalmap_3.jpg"},
     makeSentinel,
     "data/Sentinel_Tex_1024x1024.jpg"},
    {{"data/explotex1.jpg", "data/explotex1b_a.jpg"}, makeExplosionSheet, nullptr},
    {{"data/skysphere1.jpg", "data/skysphere1a.jpg"}, makeSkyShells, nullptr},
    {{"data/taivas2.jpg"}, makeSeaSkyDome, nullptr},
    {{"data/titlescreen_final.jpg"}, makeTitleFinal, nullptr},
    {{"data/titlescreen.jpg"}, makeTitleCompo, nullptr},
    {{"data/tanto.jpg"}, makeFaceCalm, nullptr},
    {{"data/tanto_viha.jpg"}, makeFaceAngry, nullptr},
    {{"data/kuva03.jpg", "data/kuva03_a.jpg"}, makePictureOverlay, nullptr},
    {{"data/dataoverlay.jpg"}, makeDataReadout, nullptr},
    {{"data/dataoverlay2.jpg"}, makeDataGrid, nullptr},
    {{"data/olay2.jpg"}, makeGrade, nullptr},
    {{"data/sweetjesus_biblikal.jpg", "data/sweetjesus_biblikal_alfa.jpg"},
     makeFlashBiblical,
     nullptr},
    {{"data/sweetjesus_middle2.jpg", "data/sweetjesus_middle_alfa2.jpg"}, makeFlashMiddle, nullptr},
    {{"data/sweetjesus_blood.jpg", "data/sweetjesus_blood_alfa.jpg"}, makeFlashBlood, nullptr},
    {{"data/dust1a.jpg"}, makeDustSheet, nullptr},
    {{"data/tunnel_wall.jpg"}, makeTunnelWallSheet, nullptr},
    {{"data/ten_c4.jpg", "data/ten_a2.jpg"}, makeStrandSprite, nullptr},
    {{"data/flower.jpg"}, makeFlower, nullptr},
    {{"data/altarlight.jpg"}, makeAltarLight, nullptr},
    {{"data/ShockWaves_ripples1.jpg"}, makeRipples, nullptr},
    {{"data/shrineground.jpg"}, makeGroundSprite, nullptr},
    {{"data/envi4.jpg"}, makeCorridorEnvironment, nullptr},
    {{"data/uvtest_envi.jpg"}, makeNeutralEnvironment, nullptr},
    {{"data/EnviGolden.jpg"}, makeGoldenEnvironment, nullptr},
    {{"data/envi3.jpg"}, makePillarEnvironment, nullptr},
    {{"data/envifoo.jpg"}, makeShellEnvironment, nullptr},
    {{"data/lmap.jpg"}, makeFloorLightMap, nullptr},
    {{"data/metal.jpg"}, makeMetal, nullptr},
    {{"data/saha2.jpg"}, makeCraftHull, nullptr},
    {{"data/moko2.jpg"}, makeShipHull, nullptr},
    {{"data/silma.jpg"}, makeShipPorts, nullptr},
    {{"data/ball_t2.jpg", "data/ball_t4.jpg"}, makeCorridorBalls, nullptr},
    {{"data/sentinel_t2.jpg"}, makeTubePlating, nullptr},
    {{"data/Mech1.jpg"}, makeMechDetail, nullptr},
    {{"data/eyetex.jpg"}, makeEye, nullptr},
    {{"data/eyetex_red.jpg"}, makeEyeGlow, nullptr},
    {{"data/floor.jpg"}, makeWalkerFloor, nullptr},
    {{"data/stone.jpg", "data/stone_normal.jpg"}, makeStone, nullptr},
    {{"data/suolib2.jpg", "data/suolin2.jpg"}, makeTubeFinal, nullptr},
    {{"data/suolib.jpg", "data/suolin.jpg"}, makeTubeCompo, nullptr},
    {{"data/noise1.jpg"}, makeGreyNoise, nullptr},
    {{"data/pers2.jpg"}, makeRustStreaks, nullptr},
    {{"data/water1.jpg"}, makeWater, nullptr},
    {{"data/sky2.jpg"}, makeHazeTile, nullptr},
    {{"data/skysdarke.jpg"}, makeDarkSky, nullptr},
    {{"data/fire2.jpg"}, makeFireDisc, nullptr},
    {{"data/pwave.jpg"}, makePressureRing, nullptr},
    {{"data/pwave3.jpg"}, makePressureColumn, nullptr},
    {{"data/whiteband.jpg"}, makeWhiteBand, nullptr},
    {{"data/blackband.jpg"}, makeBlackBand, nullptr},
    {{"data/splatter.jpg"}, makeLightSplatter, nullptr},
    {{"data/splatter2.jpg"}, makeDarkSplatter, nullptr},
    {{"data/bligsplatter2.jpg"}, makeLensDirt, nullptr},
    {{"data/tunnel_texture.jpg"}, makeTunnelGrey, nullptr},
    {{"data/teksti.jpg"}, makeTextStrip, nullptr},
};
const int jobCount = int(sizeof jobs / sizeof jobs[0]);

const char *const manifestName = ".imagegen-written";

struct Output {
    std::string path;  // as the production names it
    Bytes bytes;
};

const ImageFile &listed(const char *path) {
    const ImageFile *f = findImageFile(path);
    if (!f) toolFail("no entry in the image list for %s", path);
    return *f;
}

int pathCount(const Job &job) {
    int n = 0;
    while (n < 3 && job.paths[n]) n++;
    return n;
}

// Every listed file must be made by exactly one job.
void checkTable() {
    std::map<std::string, int> made;
    for (const Job &job : jobs) {
        for (int i = 0; i < pathCount(job); i++) made[listed(job.paths[i]).path]++;
        if (job.copyTo) made[listed(job.copyTo).path]++;
    }
    for (int i = 0; i < imageFileCount; i++)
        if (made[imageFiles[i].path] != 1)
            toolFail("image list entry made %d times: %s", made[imageFiles[i].path],
                     imageFiles[i].path);
}

std::vector<Output> runJob(const Job &job) {
    int n = pathCount(job);
    Rgb pictures[3];
    for (int i = 0; i < n; i++) {
        const ImageFile &f = listed(job.paths[i]);
        pictures[i] = Rgb(f.width, f.height);
    }
    job.make(pictures);
    std::vector<Output> out;
    for (int i = 0; i < n; i++) {
        const ImageFile &f = listed(job.paths[i]);
        if (pictures[i].w != f.width || pictures[i].h != f.height)
            toolFail("maker produced a picture of the wrong size for %s", f.path);
        out.push_back({f.path, encodeJpeg(pictures[i], jpegQuality)});
    }
    if (job.copyTo) out.push_back({job.copyTo, out[0].bytes});
    return out;
}

std::string fileName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::map<std::string, uint64_t> readManifest(const std::string &dir) {
    std::map<std::string, uint64_t> m;
    FILE *f = fopen((dir + "/" + manifestName).c_str(), "r");
    if (!f) return m;
    char name[512];
    unsigned long long hash;
    while (fscanf(f, "%llx %511s", &hash, name) == 2) m[name] = hash;
    fclose(f);
    return m;
}

// Reports what would make a write fail before spending time on pictures;
// writes are still checked one by one afterwards.
void preflight(const std::string &outDir) {
    mkdir(outDir.c_str(), 0777);  // an existing directory is fine
    struct stat st;
    if (stat(outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        toolFail("cannot write %s: not a directory", outDir.c_str());
    if (access(outDir.c_str(), W_OK) != 0)
        toolFail("cannot write %s: %s", outDir.c_str(), strerror(errno));
    std::vector<std::string> names = {fileName(splashPath)};
    for (int i = 0; i < imageFileCount; i++) names.push_back(fileName(imageFiles[i].path));
    for (const std::string &n : names) {
        std::string target = outDir + "/" + n;
        if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            toolFail("cannot write %s: not a regular file", target.c_str());
    }
}

void printTable() {
    for (const Job &job : jobs) {
        std::vector<const char *> names(job.paths, job.paths + pathCount(job));
        if (job.copyTo) names.push_back(job.copyTo);
        for (const char *p : names) {
            const ImageFile &f = listed(p);
            printf("%-44s %5d x %-5d %s%s%s\n", f.path, f.width, f.height, f.role,
                   f.alphaPath ? ", alpha " : "", f.alphaPath ? f.alphaPath : "");
        }
    }
    printf("%-44s %5d x %-5d %s\n", splashPath, splashWidth, splashHeight,
           "setup dialog splash, 24-bit BMP");
}

}  // namespace

int main(int argc, char **argv) {
    std::string outDir = "data";
    bool keepExisting = false, verbose = false;
    int threads = 2;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            outDir = argv[++i];
        else if (!strcmp(argv[i], "--keep-existing"))
            keepExisting = true;
        else if (!strcmp(argv[i], "--verbose"))
            verbose = true;
        else if (!strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(1, atoi(argv[++i]));
        else if (!strcmp(argv[i], "--list")) {
            checkTable();
            printTable();
            return 0;
        } else {
            toolFail("usage: imagegen [--out DIR] [--keep-existing] [--threads N] [--list] "
                     "[--verbose]");
        }
    }
    checkTable();
    auto start = std::chrono::steady_clock::now();
    preflight(outDir);

    // Jobs are taken in table order by whichever thread is free; each job's
    // result depends only on its own inputs, so the bytes do not depend on timing.
    std::vector<std::vector<Output>> results(jobCount);
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int j; (j = next++) < jobCount;) {
            auto t0 = std::chrono::steady_clock::now();
            results[j] = runJob(jobs[j]);
            if (verbose)
                printf("%6.2f s  %s\n",
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                       jobs[j].paths[0]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(worker);
    worker();
    for (auto &t : pool) t.join();
    Rgb splash(splashWidth, splashHeight);
    makeSplash(&splash);
    results.push_back({{splashPath, encodeBmp(splash)}});

    std::map<std::string, uint64_t> written = readManifest(outDir);
    std::map<std::string, uint64_t> manifest;
    int count = 0, kept = 0;
    for (const auto &job : results)
        for (const Output &o : job) {
            std::string name = fileName(o.path), target = outDir + "/" + name;
            Bytes existing;
            if (keepExisting && readFileBytes(target, &existing)) {
                auto it = written.find(name);
                if (it == written.end() || it->second != fnv1a(existing)) {
                    printf("imagegen: keeping %s (not written by imagegen)\n", target.c_str());
                    kept++;
                    continue;
                }
            }
            writeFileOrFail(target, o.bytes);
            manifest[name] = fnv1a(o.bytes);
            count++;
        }
    for (const auto &w : written)  // entries of files not written this time carry over
        if (!manifest.count(w.first)) manifest[w.first] = w.second;
    std::string manifestText;
    for (const auto &m : manifest) {
        char line[600];
        snprintf(line, sizeof line, "%016llx %s\n", (unsigned long long)m.second, m.first.c_str());
        manifestText += line;
    }
    writeFileOrFail(outDir + "/" + manifestName, manifestText);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("imagegen: wrote %d files to %s in %.1f s%s\n", count, outDir.c_str(), seconds,
           kept ? (", kept " + std::to_string(kept) + " user files").c_str() : "");
    return 0;
}
