/*
 * Draws numbers from one shared generator, default-seeded until Randomize() runs, and cuts paths
 * after their last separator.
 */
#include "vcl/runtime.h"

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
    if (n <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(generator());
}

std::string ExtractFilePath(const std::string &path)
{
    // "/a/b.txt" gives sep 2 and so "/a/"; "b.txt" gives npos and so "".
    const size_t sep = path.find_last_of(pathSeparators);
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

} // namespace vcl
