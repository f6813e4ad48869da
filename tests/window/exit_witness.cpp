// Preloaded into the program by the start-up tests: when the process ends through exit()
// (main returned, after the application's OnExit), and not through _exit() or a signal,
// it writes "exit" into the file named by EXIT_WITNESS_FILE.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((destructor)) void WitnessNormalExit() {
    const char* path = std::getenv("EXIT_WITNESS_FILE");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fputs("exit", file);
        std::fclose(file);
    }
}

}  // namespace
