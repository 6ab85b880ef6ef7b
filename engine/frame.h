// End of frame: final composite and buffer swap.
#pragma once

void moskEndFrame();
