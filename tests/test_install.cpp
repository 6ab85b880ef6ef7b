// Running from any folder, installing and the Debian package: where the data
// folder is found, what a missing one reports, the installed tree, the
// package's contents and checks (lintian, hardening), the manual page, the
// AppStream metadata and the version they all give.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/datafolder.h"
#include "base/files.h"
#include "base/report.h"
#include "engine/jpeg.h"
#include "engine/meshfile.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

// Runs the demo, its installer and the packaging tools as child processes, mostly in temporary
// folders, and judges them by exit code, output text and the files they leave. One test works
// inside the test process instead and calls the path function and the loaders directly. Child runs
// see the environment of the test process, so VESSELS_DATA is cleared or set before a run whose
// data folder depends on it.
const std::string sourceData = std::string(VESSELS_SOURCE_DIR) + "/data";

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Puts a backslash before each character that is special in a regular expression; $& stands for
// the matched character, so a.b becomes a\.b. Without it the dots in a path or version would match
// any character and the parentheses of a message would form a group.
std::string regexQuote(const std::string &s) {
    return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// A data folder of links to every file of the generated one.
std::string linkedDataFolder() {
    std::string dir = makeTempDir();
    // Goes through the top level only, so a subfolder such as models becomes one link to the whole
    // folder.
    for (const auto &e : fs::directory_iterator(sourceData))
        fs::create_symlink(e.path(), dir + "/" + e.path().filename().string());
    return dir;
}

// Runs an executable of the demo to render one picture into "frame.png" in
// the working folder `workDir`.
ChildResult renderFrame(const std::string &exe, const std::string &workDir,
                        std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--no-message-boxes", "--frame", "0.5", "--out", "frame.png"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProgram(exe, args, 120, workDir);
}

// Reads the width and height from bytes 16 to 23 of the PNG header, hence the minimum of 24. Bytes
// 00 00 02 80 give 2 * 256 + 128 = 640. A bad file comes back as text too, so a failed comparison
// shows what was found.
std::string pngSize(const std::string &path) {
    std::string b = slurp(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return "not a PNG";
    // The casts to unsigned char matter where char is signed: 0x80 would otherwise become -128 and
    // spoil the higher bits.
    auto be32 = [&b](size_t at) {
        return ((unsigned)(unsigned char)b[at] << 24) | ((unsigned char)b[at + 1] << 16) |
               ((unsigned char)b[at + 2] << 8) | (unsigned char)b[at + 3];
    };
    return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
}

// Keeps the two places a data folder can be chosen, the environment variable and the engine's
// setting, from carrying over between tests. The variable is also cleared before a test because
// the shell that started the tests may have set it.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("VESSELS_DATA"); }
    void TearDown() override {
        unsetenv("VESSELS_DATA");
        moskTestResetDataFolder();
    }
};

TEST_F(DataFolder, DataNamesAreReadFromTheChosenFolderOnly) {
    std::string dir = makeTempDir();
    fs::create_directory(dir + "/models");
    fs::copy_file(sourceData + "/models/ring.mesh", dir + "/models/only_here.mesh");
    fs::copy_file(sourceData + "/flower.jpg", dir + "/only_here.jpg");
    std::ofstream(dir + "/only_here.txt") << "here";

    EXPECT_EQ(moskDataPath("data/x.jpg"), "data/x.jpg") << "nothing chosen: names as they stand";
    moskChooseDataFolder(dir.c_str());
    // The replacement covers a leading "data/" and nothing else: a bare "data", a longer word such
    // as "database" and a path with something in front of data come back unchanged.
    const std::pair<const char *, std::string> names[] = {
        {"data/x.jpg", dir + "/x.jpg"},
        {"data/models/a.mesh", dir + "/models/a.mesh"},
        {"data", "data"},
        {"database/x.jpg", "database/x.jpg"},
        {"./data/x.jpg", "./data/x.jpg"},
        {"/abs/data/x.jpg", "/abs/data/x.jpg"},
    };
    for (const auto &n : names) EXPECT_EQ(moskDataPath(n.first), n.second) << n.first;

    // Each loader goes through the chosen folder, not data/ in the working folder.
    int w = 0, h = 0;
    free(moskLoadJpeg("data/only_here.jpg", &w, &h));
    EXPECT_EQ(w, 128);
    EXPECT_GT(moskLoadMeshFile("data/models/only_here.mesh")->vertexCount, 0);
    unsigned char *text = moskReadFile("data/only_here.txt");
    // The file holds four bytes without a zero, so this comparison also needs the buffer to end
    // with one.
    EXPECT_STREQ((const char *)text, "here");
    free(text);

    // Turned off before the loads that are meant to fail. EXPECT_EXIT runs each of them in a child
    // process, so the exit does not end the tests, and matches the pattern against stderr.
    messageBoxesEnabled = 0;
    const std::string folder = regexQuote(" (data folder " + dir + ", from --data)");
    EXPECT_EXIT(moskLoadJpeg("data/none.jpg", &w, &h), ::testing::ExitedWithCode(1),
                "MOSK: " + regexQuote(dir + "/none.jpg") + folder + " not found");
    EXPECT_EXIT(moskLoadMeshFile("data/models/none.mesh"), ::testing::ExitedWithCode(1),
                "MOSK: " + regexQuote(dir + "/models/none.mesh") + folder + " not found");
    EXPECT_EXIT(moskReadFile("data/none.mp3"), ::testing::ExitedWithCode(1),
                "MOSK: error opening file: " + regexQuote(dir + "/none.mp3") + folder);
    fs::remove_all(dir);
}

TEST_F(DataFolder, FoundBesideTheExecutableFromAnyWorkingFolder) {
    std::string work = makeTempDir();
    ChildResult r = renderFrame(VESSELS_EXE, work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "MOSK:")) << r.err;
    // Files the demo writes stay in the working folder.
    EXPECT_EQ(pngSize(work + "/frame.png"), "640x360");
    EXPECT_TRUE(fs::exists(work + "/moskload.inc"));
    fs::remove_all(work);
}

