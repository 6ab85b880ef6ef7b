#include "production/frame_history.h"

#include "music/music.h"
#include "production/director.h"
#include "production/opening_tunnel.h"
#include "production/overlay_layer.h"
#include "production/passes.h"
#include "production/shrine_growth.h"

// A growth's first segment is born at growth time 1000 and every later one
// after its parent, so a frame that asks for an earlier time finds the
// first segment unborn and starts the growth over before drawing any of it
// (growSegment).
static const double growthBirth = 1000.0;

// Frames that draw the previous frame's copy into their own: the pulse
// echo, the sea flight's feedback and the sphere-mapped reflections. A
// pulse of 0 or less draws the echo at intensity 0 (clamped), which leaves
// every byte as it is.
static bool readsFrameCopy(const FrameValues &v, SceneId scene) {
    if (scene == SceneTunnelFlight || scene == SceneBlastField || scene == SceneSeaFlight)
        return true;
    return v.pulse > 0;
}

static void keptByScene(const SceneChoice &c, FrameHistory *h) {
    const float *a = c.arg;
    switch (c.scene) {
    case SceneOpeningTunnel:
        // Until the gathering begins, every particle is placed afresh.
        h->writes[KeptOpeningTunnel] = true;
        h->restarts[KeptOpeningTunnel] = !(tunnelGatherAmount(2.0f * a[0] - 5.0f, 0) > 0.0f);
        break;
    case SceneWalker:
        // Starts afresh only on the first walker frame of a run, and then
        // from the legs' pose of set-up: nothing later restarts it.
        h->writes[KeptWalker] = h->reads[KeptWalker] = true;
        break;
    case SceneShrine:
        // The growth is drawn from U = 1.9 on (a[1] is U).
        if (a[1] > 1.9f) {
            h->writes[KeptShrineGrowth] = true;
            h->restarts[KeptShrineGrowth] = growthTime(a[1] - 1.9f) < growthBirth;
            h->reads[KeptShrineGrowth] = !h->restarts[KeptShrineGrowth];
        }
        break;
    case SceneOverlayLayer:
        // The camera is placed from the focus before the growth starts over.
        h->writes[KeptOverlayLayer] = h->reads[KeptOverlayLayer] = true;
        h->restarts[KeptOverlayLayer] = layerGrowthTime(a[0]) < growthBirth;
        break;
    default:
        break;
    }
}

FrameHistory frameHistoryNow(int finalVersion) {
    const float t = moskMusicTime();
    moskAnalyzeAudio();
    float c[4], s[4];
    envelopeAt(t, c);
    for (int i = 0; i < 4; i++) s[i] = spectrum[i];
    const FrameValues v = computeFrameValues(t, c, s, finalVersion);
    const SceneChoice choice = chooseScene(v, finalVersion);
    FrameHistory h = {};
    h.scene = choice.scene;
    keptByScene(choice, &h);
    h.writes[KeptFrameCopy] = true;
    h.reads[KeptFrameCopy] = readsFrameCopy(v, choice.scene);
    h.restarts[KeptFrameCopy] = !h.reads[KeptFrameCopy];
    // The backdrop shows the overlay layer from its focus without growing it.
    float amount;
    if (backdropAmount(t, v.glowAdd, v.c[1], &amount)) h.reads[KeptOverlayLayer] = true;
    return h;
}
