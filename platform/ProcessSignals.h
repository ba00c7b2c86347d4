#pragma once
// Signals that would end a program for what is only a failed write. A pipe
// whose reader has gone raises SIGPIPE at the next write, a file that grows
// past the file-size limit SIGXFSZ; both end the process by default, with
// every unsaved document. Ignored, the write fails instead (EPIPE, EFBIG)
// and the save reports why. Every program of the project calls this first
// thing in main; the savers call it too, for code that runs without one of
// them (tests, tools). A disposition the process was given on purpose (a
// handler) is kept.
void IgnoreWriteSignals();
