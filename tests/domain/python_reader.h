// Runs a real reader of a file format (a Python module of the machine) on what a writer
// wrote: the bytes go into a temporary folder with a small script, python3 runs as a
// process, and what it prints (JSON) comes back parsed.
#ifndef TESTS_DOMAIN_PYTHON_READER_H
#define TESTS_DOMAIN_PYTHON_READER_H

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "backup_builder.h"

namespace testing_support {

// Debian's interpreter, the one its python3-* packages install their modules for (a python3
// found first on PATH may be another one).
constexpr char kPython[] = "/usr/bin/python3";

// True when python3 can import `module`.
inline bool HavePythonModule(const char* module) {
    const std::string command =
        std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Skips the running test, naming the package, when python3 lacks `module`.
#define SKIP_WITHOUT_PYTHON_MODULE(module, package)                                          \
    if (!testing_support::HavePythonModule(module)) {                                        \
        GTEST_SKIP() << "python3 module " << (module) << " is missing (Debian " << (package) \
                     << ", installed by scripts/setup)";                                     \
    }

// The output of `script` run by python3 with the path of a file holding `bytes` as its one
// argument; ok is false when python3 ends with an error (its message is in `output`).
struct PythonRun {
    bool ok = false;
    std::string output;
};

inline PythonRun RunPythonReader(const std::string& script, const std::string& bytes) {
    fixture::TempDir folder;
    fixture::WriteFile(folder.Path() + "input", bytes);
    fixture::WriteFile(folder.Path() + "reader.py", script);
    // The paths are the test's own temporary folder: no outside text reaches the command.
    const std::string command = std::string(kPython) + " '" + folder.Path() + "reader.py' '" +
                                folder.Path() + "input' 2>&1";
    PythonRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        run.output = "/usr/bin/python3 could not be started";
        return run;
    }
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, pipe)) > 0) {
        run.output.append(block, got);
    }
    const int status = pclose(pipe);
    run.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The reader's output parsed as JSON; a failed run or output that is no JSON fails the test
// and gives null.
inline rapidjson::Document ReadBack(const std::string& script, const std::string& bytes) {
    const PythonRun run = RunPythonReader(script, bytes);
    rapidjson::Document document;
    EXPECT_TRUE(run.ok) << run.output;
    if (!run.ok || document.Parse(run.output.c_str()).HasParseError()) {
        ADD_FAILURE() << "the reader printed no JSON: " << run.output;
        document.SetNull();
    }
    return document;
}

}  // namespace testing_support

#endif
