#include "production/scenes.h"

void sceneFlyby(float) {}
