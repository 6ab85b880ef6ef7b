#include "production/corridor.h"

void drawCorridor(float, int) {}
