/*
 * Both functions share one generator, which repeats the same sequence on every run until
 * Randomize() seeds it.
 */
#include "vcl/random.h"

#include <chrono>
#include <random>

namespace vcl {

namespace {
std::mt19937 &generator()
{
    static std::mt19937 g;
    return g;
}
} // namespace

void Randomize()
{
    generator().seed(std::mt19937::result_type(std::chrono::system_clock::now().time_since_epoch().count()));
}

int Random(int n)
{
    // The distribution below needs an upper bound of at least 0.
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(generator());
}

} // namespace vcl
