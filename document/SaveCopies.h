#pragma once
// Copies of files that in-place saves left behind (a save killed part-way,
// or old bytes that could not be written back): the user learns which file
// each belongs to and may put it back.
#include <string>

class IAppServices;

// Tells the user of each copy left behind (of every file, or of `target`
// alone) and offers to put it back in place of its file: Yes puts it back,
// No deletes it, Cancel keeps both and asks again next time. Nobody is asked
// when `mayAsk` is false (the program was started by another program) or a
// script or an automation call runs: the copy then stays, and the message
// says where it is and why it was not offered. Nor is a copy offered over
// a FIFO, device or folder that now stands at its file's path: it goes back
// only over a regular file or where no file is. Of several copies of one
// file (saves killed one after another) only the oldest is offered: the
// later ones hold only what the first kill left, and go with its answer
// (Yes and No delete them, Cancel keeps them). Returns how many copies were
// put back.
int OfferLeftSaveCopies(IAppServices& app, bool mayAsk, const std::string& target = {});
