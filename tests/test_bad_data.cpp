// Bad data end to end: the demo run on a copy of the data folder in which
// one file is missing, random bytes or cut to half must end with one fatal
// report naming that file, exit code 1 and no picture.
#include <filesystem>
#include <sstream>

#include "harness.h"
#include "tools/toolkit/files.h"
#include "tools/toolkit/random.h"

namespace fs = std::filesystem;

namespace {

enum class Damage { Missing, Random, Half };

struct Case {
    const char *file;  // relative to the data folder
    Damage damage;
};

const char *damageName(Damage d) {
    return d == Damage::Missing ? "missing" : d == Damage::Random ? "random bytes" : "half";
}

// Half an MP3 is a valid shorter track, so the track has no half case.
const Case cases[] = {
    {"veruvad.mp3", Damage::Missing},
    {"veruvad.mp3", Damage::Random},
    {"tanto.jpg", Damage::Missing},
    {"tanto.jpg", Damage::Random},
    {"tanto.jpg", Damage::Half},
    {"models/ring.mesh", Damage::Missing},
    {"models/ring.mesh", Damage::Random},
    {"models/ring.mesh", Damage::Half},
    {"shaders/ps_blur.frag", Damage::Missing},
    {"shaders/ps_blur.frag", Damage::Random},
    {"shaders/ps_blur.frag", Damage::Half},
    {"veruvad.sync", Damage::Missing},
    {"veruvad.sync", Damage::Random},
    {"veruvad.sync", Damage::Half},
};

const fs::path goodData = fs::path(VESSELS_SOURCE_DIR) / "data";

// A data folder of links to the good files, so a case costs no copying.
fs::path linkedDataFolder() {
    fs::path dir = fs::path(makeTempDir()) / "data";
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(goodData)) {
        fs::path to = dir / fs::relative(e.path(), goodData);
        if (e.is_directory())
            fs::create_directories(to);
        else if (e.is_regular_file()) {
            fs::create_directories(to.parent_path());
            fs::create_symlink(e.path(), to);
        }
    }
    return dir;
}

std::vector<unsigned char> readAll(const fs::path &path) {
    std::vector<unsigned char> bytes(fs::file_size(path));
    FILE *f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return {};
    EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size()) << path;
    fclose(f);
    return bytes;
}

// Replaces the link `file` to the good file `good` by the damaged file.
void damage(const fs::path &file, const fs::path &good, Damage how, uint64_t seed) {
    std::vector<unsigned char> bytes = readAll(good);
    fs::remove(file);
    if (how == Damage::Missing) return;
    if (how == Damage::Half) {
        bytes.resize(bytes.size() / 2);
    } else {
        // As long as the good file, up to 1 MiB.
        Rng rng = rngMake(seed);
        bytes.resize(std::min<size_t>(bytes.size(), 1 << 20));
        for (unsigned char &b : bytes) b = (unsigned char)rngNext(rng);
    }
    writeFileOrFail(file.string(), bytes);
}

std::vector<std::string> reportLines(const std::string &err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("MOSK:", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(BadData, EachDamagedFileEndsTheRunWithOneReportNamingIt) {
    ASSERT_TRUE(fs::exists(goodData / "veruvad.mp3")) << "build the data first";
    uint64_t seed = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + damageName(c.damage));
        fs::path dir = linkedDataFolder();
        fs::path file = dir / c.file;
        ASSERT_TRUE(fs::is_symlink(file));
        damage(file, goodData / c.file, c.damage, seed++);
        fs::path picture = dir.parent_path() / "x.png";
        ChildResult r = runVessels({"--frame", "1", "--out", picture.string(), "--no-message-boxes",
                                    "--data", dir.string()},
                                   120);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        std::vector<std::string> reports = reportLines(r.err);
        ASSERT_EQ(reports.size(), 1u) << r.err;
        EXPECT_NE(reports[0].find(fs::path(c.file).filename().string()), std::string::npos)
            << reports[0];
        EXPECT_FALSE(fs::exists(picture));
        fs::remove_all(dir.parent_path());
    }
}

}  // namespace
