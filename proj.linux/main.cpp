// The process's entry: the application delegate exists before main runs, so that the launch
// finds the one application already registered; main reads the command line and hands over to
// the platform launch.

#include <malloc.h>

#include <cstdio>
#include <string>

#include "AppController.h"
#include "AppDelegate.h"
#include "LaunchOptions.h"
#include "tovik/platform/linux/PlatformLog.h"

static AppDelegate s_sharedApplication;

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        // The error quotes the command line, which may hold anything: it is escaped as every log
        // line is.
        tovik::platformLog("%s", error.c_str());
        std::fputs(LaunchOptions::usage(argv[0]).c_str(), stderr);
        return 2;
    }
    if (options.showHelp) {
        std::fputs(LaunchOptions::usage(argv[0]).c_str(), stdout);
        return 0;
    }
    // llvmpipe allocates and frees several MB inside every frame; with glibc's defaults that
    // memory goes back to the kernel each time and page faults triple a frame's cost.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    return AppController::run(options);
}
