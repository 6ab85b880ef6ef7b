// The fuzz targets' committed inputs replayed through the normal build's
// loaders: the corpus chosen by libFuzzer's merge for coverage
// (fuzz/corpus/<target>) and every input that ever found a fault
// (fuzz/faults/<target>). The targets' own sources are built in here with
// renamed entry points, and the error reports with VESSELS_FUZZ, so a fatal
// report throws and the target checks it as it does under libFuzzer. Each
// input runs in a child process with a time and memory cap: it passes when
// the child exits 0, and a failed check (abort), a crash, an exception let
// through, a hang or a runaway allocation fails it, naming the file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fuzz/fuzz_folder.h"

extern "C" {
int replay_jpeg(const uint8_t *data, size_t size);
int replay_mesh(const uint8_t *data, size_t size);
int replay_mp3(const uint8_t *data, size_t size);
int replay_options(const uint8_t *data, size_t size);
int replay_sync(const uint8_t *data, size_t size);
}

namespace {

struct Target {
    const char *name;
    int (*run)(const uint8_t *, size_t);
};

void PrintTo(const Target &t, std::ostream *os) { *os << t.name; }

const Target targets[] = {{"jpeg", replay_jpeg},
                          {"mesh", replay_mesh},
                          {"mp3", replay_mp3},
                          {"options", replay_options},
                          {"sync", replay_sync}};

// The files of a folder, sorted; none when it does not exist.
std::vector<std::string> filesIn(const std::string &dir) {
    std::vector<std::string> files;
    DIR *d = opendir(dir.c_str());
    if (!d) return files;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

bool readAll(const std::string &path, std::vector<uint8_t> *bytes) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    return fclose(f) == 0;
}

// Runs one input through the target in a child (30 s, 512 MB of address
// space: a picture the size only a header claims does not fit). Returns ""
// when it passed, else how it ended and what it printed.
std::string replay(const Target &t, const std::vector<uint8_t> &bytes) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        dup2(out[1], 2);
        const rlimit memory = {512L << 20, 512L << 20};
        setrlimit(RLIMIT_AS, &memory);
        alarm(30);
        int code = 0;
        try {
            t.run(bytes.data(), bytes.size());
        } catch (const std::exception &e) {
            fprintf(stderr, "exception: %s\n", e.what());
            code = 3;
        } catch (...) {
            fprintf(stderr, "an exception the target let through\n");
            code = 3;
        }
        fflush(nullptr);
        fuzzfolder::removeAll();
        _exit(code);
    }
    close(out[1]);
    std::string printed;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) printed.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    std::string how = WIFSIGNALED(status)
                          ? std::string("killed by signal ") + strsignal(WTERMSIG(status))
                          : "exit code " + std::to_string(WEXITSTATUS(status));
    return how + "; printed:\n" + printed.substr(printed.size() > 4000 ? printed.size() - 4000 : 0);
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, CorpusAndFaultInputsPassTheTargetsChecks) {
    const Target &t = GetParam();
    const std::string root = VESSELS_SOURCE_DIR "/fuzz/";
    std::vector<std::string> corpus = filesIn(root + "corpus/" + t.name);
    std::vector<std::string> faults = filesIn(root + "faults/" + t.name);
    EXPECT_GE(corpus.size(), 5u) << "the committed corpus of " << t.name << " is missing";
    corpus.insert(corpus.end(), faults.begin(), faults.end());
    for (const std::string &file : corpus) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readAll(file, &bytes)) << file;
        EXPECT_EQ(replay(t, bytes), "") << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target> &i) { return i.param.name; });

}  // namespace
