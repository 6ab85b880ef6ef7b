// Developer aids on a 1366 x 768 window: the built-in font, the
// information panel as drawn, screenshots read back, the full tick table.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/runstate.h"
#include "base/screen.h"
#include "engine/mosk.h"
#include "harness.h"
#include "shell/devaids.h"
#include "shell/loop.h"
#include "shell/options.h"
#include "shell/run.h"

namespace {

class DevAids : public ::testing::Test {
protected:
    static void SetUpTestSuite() { harnessOpenWindow({"--mode", "1366x768"}); }
    void SetUp() override {
        moskTestResetDevAids();
        moskTestResetInfoPanel();
        ASSERT_EQ(screenInfo.width, 1366);
        ASSERT_EQ(screenInfo.height, 768);
    }
};

uint32_t le32(const std::string &b, size_t at) {
    return (uint8_t)b[at] | (uint8_t)b[at + 1] << 8 | (uint8_t)b[at + 2] << 16 |
           (uint32_t)(uint8_t)b[at + 3] << 24;
}

// Rows of 4 pixels from the top, '#' set, as the panel shows them.
std::string glyphRows(uint32_t glyph) {
    std::string s;
    for (int bit = 0; bit < 32; bit++) {
        if (bit && bit % 4 == 0) s += ' ';
        s += (glyph >> (31 - bit) & 1) ? '#' : '.';
    }
    return s;
}

// Character i of panel line `line` read back from the panel image.
std::string panelCell(int line, int i) {
    uint32_t glyph = 0;
    for (int j = 0; j < 8; j++)
        for (int k = 0; k < 4; k++) {
            const unsigned char *px = &infoPanelImage[line * 4608 + j * 512 + k * 4 + i * 20];
            EXPECT_TRUE(px[0] == px[1] && px[1] == px[2] && px[2] == px[3]);
            if (px[0] == 255) glyph |= 1u << (31 - (4 * j + k));
        }
    return glyphRows(glyph);
}

TEST_F(DevAids, FontHasTheGivenGlyphsAnd63InAll) {
    EXPECT_EQ(glyphRows(moskFontGlyph('A')), ".... .#.. #.#. ###. #.#. #.#. .... ....");
    EXPECT_EQ(glyphRows(moskFontGlyph('0')), ".... .##. #.#. #.#. #.#. ##.. .... ....");
    int glyphs = 0;
    for (int c = 0; c < 256; c++) {
        bool expected =
            (c >= '0' && c <= '9') || c == '@' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(moskFontGlyph(c) != 0, expected) << c;
        glyphs += moskFontGlyph(c) != 0;
        // Atlas cell: the glyph in the left half, the right half empty.
        for (int j = 0; j < 8; j++)
            for (int k = 0; k < 8; k++) {
                int v = fontAtlas[(8 * (c / 16) + j) * 128 + 8 * (c % 16) + k];
                int want = k < 4 && (moskFontGlyph(c) >> (31 - (4 * j + k)) & 1) ? 255 : 0;
                ASSERT_EQ(v, want) << "code " << c << " row " << j << " column " << k;
            }
    }
    EXPECT_EQ(glyphs, 63);
}

TEST_F(DevAids, TimeLineAt12_5ShowsTheDigitsAndRow32) {
    moskResetState(nullptr);
    moskDrawInfoPanel(12.5f);
    // "time: 12.50  row:32"
    const std::string blank = glyphRows(0);
    EXPECT_EQ(panelCell(0, 0), glyphRows(moskFontGlyph('t')));
    EXPECT_EQ(panelCell(0, 4), blank) << "colon";
    EXPECT_EQ(panelCell(0, 6), glyphRows(moskFontGlyph('1')));
    EXPECT_EQ(panelCell(0, 7), glyphRows(moskFontGlyph('2')));
    EXPECT_EQ(panelCell(0, 8), blank) << "point";
    EXPECT_EQ(panelCell(0, 9), glyphRows(moskFontGlyph('5')));
    EXPECT_EQ(panelCell(0, 10), glyphRows(moskFontGlyph('0')));
    EXPECT_EQ(panelCell(0, 13), glyphRows(moskFontGlyph('r')));
    EXPECT_EQ(panelCell(0, 16), blank) << "colon";
    EXPECT_EQ(panelCell(0, 17), glyphRows(moskFontGlyph('3')));
    EXPECT_EQ(panelCell(0, 18), glyphRows(moskFontGlyph('2')));
    EXPECT_EQ(panelCell(0, 19), blank) << "end of the line";
    // Line 4: "zbuffer:N  stencil:M" of the real framebuffer.
    EXPECT_EQ(panelCell(4, 0), glyphRows(moskFontGlyph('z')));
}

// The panel drawn over a grey picture: its 128 x 128 pixels at the top left
// are the screen blend of the panel image, and only the 45 rows of the five
// lines differ from the grey.
TEST_F(DevAids, PanelDrawsItsFiveLinesAndLeavesTheRestOfThePicture) {
    moskResetState(nullptr);
    glClearColor(0.25f, 0.25f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    moskDrawInfoPanel(3.0f);
    std::vector<Rgba> px = readPixels(0, 768 - 128, 128, 128);
    int lit = 0, litBelow45 = 0, wrong = 0;
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            const Rgba &p = px[(size_t)(127 - y) * 128 + x];  // y from the top
            int v = infoPanelImage[(y * 128 + x) * 4];
            int want = (int)(v + 64 * (1 - v / 255.0) + 0.5);
            wrong += std::abs(p.r - want) > 3 || std::abs(p.g - want) > 3;
            lit += v > 0;
            litBelow45 += v > 0 && y >= 45;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 200) << "five lines of text";
    EXPECT_EQ(litBelow45, 0);
    double right[4];
    meanColour(128, 768 - 128, 64, 128, right);
    EXPECT_NEAR(right[0], 64, 1.5) << "nothing beside the panel";
}

TEST_F(DevAids, ScreenshotRowsPaddedAndDecodeAsThePicture) {
    // A picture with something in every corner: a gradient of quads.
    moskResetState(opaqueBlack);
    moskPushState();
    moskFlatMode(0);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f(-1, -1);
    glColor3f(0, 1, 0);
    glVertex2f(1, -1);
    glColor3f(0, 0, 1);
    glVertex2f(1, 1);
    glColor3f(1, 1, 1);
    glVertex2f(-1, 1);
    glEnd();
    moskPopState();
    std::vector<Rgba> shown = readPixels(0, 0, 1366, 768);

    std::string dir = makeTempDir();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    moskScreenshot();
    std::string bmp = slurp("qbx00000.bmp");
    ASSERT_EQ(chdir(cwd), 0);

    const size_t row = 4100;  // 1366 * 3 = 4098 bytes and 2 of fill
    ASSERT_EQ(bmp.size(), 54 + row * 768);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 2), bmp.size());
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 18), 1366u);
    EXPECT_EQ(le32(bmp, 22), 768u);
    EXPECT_EQ(le32(bmp, 34), row * 768);
    int wrong = 0;
    for (int y = 0; y < 768; y++) {  // bottom row first, as read back
        const char *r = &bmp[54 + row * y];
        for (int x = 0; x < 1366; x++) {
            const Rgba &p = shown[(size_t)y * 1366 + x];
            wrong += (uint8_t)r[3 * x] != p.b || (uint8_t)r[3 * x + 1] != p.g ||
                     (uint8_t)r[3 * x + 2] != p.r;
        }
        wrong += r[4098] != 0 || r[4099] != 0;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DevAids, TickTableKeepsTheFirst1024) {
    for (int i = 0; i < tickTableSize + 1; i++) moskRecordTick(i / 64.0f);
    ASSERT_EQ(tickCount, tickTableSize);
    EXPECT_EQ(ticktable[tickTableSize - 1], tickTableSize - 1);
    std::string dir = makeTempDir();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    moskWriteTicks();
    std::string ticks = slurp("ticks.inc");
    ASSERT_EQ(chdir(cwd), 0);
    size_t lines = 0;
    for (char c : ticks) lines += c == '\n';
    EXPECT_EQ(lines, tickTableSize + 2u);
    EXPECT_NE(ticks.find("\n 64*15 + 63,\n};\n"), std::string::npos) << "1023 is the last";
}

}  // namespace