TEST_F(DataFolder, OptionAndVariableOverrideTheFolderBesideTheExecutable) {
    std::string work = makeTempDir(), empty = makeTempDir(), good = linkedDataFolder();
    struct Case {
        const char *what;
        std::string option, variable;  // "" for not given
        std::string chosen, why;       // "" when the run succeeds
    };
    // The cases with an empty folder fail and so show which one was read. In the last case the
    // variable names the empty folder, which fails on its own in the second, so success means that
    // the option won.
    const Case cases[] = {
        {"option, empty folder", empty, "", empty, "from --data"},
        {"variable, empty folder", "", empty, empty, "from VESSELS_DATA"},
        {"option, full folder", good, "", "", ""},
        {"variable, full folder", "", good, "", ""},
        {"option before variable", good, empty, "", ""},
    };
    for (const Case &c : cases) {
        if (c.variable.empty())
            unsetenv("VESSELS_DATA");
        else
            setenv("VESSELS_DATA", c.variable.c_str(), 1);
        std::vector<std::string> extra;
        if (!c.option.empty()) extra = {"--data", c.option};
        ChildResult r = renderFrame(VESSELS_EXE, work, extra);
        if (c.chosen.empty()) {
            EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
        } else {
            // The first file start-up reads is missing: one line naming it in full.
            EXPECT_EQ(r.exitCode, 1) << c.what;
            // regex_match has to cover the whole of stderr, so a second line would fail. The
            // optional parts allow for the two wordings of the loaders. The quoted text opens a
            // parenthesis that \) closes after it, as in "(data folder /tmp/x, from --data)".
            std::regex report("MOSK: (error opening file: )?" + regexQuote(c.chosen) + "/[^ ]+ " +
                              regexQuote("(data folder " + c.chosen + ", " + c.why) +
                              "\\)( not found)?\n");
            EXPECT_TRUE(std::regex_match(r.err, report)) << c.what << "\n" << r.err;
        }
    }
    unsetenv("VESSELS_DATA");

    // A folder the user names must exist; nothing else is read instead.
    ChildResult r = renderFrame(VESSELS_EXE, work, {"--data", "no-such-folder"});
    EXPECT_EQ(r.exitCode, 1);
    // The name was relative; the message must give it with the working folder in front.
    EXPECT_EQ(r.err,
              "MOSK: data folder " + work + "/no-such-folder (from --data) does not exist\n");
    for (const std::string &d : {work, empty, good}) fs::remove_all(d);
}

