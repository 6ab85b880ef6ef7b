/*
 * Folds the delay and reverb buses into the dry one, then turns that sum into a master at the
 * target loudness. The order matters: the echoes are rendered first because they also feed the
 * reverb, and each send buffer is freed once it has been summed, to keep peak memory low. The
 * cleaned sum stays untouched in `raw`, while each normalisation pass rebuilds `master` from it,
 * limits it and measures the result.
 */
#include "mixdown.h"

#include "effects.h"
#include "master.h"

#include <algorithm>

// Swapping with an empty temporary hands the storage back at once; clear() would keep the capacity
// allocated.
static void freeStereo(Stereo &s) {
    std::vector<float>().swap(s.l);
    std::vector<float>().swap(s.r);
}

// Hard silence before the lead-in and a short fade into silence at the tail.
static void cleanEdges(Stereo &s) {
    long n = (long)s.l.size();
    long lead = (long)(kLeadInSeconds * kRate);
    long fadeIn = kRate / 50;
    long tail = (long)(kTailSeconds * kRate);
    long fadeOut = kRate / 2;
    for (long i = 0; i < n; i++) {
        float g = 1.0f;
        if (i < lead)
            g = 0.0f;
        else if (i < lead + fadeIn)
            g = (float)(i - lead) / fadeIn;
        // Counts back from the last frame, which is 0. With a 0.5 s tail and a 0.5 s fade, the
        // music starts to fall 1 s before the end and is silent for the last half second. The
        // limiter only multiplies by a gain, so these zeros survive it.
        long fromEnd = n - 1 - i;
        if (fromEnd < tail)
            g = 0.0f;
        else if (fromEnd < tail + fadeOut)
            g *= (float)(fromEnd - tail) / fadeOut;
        s.l[i] *= g;
        s.r[i] *= g;
    }
}

void mixdown(MixBus &bus, Stereo *master, MasterReport *report) {
    long n = bus.frames;
    // Dotted-eighth echoes, darkened on each repeat; they also feed the hall.
    delayProcess(bus.delay, (float)(0.75 * kBeatSeconds), 0.42f, 3200.0f);
    for (long i = 0; i < n; i++) {
        bus.dry.l[i] += 0.55f * bus.delay.l[i];
        bus.dry.r[i] += 0.55f * bus.delay.r[i];
        bus.reverb.l[i] += 0.25f * bus.delay.l[i];
        bus.reverb.r[i] += 0.25f * bus.delay.r[i];
    }
    freeStereo(bus.delay);
    reverbProcess(bus.reverb, 0.88f, 0.45f);
    const float wet = 2.2f;
    for (long i = 0; i < n; i++) {
        bus.dry.l[i] += wet * bus.reverb.l[i];
        bus.dry.r[i] += wet * bus.reverb.r[i];
    }
    freeStereo(bus.reverb);
    std::vector<float>().swap(bus.duck);

    Stereo raw;
    // Swapping moves the buffers without a copy and leaves `bus.dry` empty.
    raw.l.swap(bus.dry.l);
    raw.r.swap(bus.dry.r);
    highPassProcess(raw, 28.0f);
    cleanEdges(raw);

    // The limiter lowers the loudness a little, so the make-up gain is
    // corrected by what the limited result measures, a few times.
    float ceiling = dbToGain(kCeilingDb);
    // A first guess that ignores the limiter: a mix measuring -20 LUFS gets 6.5 dB. If the limited
    // result then reads -14, the loop adds the missing 0.5 dB and tries 7 dB.
    double gainDb = kTargetLufs - loudnessIntegrated(raw);
    for (int pass = 0; pass < 3; pass++) {
        float g = dbToGain((float)gainDb);
        master->l.resize(n);
        master->r.resize(n);
        for (long i = 0; i < n; i++) {
            master->l[i] = raw.l[i] * g;
            master->r[i] = raw.r[i] * g;
        }
        limiterProcess(*master, ceiling, 0.12f);
        report->loudnessLufs = loudnessIntegrated(*master);
        // Stored before the correction below, so the report describes the pass that is actually in
        // `master`, even when the third one still misses the target.
        report->gainDb = (float)gainDb;
        if (std::fabs(report->loudnessLufs - kTargetLufs) < 0.1) break;
        gainDb += kTargetLufs - report->loudnessLufs;
    }
    // The floor keeps the logarithm finite for a silent master, which reports -180 dB.
    report->truePeakDb = 20.0f * std::log10(std::max(truePeak(*master), 1e-9f));
}
