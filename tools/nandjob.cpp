// The job runner's command line; the work is in Runner.cpp.
#include <iostream>

#include "Runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return nandjob::NandjobMain(args, std::cout, std::cerr);
}
