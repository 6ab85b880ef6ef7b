// End of frame: final composite and buffer swap (moskEndFrame).
#pragma once
#include "engine/compositing.h"
