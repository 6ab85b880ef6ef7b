// Captures split into segments (tools/split-capture.sh on GNU parallel):
// the frames of 1, 3 and 7 segments against one capture of the same span,
// the join's refusals and the rerun of what is missing, and the same run
// over SSH to an sshd of the test's own on the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

const std::string script = std::string(VESSELS_SOURCE_DIR) + "/tools/split-capture.sh";

struct Span {
    const char *start, *end;
};

std::vector<std::string> spanOptions(const Span &s, const char *size = "160x90") {
    return {"--start", s.start, "--end", s.end, "--fps", "15", "--size", size};
}

// Runs the script in dir with the test's build of the demo.
ChildResult splitCapture(const std::string &dir, const std::string &out,
                         const std::vector<std::string> &args) {
    std::vector<std::string> all = {std::string("VESSELS=") + VESSELS_EXE, script, out};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/usr/bin/env", all, 900, dir);
}

// Frame file name -> its bytes, from a folder (and its seg* folders).
std::map<std::string, std::string> frames(const std::string &folder) {
    std::map<std::string, std::string> found;
    for (const auto &e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename();
        if (name.rfind("frame", 0) == 0) found[name] = slurp(e.path());
    }
    return found;
}

// Names of the frames that differ or are missing in `got`.
std::string differences(const std::map<std::string, std::string> &want,
                        const std::map<std::string, std::string> &got) {
    std::string bad;
    for (const auto &[name, bytes] : want) {
        auto it = got.find(name);
        if (it == got.end())
            bad += name + " missing\n";
        else if (it->second != bytes)
            bad += name + " differs\n";
    }
    if (got.size() != want.size()) bad += "frame counts differ\n";
    return bad;
}

// The single capture of a span into dir/single.
std::map<std::string, std::string> singleCapture(const std::string &dir, const Span &s,
                                                 const char *size = "160x90") {
    std::vector<std::string> args = {"--capture", dir + "/single"};
    for (const std::string &o : spanOptions(s, size)) args.push_back(o);
    ChildResult r = runVessels(args, 600);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return frames(dir + "/single");
}

// Boundaries inside the opening tunnel's gathering, the walker's first
// steps and the overlay layer taking over, and the shrine's growth.
TEST(CaptureFarm, SegmentsAreTheFramesOfOneCapture) {
    const Span spans[] = {{"4", "6.5"}, {"30.8", "32"}, {"44.5", "47.5"}};
    for (const Span &s : spans) {
        SCOPED_TRACE(std::string("span ") + s.start + " to " + s.end);
        const std::string dir = makeTempDir();
        const auto single = singleCapture(dir, s);
        ASSERT_GT(single.size(), 100u);
        std::string firstHashes;
        for (const char *jobs : {"1", "3", "7"}) {
            SCOPED_TRACE(std::string(jobs) + " segments");
            const std::string sub = dir + "/n" + jobs;
            fs::create_directory(sub);
            std::vector<std::string> args = {"--jobs", jobs};
            for (const std::string &o : spanOptions(s)) args.push_back(o);
            ChildResult r = splitCapture(sub, "out.mkv", args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            int segments = 0;
            for (const auto &e : fs::directory_iterator(sub + "/out.mkv.parts"))
                segments += e.is_directory();
            EXPECT_EQ(std::to_string(segments), jobs);
            EXPECT_EQ(differences(single, frames(sub + "/out.mkv.parts")), "");
            // The join encodes the same frames the same way, whatever the split.
            const std::string hashes = videoFrameHashes(sub + "/out.mkv");
            EXPECT_EQ((size_t)std::count(hashes.begin(), hashes.end(), '\n'), single.size());
            if (firstHashes.empty()) firstHashes = hashes;
            EXPECT_EQ(hashes, firstHashes);
        }
        fs::remove_all(dir);
    }
}

ChildResult join(const std::string &dir, const Span &s, const char *size = "160x90") {
    std::vector<std::string> args = {"--capture", "out.mkv", "--capture-join"};
    for (const std::string &o : spanOptions(s, size)) args.push_back(o);
    return runProgram(VESSELS_EXE, args, 120, dir);
}

TEST(CaptureFarm, JoinRefusesMissingAndForeignSegmentsAndARerunCompletes) {
    const Span s = {"4", "4.6"};
    const std::string dir = makeTempDir();
    std::vector<std::string> args = {"--jobs", "3"};
    for (const std::string &o : spanOptions(s)) args.push_back(o);
    ASSERT_EQ(splitCapture(dir, "out.mkv", args).exitCode, 0);
    const std::string parts = dir + "/out.mkv.parts";
    const auto complete = frames(parts);

    // A segment that stopped before its record (failed, killed) is missing.
    fs::remove(parts + "/seg001/segment.txt");
    ChildResult refused = join(dir, s);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("segment 1 (out.mkv.parts/seg001): missing or unfinished"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("seg000"), std::string::npos) << refused.err;

    // The rerun renders that segment alone.
    ChildResult rerun = splitCapture(dir, "out.mkv", args);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
    const std::regex rendered("segment frames (\\d+)-");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(rerun.out, m, rendered)) << rerun.out;
    EXPECT_EQ(std::distance(std::sregex_iterator(rerun.out.begin(), rerun.out.end(), rendered),
                            std::sregex_iterator()),
              1)
        << rerun.out;
    EXPECT_EQ(differences(complete, frames(parts)), "");

    // A segment of another size in place of one of this capture's.
    const std::string other = makeTempDir();
    std::string line;
    std::ifstream(parts + "/seg002/segment.txt") >> line >> line >> line;  // frames=A-B
    const std::string range = line.substr(line.find('=') + 1);
    std::vector<std::string> segment = {"--capture", other + "/seg", "--segment", range};
    for (const std::string &o : spanOptions(s, "192x108")) segment.push_back(o);
    ASSERT_EQ(runVessels(segment, 300).exitCode, 0);
    fs::remove_all(parts + "/seg002");
    fs::rename(other + "/seg", parts + "/seg002");
    refused = join(dir, s);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("segment 2 (out.mkv.parts/seg002): made for another capture"),
              std::string::npos)
        << refused.err;

    // The plan of another span is no plan for this one.
    refused = join(dir, {"4", "4.7"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("plan of another capture"), std::string::npos) << refused.err;
    fs::remove_all(dir);
    fs::remove_all(other);
}

