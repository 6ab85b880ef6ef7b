// Start-up and the run the options ask for.
#pragma once

// Start-up up to a ready context and the base textures: options into the
// screen record, the setup dialog, the window (multisampled when chosen),
// the capability checks.
void moskInit();
// Entry point body; returns the process exit code.
int moskRun(int argc, char **argv);
