#include "production/fused_sprites.h"

#include "engine/postprogram.h"
#include "production/fused_builder.h"
#include "production/fused_passes.h"

bool drawFusedAddedSprites(Texture *texture, const float *scales, const float *intensities,
                           int count) {
    if (!fusedPassesActive() || !renderTarget) return false;
    const RenderFlags flags = BlendAdd | NoDepthTest | NoCull;
    const int w = (int)(renderTarget->width * renderTarget->scaleS),
              h = (int)(renderTarget->height * renderTarget->scaleT);
    const float area[4] = {(float)w, (float)h, 0, 0};
    PassBuilder b = passBuilder(w, h, area, false);
    GLint func = GL_ALWAYS;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
    const bool cut = glIsEnabled(GL_ALPHA_TEST) && func == GL_GREATER;
    for (int i = 0; i < count; i++)
        addSprite(&b, StepAdd, texture, flags,
                  drawSpriteTerm(texture, scales[i], scales[i], intensities[i]), cut);
    moskPushState();
    // The sum goes through the blending and the alpha test the sprites
    // would have met: a sum of alpha 0 is one of sprites all dropped.
    moskSetRenderFlags(flags);
    const unsigned int p =
        usePass(b, b.uvLine + "    ivec4 d = ivec4(0);\n", "    gl_FragColor = toColour(d);\n");
    drawPass(b, p);
    moskUsePostProgram(0);
    moskPopState();
    return true;
}
