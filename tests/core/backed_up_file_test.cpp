// The one way backed-up files are opened: only a regular file inside the backup folder, no
// link followed inside it (the folder itself may be a link), no FIFO ever blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "backup_builder.h"
#include "backupcore.h"
#include "mbdb/backed_up_file.h"

namespace fs = std::filesystem;

namespace {

// One row of the table: what to put into the folder, which path to ask for and what the check must
// answer.
struct OpenCase {
    const char* name;
    // Makes what lies at "ab/stored" (or elsewhere) inside the folder `f`; `outside` is a
    // folder beside it.
    std::function<void(const std::string& f, const std::string& outside)> make;
    // Relative to the backup folder, and handed over unchanged, so rows can pass malformed paths.
    const char* stored;
    FileCheck expected;
};

// Googletest finds this by the type of the argument and names the row in failure messages, where
// it would otherwise print the raw bytes of the struct.
void PrintTo(const OpenCase& row, std::ostream* out) {
    *out << row.name;
}

class OpenInside : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenInside, OpensOnlyARegularFileInsideTheFolder) {
    fixture::TempDir temp;
    const std::string outside = temp.Path() + "outside/";
    const std::string real = temp.Path() + "real/";
    fs::create_directories(outside);
    fs::create_directories(real + "ab");
    // The content differs from the "inside" of the permitted files, so a link that was followed
    // would show in the bytes read.
    fixture::WriteFile(outside + "secret", "secret");
    GetParam().make(real, outside);
    // The backup folder is reached through a link, as users keep backups elsewhere.
    const std::string folder = temp.Path() + "linked/";
    fs::create_symlink(temp.Path() + "real", temp.Path() + "linked");

    // Starts with the value of success, so a call that fails without setting it is caught in every
    // row that expects a refusal.
    FileCheck check = FileCheck::kRegular;
    const int fd = OpenInsideFolder(folder, GetParam().stored, &check);
    EXPECT_EQ(check, GetParam().expected);
    // A descriptor and the answer kRegular must go together; neither may come without the other.
    EXPECT_EQ(fd >= 0, GetParam().expected == FileCheck::kRegular);
    if (fd >= 0) {
        std::string bytes;
        EXPECT_TRUE(ReadDescriptor(fd, 1024, &bytes));
        EXPECT_EQ(bytes, "inside");
        close(fd);
    }
    // The checks of presence answer the same, by the folder's path and from its open
    // descriptor, which they leave open.
    const bool regular = GetParam().expected == FileCheck::kRegular;
    // Starts at 0 and must still be 0 after a refusal, as checked below.
    uint64_t size = 0;
    EXPECT_EQ(RegularFileInside(folder, GetParam().stored, &size), regular);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    uint64_t sizeFromFd = 0;
    EXPECT_EQ(RegularFileInsideFolder(folderFd, GetParam().stored, &sizeFromFd), regular);
    // The second call on the same descriptor shows that the first neither closed it nor left it in
    // a state that changes the answer.
    EXPECT_EQ(RegularFileInsideFolder(folderFd, GetParam().stored, &sizeFromFd), regular);
    // "inside" has 6 bytes.
    EXPECT_EQ(size, regular ? 6u : 0u);
    EXPECT_EQ(sizeFromFd, size);
    // F_GETFD gives -1 for a closed descriptor, so this proves that it is still open.
    EXPECT_NE(fcntl(folderFd, F_GETFD), -1);
    close(folderFd);
    // The C interface answers the same, for a stored path or a full one.
    const int viaC = OpenBackedUpFile(folder.c_str(), (folder + GetParam().stored).c_str());
    EXPECT_EQ(viaC >= 0, GetParam().expected == FileCheck::kRegular);
    if (viaC >= 0) {
        close(viaC);
    }
}