TEST_F(DataFolder, NoFolderAnywhereNamesEveryPlaceTried) {
    if (fs::exists(VESSELS_INSTALLED_DATA))
        GTEST_SKIP() << "installed here: " VESSELS_INSTALLED_DATA;
    std::string root = makeTempDir();
    fs::create_directory(root + "/bin");
    fs::create_directory(root + "/work");
    // A copy in a folder of its own, because VESSELS_EXE has a data folder beside it.
    fs::copy_file(VESSELS_EXE, root + "/bin/vessels");
    ChildResult r = renderFrame(root + "/bin/vessels", root + "/work");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "MOSK: no data folder found; tried " + root +
                         "/bin/data (beside the executable), " VESSELS_INSTALLED_DATA
                         " (installed), " +
                         root +
                         "/work/data (in the working folder). Name one with --data DIR or "
                         "VESSELS_DATA.\n");
    fs::remove_all(root);
}

TEST(Install, IntoATemporaryPrefixAndRunsFromAnotherFolder) {
    std::string prefix = makeTempDir(), work = makeTempDir();
    ChildResult in =
        runProgram(CMAKE_COMMAND, {"--install", VESSELS_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(in.exitCode, 0) << in.out << in.err;

    const std::string data = prefix + "/share/games/vessels";
    for (const std::string &f :
         {prefix + "/games/vessels", data + "/veruvad.mp3", data + "/veruvad.sync",
          data + "/splash.bmp", data + "/titlescreen_final.jpg", data + "/models/ring.mesh",
          data + "/shaders/ps_hueRotate.frag", prefix + "/share/applications/vessels.desktop",
          prefix + "/share/icons/hicolor/256x256/apps/vessels.png",
          prefix + "/share/man/man6/vessels.6.gz", prefix + "/share/doc/vessels/copyright",
          prefix + "/share/doc/vessels/screenshot.png"})
        EXPECT_TRUE(fs::exists(f)) << f;
    for (const auto &e : fs::recursive_directory_iterator(data))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path() << ": a build stamp";
    EXPECT_EQ(pngSize(prefix + "/share/icons/hicolor/256x256/apps/vessels.png"), "256x256");
    std::string desktop = slurp(prefix + "/share/applications/vessels.desktop");
    // The newline on both sides makes each a whole line, so GenericName=vessels does not pass for
    // Name=vessels. The group header may be the first line.
    for (const char *line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=vessels\n",
                             "\nExec=vessels\n", "\nIcon=vessels\n", "\nCategories=Game;\n"})
        EXPECT_TRUE(contains(desktop, line)) << line;

    // This test does not use the DataFolder fixture, so it clears the variable itself; otherwise
    // the run could read another folder than the installed one.
    unsetenv("VESSELS_DATA");
    ChildResult r = renderFrame(prefix + "/games/vessels", work);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "MOSK:")) << r.err;
    EXPECT_EQ(pngSize(work + "/frame.png"), "640x360");
    fs::remove_all(prefix);
    fs::remove_all(work);
}

// Runs a tool found through PATH; args[0] is its name. The default working folder is "/", so file
// arguments have to be absolute paths. env exits with 127 when there is no such tool.
ChildResult runTool(const std::vector<std::string> &args, const std::string &workDir = "/") {
    return runProgram("/usr/bin/env", args, 300, workDir);
}

