#pragma once

class CQelApp;

// At start: copies of files that in-place saves killed part-way left in the
// cache folder are offered back to the user. Started by another program
// (automation), nobody is asked: each copy stays and what was found goes to
// the error output, with where the copy is.
void OfferLeftSaveCopiesAtStart(CQelApp& app);
