/*
 * Presents the finished picture by passing the swap to the platform layer.
 */
#include "engine/frame.h"

#include "platform/platform.h"

void moskEndFrame() { platSwapBuffers(); }
