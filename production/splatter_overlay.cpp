/*
 * Builds a list of full-picture sprites from tau alone, then draws it in order. The stripe
 * strength v both gates the stripe sprites and nudges the position and scale of several splatters.
 * Additive and multiplying sprites are mixed, so the list order affects the picture.
 */
#include "production/splatter_overlay.h"

#include <cmath>

#include "production/resources.h"

namespace {

const RenderFlags addFlags = BlendAdd | NoDepthTest | NoCull;
const RenderFlags multiplyFlags = BlendMultiply | NoDepthTest | NoCull;

SplatterSprite sprite(Texture *texture, float panS, float panT, float scaleX, float scaleY,
                      float angle, float intensity, RenderFlags flags) {
    return SplatterSprite{texture, panS, panT, scaleX, scaleY, angle, intensity, flags};
}

}  // namespace

float splatterStripes(float tau) {
    float v = (1.0f - 2.0f * tau) * (1.0f - 2.0f * tau);
    // Outside tau 0 to 1 the square exceeds 1 and is folded into a slow fall: tau = -0.5 gives 4,
    // which becomes 0.8125. It would pass below 0 beyond a square of 17, where the return clamps
    // it.
    if (v > 1.0f) v = 1.0625f - 0.0625f * v;
    return v > 0.0f ? v : 0.0f;
}

// At most seven entries are written, so splatterMaxSprites leaves one spare. At tau = 0 there are
// three, at tau = 0.2 all seven.
int splatterSprites(float tau, SplatterSprite *out) {
    float v = splatterStripes(tau);
    int n = 0;
    if (v > 0.0f)
        out[n++] = sprite(dataOverlayTexture, 0.0f, 0.0f, 0.1f, 1.0f + 0.25f * std::sin(4.0f * v),
                          0.0f, 0.35f * v, addFlags);
    if (tau > 0.045f)
        out[n++] = sprite(splatter2Texture, -0.65f, 0.1f, 0.575f + 0.0075f * tau,
                          0.65f + 0.005f * v, 0.0f, 1.0f, multiplyFlags);
    if (tau > 0.08f)
        out[n++] = sprite(splatter2Texture, 0.75f - 0.005f * v, -0.25f - 0.0025f * tau,
                          0.875f + 0.0075f * tau, 0.65f + 0.005f * v, 2.0f * tau + 231.0f, 1.0f,
                          multiplyFlags);
    if (tau > 0.0f)
        out[n++] = sprite(splatterTexture, -0.6f, 0.0f, 0.38f, 0.365f, 0.0f, 0.5f, addFlags);
    if (tau > 0.11f)
        out[n++] =
            sprite(splatter2Texture, -0.65f - 0.0025f * tau, 0.2f + 0.0035f * v,
                   0.875f + 0.005f * v, 0.65f + 0.0039f * tau, -3.0f * tau, 1.0f, multiplyFlags);
    // This one has no condition, so the list is never empty.
    out[n++] = sprite(bligsplatter2Texture, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, multiplyFlags);
    // The stripes come a second time, weaker, after the multiplying sprites, so those do not act
    // on this pass.
    if (v > 0.0f)
        out[n++] = sprite(dataOverlayTexture, 0.0f, 0.0f, 0.1f, 1.0f + 0.5f * std::sin(2.0f * v),
                          0.0f, 0.125f * v, addFlags);
    return n;
}

void drawSplatterOverlay(float tau) {
    SplatterSprite sprites[splatterMaxSprites];
    int n = splatterSprites(tau, sprites);
    for (int i = 0; i < n; i++) {
        const SplatterSprite &s = sprites[i];
        moskDrawSprite(s.texture, s.panS, s.panT, 1.0f, s.scaleX, s.scaleY, s.angle, s.intensity,
                       s.flags);
    }
}