TEST(Package, BuildsListsItsFilesAndPassesLintian) {
    std::string out = makeTempDir();
    ChildResult p = runProgram(
        CPACK_COMMAND, {"-G", "DEB", "--config", VESSELS_BUILD_DIR "/CPackConfig.cmake", "-B", out},
        300, VESSELS_BUILD_DIR);
    ASSERT_EQ(p.exitCode, 0) << p.out << p.err;
    std::string deb;
    for (const auto &e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb") deb = e.path();
    ASSERT_FALSE(deb.empty()) << p.out;

    ChildResult contents = runTool({"dpkg-deb", "--contents", deb});
    // The space before and newline after each path keep longer names from matching. The last entry
    // stops at the folder, since the metadata file's name is not fixed here.
    for (const char *path :
         {" ./usr/games/vessels\n", " ./usr/share/games/vessels/veruvad.mp3\n",
          " ./usr/share/games/vessels/models/ring.mesh\n",
          " ./usr/share/games/vessels/shaders/ps_hueRotate.frag\n",
          " ./usr/share/applications/vessels.desktop\n",
          " ./usr/share/icons/hicolor/256x256/apps/vessels.png\n",
          " ./usr/share/man/man6/vessels.6.gz\n", " ./usr/share/doc/vessels/copyright\n",
          " ./usr/share/doc/vessels/screenshot.png\n", " ./usr/share/metainfo/"})
        EXPECT_TRUE(contains(contents.out, path)) << path;

    ChildResult control = runTool({"dpkg-deb", "--field", deb});
    // A newline is put before the output so that a field on its first line matches a pattern
    // starting with one. The library names have no such anchor and match anywhere in the control
    // fields.
    for (const char *field :
         {"\nPackage: vessels\n", "\nVersion: " VESSELS_VERSION "\n", "\nSection: games\n",
          "\nMaintainer: ", "\nDescription: real-time audiovisual demo", "libsdl2-2.0-0",
          "libmpg123-0", "libjpeg62-turbo"})
        EXPECT_TRUE(contains("\n" + control.out, field)) << field << "\n" << control.out;

    // No error and no warning; and nothing at all about the hardening flags
    // (PIE, relro, bindnow, fortify, stack protector) or stripping, which
    // lintian reports as notes and warnings when they are missing.
    ChildResult lint = runTool({"lintian", "--pedantic", "--display-info", deb});
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    EXPECT_FALSE(std::regex_search(lint.out, std::regex("(^|\n)[EW]: "))) << lint.out;
    EXPECT_FALSE(std::regex_search(lint.out, std::regex("hardening|unstripped"))) << lint.out;
    std::cout << "lintian:\n" << lint.out;
    fs::remove_all(out);
}

TEST(Package, ManualPageRendersWithoutWarningsAndCoversEveryOption) {
    // A fixed width and no pager make the output independent of the terminal. Both variables stay
    // set for the rest of the process.
    setenv("MANWIDTH", "80", 1);
    setenv("MANPAGER", "cat", 1);
    // As the build configured it (with the version).
    ChildResult man =
        runTool({"man", "--warnings", "-l", VESSELS_BUILD_DIR "/packaging/vessels.6"});
    EXPECT_EQ(man.exitCode, 0);
    EXPECT_EQ(man.err, "");
    for (const char *section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "EXIT STATUS"})
        EXPECT_TRUE(contains(man.out, std::string("\n") + section + "\n")) << section;

    ChildResult help = runVessels({"--help"});
    std::regex option("--[a-z-]+");
    int options = 0;
    for (auto m = std::sregex_iterator(help.out.begin(), help.out.end(), option);
         m != std::sregex_iterator(); ++m, ++options)
        EXPECT_TRUE(contains(man.out, m->str())) << m->str() << " is not in the manual page";
    // Without a lower limit an empty help text would give no options to look up and the loop would
    // pass.
    EXPECT_GT(options, 10);
}

// The one AppStream file in `folder`.
std::string metainfoFile(const std::string &folder) {
    // Returns "" when there is none, and with several reports a failure and returns the last one.
    std::string found;
    for (const auto &e : fs::directory_iterator(folder)) {
        if (!contains(e.path().filename(), ".metainfo.xml")) continue;
        EXPECT_TRUE(found.empty()) << "a second one: " << e.path();
        found = e.path();
    }
    return found;
}

