#pragma once
// The element classes register themselves by name when their object files
// are linked. Loading a parent calls this so that every element class a
// stored layout may name is linked into the program.

void EnsureElementClassesLinked();