// The capture may be named right after the count, as the plan's usage
// line gives it, or by --capture; naming it both ways is refused.
TEST(CaptureFarm, PlanNamesItsCaptureEitherWay) {
    const std::string dir = makeTempDir();
    std::vector<std::string> after = {"--capture-plan", "3", "out.mkv"};
    std::vector<std::string> before = {"--capture", "out.mkv", "--capture-plan", "3"};
    for (const std::string &o : spanOptions({"4", "6.5"})) {
        after.push_back(o);
        before.push_back(o);
    }
    ChildResult a = runProgram(VESSELS_EXE, after, 120, dir);
    ChildResult b = runProgram(VESSELS_EXE, before, 120, dir);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    EXPECT_NE(a.out.find("--capture-join"), std::string::npos) << a.out;
    EXPECT_EQ(a.out, b.out);
    after.insert(after.end(), {"--capture", "other.mkv"});
    ChildResult both = runProgram(VESSELS_EXE, after, 120, dir);
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("named twice"), std::string::npos) << both.err;
    fs::remove_all(dir);
}

// Inside the walker most frames read no picture of earlier frames: the
// pre-roll from the walker's start is drawn without fill after its first
// eight frames up to where the frame copy reaches the segment, and the
// frames come out the same.
TEST(CaptureFarm, PreRollFillsOnlyWhatReachesItsFrames) {
    const Span s = {"31", "33"};
    const std::string dir = makeTempDir();
    const auto single = singleCapture(dir, s);
    std::vector<std::string> args = {"--capture", dir + "/seg", "--segment", "150-152"};
    for (const std::string &o : spanOptions(s)) args.push_back(o);
    ChildResult r = runVessels(args, 300);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    long from = -1, filled = -1;
    const size_t line = r.out.find("segment frames");
    ASSERT_NE(line, std::string::npos) << r.out;
    ASSERT_EQ(sscanf(r.out.c_str() + line,
                     "segment frames 150-152 (pre-roll from %ld, filled from %ld)", &from, &filled),
              2)
        << r.out;
    EXPECT_LT(from, 20);
    // Filled again only where an echo of the frame copy starts to matter.
    EXPECT_GT(filled, from + 100);
    EXPECT_LE(filled, 150);
    const auto segment = frames(dir + "/seg");
    ASSERT_EQ(segment.size(), 2u);
    for (const auto &[name, bytes] : segment) EXPECT_EQ(bytes, single.at(name)) << name;
    fs::remove_all(dir);
}

// ---- SSH ---------------------------------------------------------------------

int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, (sockaddr *)&a, sizeof a) != 0 || getsockname(fd, (sockaddr *)&a, &len) != 0) {
        close(fd);
        return -1;
    }
    close(fd);
    return ntohs(a.sin_port);
}

