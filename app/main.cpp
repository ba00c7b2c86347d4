/*
 * Passes the command line to RunQelProgram, whose result becomes the exit status.
 */
#include "app/QelApplication.h"

int main(int argc, char** argv) { return RunQelProgram(argc, argv); }
