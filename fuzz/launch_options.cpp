// The command line: the input is split at NUL bytes into arguments after the program's name.
// Any arguments are accepted or refused with a message; nothing crashes, and a refusal always
// says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "LaunchOptions.h"

namespace {
// More arguments than any real command line; each input parses at most this many.
constexpr size_t kMaxArguments = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"vantrel"};
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < kMaxArguments; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    if (!current.empty() && arguments.size() < kMaxArguments) arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    LaunchOptions options;
    std::string error;
    if (!options.parse(int(arguments.size()), argv.data(), &error) && error.empty()) std::abort();
    (void)LaunchOptions::usage(argv[0]);
    return 0;
}