bool portOpen(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = connect(fd, (sockaddr *)&a, sizeof a) == 0;
    close(fd);
    return open;
}

// An sshd of the test's own: throwaway host and user keys, nothing read
// from /etc/ssh, only the loopback address.
struct Sshd {
    pid_t pid = -1;
    int port = -1;
    std::string why;    // why it could not start
    std::string login;  // the sshlogin for GNU parallel
};

Sshd startSshd(const std::string &dir) {
    Sshd d;
    if (access("/usr/sbin/sshd", X_OK) != 0) return d.why = "no /usr/sbin/sshd", d;
    if (!fs::is_directory("/run/sshd")) {
        if (geteuid() != 0) return d.why = "no /run/sshd and not root to make it", d;
        fs::create_directories("/run/sshd");
        chmod("/run/sshd", 0755);
    }
    for (const char *key : {"host", "user"}) {
        ChildResult k = runProgram("/usr/bin/ssh-keygen",
                                   {"-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key});
        if (k.exitCode != 0) return d.why = "ssh-keygen failed: " + k.err, d;
    }
    fs::copy_file(dir + "/user.pub", dir + "/authorized_keys");
    d.port = freeLoopbackPort();
    const std::string port = std::to_string(d.port);
    std::vector<std::string> args = {
        "/usr/sbin/sshd", "-D", "-e", "-f", "/dev/null", "-p", port, "-h", dir + "/host"};
    for (const std::string &o : std::vector<std::string>{
             "ListenAddress=127.0.0.1", "AuthorizedKeysFile=" + dir + "/authorized_keys",
             "PidFile=" + dir + "/sshd.pid", "StrictModes=no", "UsePAM=no", "PermitRootLogin=yes",
             "PasswordAuthentication=no", "KbdInteractiveAuthentication=no",
             "Subsystem=sftp internal-sftp"}) {
        args.push_back("-o");
        args.push_back(o);
    }
    d.pid = fork();
    if (d.pid == 0) {
        if (!freopen((dir + "/sshd.log").c_str(), "w", stderr)) _exit(126);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (int i = 0; i < 100 && !portOpen(d.port); i++) {
        if (waitpid(d.pid, nullptr, WNOHANG) == d.pid) {
            d.pid = -1;
            return d.why = "sshd exited: " + slurp(dir + "/sshd.log"), d;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!portOpen(d.port)) return d.why = "sshd did not listen: " + slurp(dir + "/sshd.log"), d;
    const passwd *me = getpwuid(geteuid());
    d.login = "/usr/bin/ssh -p " + port + " -i " + dir +
              "/user -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
              "-o LogLevel=ERROR " +
              (me ? me->pw_name : "root") + "@127.0.0.1";
    return d;
}

TEST(CaptureFarm, RunsOverSshAndReturnsTheSegments) {
    const std::string keys = makeTempDir();
    Sshd sshd = startSshd(keys);
    if (sshd.login.empty()) {
        if (sshd.pid > 0) kill(sshd.pid, SIGTERM), waitpid(sshd.pid, nullptr, 0);
        GTEST_SKIP() << "sshd cannot start here: " << sshd.why;
    }
    const Span s = {"30.9", "31.4"};
    const std::string dir = makeTempDir();
    const auto single = singleCapture(dir, s);
    std::ofstream(dir + "/hosts") << "2/" << sshd.login << "\n";
    std::vector<std::string> args = {"--jobs", "2", "--hosts", dir + "/hosts"};
    for (const std::string &o : spanOptions(s)) args.push_back(o);
    const std::string work = dir + "/farm";
    fs::create_directory(work);
    ChildResult r = splitCapture(work, "out.mkv", args);
    kill(sshd.pid, SIGTERM);
    waitpid(sshd.pid, nullptr, 0);
    ASSERT_EQ(r.exitCode, 0) << r.err << slurp(keys + "/sshd.log");
    EXPECT_NE(slurp(keys + "/sshd.log").find("Accepted publickey"), std::string::npos);
    // The segments ran in a scratch folder on the other side: what is here
    // came back with --return.
    EXPECT_EQ(differences(single, frames(work + "/out.mkv.parts")), "");
    const std::string hashes = videoFrameHashes(work + "/out.mkv");
    EXPECT_EQ((size_t)std::count(hashes.begin(), hashes.end(), '\n'), single.size());
    fs::remove_all(dir);
    fs::remove_all(keys);
}

}  // namespace
