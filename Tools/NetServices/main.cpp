// zorva-netservices facilitator|proxy|tester|master [options]: one of the outside
// services on 127.0.0.1, until its lifetime ends or it is told to stop.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Tools/NetServices/NetServices.h"

namespace
{
volatile bool gStop = false;
void Stop(int)
{
    gStop = true;
}
} // namespace

int main(int argc, char** argv)
{
    ServiceOptions options;
    const std::string error = ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), &options);
    if (!error.empty())
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::signal(SIGTERM, &Stop);
    std::signal(SIGINT, &Stop);
    return RunService(options, stdout, &gStop);
}
