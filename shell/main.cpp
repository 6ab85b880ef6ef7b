/*
 * Hands the command line to moskRun and returns its exit code.
 */
#include "shell/run.h"

int main(int argc, char **argv) { return moskRun(argc, argv); }
