// The fuzz targets' one check: a broken rule stops the run, naming the line that states it.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool condition, unsigned line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "rule broken at line %u\n", line);
    std::abort();
}