// The value of attribute `name` in the first element `tag` of `xml`.
std::string attribute(const std::string &xml, const std::string &tag, const std::string &name) {
    std::smatch m;
    // The part [^>]* stays inside one element and also spans line breaks. The word boundary after
    // the tag keeps "release" from matching a releases element, and the one before the name keeps
    // "width" from matching the end of a longer word. Tag and name go in unquoted, so they must be
    // plain words.
    std::regex element("<" + tag + "\\b[^>]*\\b" + name + "=\"([^\"]*)\"");
    return std::regex_search(xml, m, element) ? m[1].str() : "";
}

TEST(Package, AppStreamMetadataIsValidWithItsScreenshot) {
    std::string prefix = makeTempDir();
    ChildResult in =
        runProgram(CMAKE_COMMAND, {"--install", VESSELS_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(in.exitCode, 0) << in.out << in.err;
    const std::string file = metainfoFile(prefix + "/share/metainfo");
    ASSERT_FALSE(file.empty());
    const std::string xml = slurp(file);
    std::smatch id;
    ASSERT_TRUE(std::regex_search(xml, id, std::regex("<id>([^<]+)</id>")));
    EXPECT_EQ(fs::path(file).filename(), id[1].str() + ".metainfo.xml");
    EXPECT_TRUE(contains(xml, "<launchable type=\"desktop-id\">vessels.desktop</launchable>"));
    EXPECT_TRUE(fs::exists(prefix + "/share/applications/vessels.desktop"));

    // Valid as it stands: no error, no warning (no network here to fetch the
    // screenshot's address).
    ChildResult check = runTool({"appstreamcli", "validate", "--pedantic", "--no-net", file});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_FALSE(std::regex_search(check.out, std::regex("(^|\n)[EW]: "))) << check.out;

    // The screenshot the build rendered is the size the metadata gives, and
    // shows a picture, not a blank screen.
    Picture shot;
    ASSERT_TRUE(readPng(prefix + "/share/doc/vessels/screenshot.png", &shot));
    EXPECT_EQ(std::to_string(shot.w), attribute(xml, "image", "width"));
    EXPECT_EQ(std::to_string(shot.h), attribute(xml, "image", "height"));
    // v adds three channels, so a mean of 30 is 10 per channel. The second check is on the
    // standard deviation: a picture with v = 300 throughout passes the first but has a deviation
    // of 0. With no pixels both values are NaN and both checks fail.
    double sum = 0, sumSquares = 0;
    for (const Rgba &p : shot.px) {
        const double v = p.r + p.g + p.b;
        sum += v;
        sumSquares += v * v;
    }
    const double n = (double)shot.px.size(), mean = sum / n;
    EXPECT_GT(mean, 30.0) << "not black";
    EXPECT_GT(std::sqrt(sumSquares / n - mean * mean), 20.0) << "not one flat colour";
    fs::remove_all(prefix);
}

TEST(Package, EveryPlaceGivesTheSameVersion) {
    const std::string version = VESSELS_VERSION;
    EXPECT_EQ(runVessels({"--version"}).out, "vessels " + version + "\n");
    EXPECT_EQ(runVessels({"--help"}).out.rfind("vessels " + version + "\n", 0), 0u);
    EXPECT_TRUE(std::regex_search(
        slurp(VESSELS_BUILD_DIR "/packaging/vessels.6"),
        std::regex("^\\.TH VESSELS 6 [-0-9]+ \"vessels " + regexQuote(version) + "\"")));
    // No closing parenthesis, so a package revision may follow the version.
    EXPECT_EQ(slurp(VESSELS_BUILD_DIR "/packaging/changelog").rfind("vessels (" + version + ")", 0),
              0u);
    // The first release element with a version counts, so the newest has to come first in the
    // list.
    EXPECT_EQ(attribute(slurp(metainfoFile(VESSELS_BUILD_DIR "/packaging")), "release", "version"),
              version);
    // The package's Version field is checked with the package above.
}

}  // namespace