// Two kinds of refusal are told apart: kNotRegular when something lies there that is no plain file
// or is reached by a link, kMissing when nothing is there or the path itself is malformed. The
// last function makes the test names, which googletest wants unique and of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenInside,
    testing::Values(
        OpenCase{"RegularFile",
                 [](const std::string& f, const std::string&) {
                     fixture::WriteFile(f + "ab/stored", "inside");
                 },
                 "ab/stored", FileCheck::kRegular},
        OpenCase{"Missing", [](const std::string&, const std::string&) {}, "ab/stored",
                 FileCheck::kMissing},
        // The older layout keeps files in the folder itself.
        OpenCase{"RegularFileInTheFolder",
                 [](const std::string& f, const std::string&) {
                     fixture::WriteFile(f + "stored", "inside");
                 },
                 "stored", FileCheck::kRegular},
        OpenCase{"LinkInTheFolder",
                 [](const std::string& f, const std::string& o) {
                     // The target exists and is a regular file, so the refusal can come only from
                     // the link.
                     fs::create_symlink(o + "secret", f + "stored");
                 },
                 "stored", FileCheck::kNotRegular},
        OpenCase{"DotDot", [](const std::string&, const std::string&) {}, "..",
                 FileCheck::kMissing},
        OpenCase{"LinkToAFileOutside",
                 [](const std::string& f, const std::string& o) {
                     fs::create_symlink(o + "secret", f + "ab/stored");
                 },
                 "ab/stored", FileCheck::kNotRegular},
        OpenCase{"LinkToAFileInside",
                 [](const std::string& f, const std::string&) {
                     fixture::WriteFile(f + "ab/other", "inside");
                     // A link is refused for being one, even when its target lies inside the
                     // folder.
                     fs::create_symlink(f + "ab/other", f + "ab/stored");
                 },
                 "ab/stored", FileCheck::kNotRegular},
        OpenCase{"LinkToDevZero",
                 [](const std::string& f, const std::string&) {
                     // Reading this device never reaches an end, so it must not be opened like a
                     // stored file.
                     fs::create_symlink("/dev/zero", f + "ab/stored");
                 },
                 "ab/stored", FileCheck::kNotRegular},
        OpenCase{"Fifo",
                 [](const std::string& f, const std::string&) {
                     // A plain open of a FIFO for reading waits until a writer comes. None comes
                     // here, so an open that blocks would hang the test.
                     ASSERT_EQ(mkfifo((f + "ab/stored").c_str(), 0600), 0);
                 },
                 "ab/stored", FileCheck::kNotRegular},
        OpenCase{"Folder",
                 [](const std::string& f, const std::string&) {
                     fs::create_directory(f + "ab/stored");
                 },
                 "ab/stored", FileCheck::kNotRegular},
        OpenCase{"SubfolderIsALink",
                 [](const std::string& f, const std::string& o) {
                     // The test has already made "ab" as a real folder, so it has to go before a
                     // link can take its name.
                     fs::remove_all(f + "ab");
                     // A proper file with the permitted content: only the link on the way to it is
                     // wrong, so checking the last component alone would let it through.
                     fixture::WriteFile(o + "stored", "inside");
                     fs::create_symlink(o, f + "ab");
                 },
                 "ab/stored", FileCheck::kNotRegular},
        OpenCase{"DotDotComponent",
                 [](const std::string& f, const std::string&) {
                     // The file exists and the system would resolve the path to it, so kMissing
                     // shows that ".." is refused by its form.
                     fixture::WriteFile(f + "ab/stored", "inside");
                 },
                 "ab/../ab/stored", FileCheck::kMissing},
        OpenCase{"EmptyComponent",
                 [](const std::string& f, const std::string&) {
                     // The system treats a double slash as a single one and would find this file;
                     // the empty component is refused all the same.
                     fixture::WriteFile(f + "ab/stored", "inside");
                 },
                 "ab//stored", FileCheck::kMissing}),
    [](const testing::TestParamInfo<OpenCase>& row) { return std::string(row.param.name); });

TEST(ReadDescriptor, RefusesAFileAboveTheBound) {
    fixture::TempDir temp;
    fixture::WriteFile(temp.Path() + "f", std::string(100, 'x'));
    // The third argument may be left out when the reason for a refusal does not matter.
    const int fd = OpenInsideFolder(temp.Path(), "f");
    ASSERT_GE(fd, 0);
    std::string bytes;
    // 100 bytes against a bound of 99: one byte too many makes the read fail, where cutting the
    // content short would hide the loss.
    EXPECT_FALSE(ReadDescriptor(fd, 99, &bytes));
    // The descriptor still belongs to the caller after a failed read.
    close(fd);
}

}  // namespace
