// The pseudo-random generator the grid's refill picks phrases with.
#pragma once

namespace vcl {

// Seeds the generator from the clock; once for the program's life.
void Randomize();
// A uniform pseudo-random integer from 0 to n - 1; 0 when n is 0 or less.
int Random(int n);

} // namespace vcl
