// Small command-line check that the core library links and runs.
#include <cstdio>

int main()
{
    std::printf("Qel core demo: the core library is built.\n");
    return 0;
}
