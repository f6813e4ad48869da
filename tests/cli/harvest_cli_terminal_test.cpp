// harvest-cli on a terminal (a pseudo-terminal made by Python's pty module): the password of
// an encrypted backup is asked for with echo off, and export draws its progress bar on the
// standard error.
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "backup_builder.h"
#include "domain/python_reader.h"
#include "sample_backup.h"

namespace {

// Runs the program named in the input on a new pseudo-terminal, types the password when it
// is asked for, and prints the exit status and everything the terminal showed.
const char kTerminal[] = R"(import json, os, pty, sys
job = json.load(open(sys.argv[1]))
pid, fd = pty.fork()
if pid == 0:
    os.execve(job['program'], [job['program']] + job['arguments'], job['environment'])
shown = b''
typed = False
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
    if not typed and b'Password' in shown:
        os.write(fd, job['password'].encode() + b'\n')
        typed = True
_, status = os.waitpid(pid, 0)
print(json.dumps({'status': os.WEXITSTATUS(status), 'shown': shown.decode('utf-8', 'replace')}))
)";

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

TEST(HarvestCliTerminal, AsksForThePasswordWithoutEchoAndShowsProgress) {
    fixture::TempDir root;
    fixture::TempDir settings;
    fixture::WriteSampleBackups(root.Path());
    const std::string out = root.Path() + "out";
    const auto job = [&](const std::string& password, const std::string& folder) {
        return std::string("{\"program\": ") + Quoted(HARVEST_CLI) +
               ", \"arguments\": [\"export\", \"1-encrypted-ipad\", \"--root\", " +
               Quoted(root.Path()) + ", \"--out\", " + Quoted(out + folder) +
               "], \"environment\": {\"LANG\": \"C.UTF-8\", \"XDG_CONFIG_HOME\": " +
               Quoted(settings.Path()) + "}, \"password\": " + Quoted(password) + "}";
    };
    const rapidjson::Document right =
        testing_support::ReadBack(kTerminal, job(fixture::kSampleEncryptedPassword, "-right"));
    ASSERT_TRUE(right.IsObject());
    const std::string shown = right["shown"].GetString();
    EXPECT_EQ(right["status"].GetInt(), 0) << shown;
    EXPECT_NE(shown.find("Password of the backup \"Work iPad\": "), std::string::npos) << shown;
    EXPECT_EQ(shown.find(fixture::kSampleEncryptedPassword), std::string::npos)
        << "the typed password is not echoed: " << shown;
    EXPECT_NE(shown.find("] 100%"), std::string::npos) << "the progress bar: " << shown;
    EXPECT_NE(shown.find("Items written to the folder: "), std::string::npos) << shown;

    const rapidjson::Document wrong = testing_support::ReadBack(kTerminal, job("not-it", "-wrong"));
    ASSERT_TRUE(wrong.IsObject());
    EXPECT_EQ(wrong["status"].GetInt(), 3) << wrong["shown"].GetString();
}

}  // namespace
