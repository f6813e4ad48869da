// Encrypted backups of both layouts, written by the fixture from the format, read through the
// library's C interface: after UnlockBackup every code answers exactly as the plain twin
// does; before it, and with a wrong password, nothing is shown; bad keys answer 2; no file
// is written anywhere.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup_builder.h"
#include "backupcore.h"
#include "sample_backup.h"

namespace fs = std::filesystem;

namespace {

const char kPassword[] = "correct horse";

// The XML of a tree with every mention of `folder` replaced by "<folder>/".
std::string TreeText(plist_t tree, const std::string& folder) {
    if (tree == nullptr) {
        return "(null)";
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &xml, &length);
    std::string text(xml, length);
    std::free(xml);
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
        text.replace(at, folder.size(), "<folder>/");
    }
    return text;
}

// The record of that device in a list; null when none.
BackupRecord* Find(BackupRecord* list, const char* device) {
    for (; list != nullptr; list = list->next) {
        if (list->deviceName != nullptr && std::string(list->deviceName) == device) {
            return list;
        }
    }
    return nullptr;
}

struct Twin {
    const char* name;
    const char* device;
    std::function<void(const std::string& root, const std::string& password)> write;
};

void PrintTo(const Twin& row, std::ostream* out) {
    *out << row.name;
}

const Twin kTwins[] = {
    {"sample_phone", "Sam's iPhone",
     [](const std::string& root, const std::string& password) {
         fixture::WriteSampleBackups(root, fixture::SimplePicture, password);
     }},
    {"phone_of_today", "Maya's iPhone 15",
     [](const std::string& root, const std::string& password) {
         fixture::WriteTodaysPhone(root, fixture::SimplePicture, password);
     }},
};

// Every code's tree of the device's backup under `home`, unlocked with `password` when given.
std::vector<std::string> AllTrees(const std::string& home, const char* device, const char* password,
                                  int* unlockAnswer) {
    fixture::ScopedDataHome scoped(home);
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    BackupRecord* record = Find(list, device);
    std::vector<std::string> trees;
    if (record != nullptr) {
        if (password != nullptr) {
            *unlockAnswer = UnlockBackup(record, password);
        }
        for (uint32_t code = 0; code < kKindCount; ++code) {
            plist_t tree = service->QueryKind(record, code);
            trees.push_back(TreeText(tree, record->folderPath));
            plist_free(tree);
        }
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
    return trees;
}

class EncryptedTwin : public testing::TestWithParam<Twin> {};

TEST_P(EncryptedTwin, AnswersEveryCodeAsThePlainTwinOnceUnlocked) {
    const Twin& twin = GetParam();
    fixture::ScopedTimeZone zone("Europe/Berlin");
    fixture::TempDir temp;
    const std::string plainHome = temp.Path() + "plain";
    const std::string lockedHome = temp.Path() + "locked";
    const std::string tmp = temp.Path() + "tmp/";
    twin.write(fixture::ScopedDataHome(plainHome).BackupRoot(), std::string());
    twin.write(fixture::ScopedDataHome(lockedHome).BackupRoot(), kPassword);
    const std::string digest = fixture::TreeDigest(lockedHome);
    fs::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("SQLITE_TMPDIR", tmp.c_str(), 1);

    int unused = 0;
    const std::vector<std::string> plain = AllTrees(plainHome, twin.device, nullptr, &unused);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kKindCount));
    // Locked: nothing, whatever the code.
    const std::vector<std::string> locked = AllTrees(lockedHome, twin.device, nullptr, &unused);
    ASSERT_EQ(locked.size(), static_cast<size_t>(kKindCount));
    for (uint32_t code = 0; code < kKindCount; ++code) {
        EXPECT_EQ(locked[code], "(null)") << code;
    }
    int answer = -1;
    const std::vector<std::string> wrong = AllTrees(lockedHome, twin.device, "wrong", &answer);
    EXPECT_EQ(answer, 1);
    for (uint32_t code = 0; code < kKindCount; ++code) {
        EXPECT_EQ(wrong[code], "(null)") << code;
    }
    const std::vector<std::string> opened = AllTrees(lockedHome, twin.device, kPassword, &answer);
    EXPECT_EQ(answer, 0);
    for (uint32_t code = 0; code < kKindCount; ++code) {
        EXPECT_NE(plain[code], "(null)") << code;
        EXPECT_GT(plain[code].size(), 200u) << code;
        EXPECT_EQ(opened[code], plain[code]) << "code " << code;
    }
    // The backup is byte for byte as it was, and nothing was written elsewhere.
    EXPECT_EQ(fixture::TreeDigest(lockedHome), digest);
    EXPECT_TRUE(fs::is_empty(tmp));
    unsetenv("TMPDIR");
    unsetenv("SQLITE_TMPDIR");
}

TEST_P(EncryptedTwin, CopiesAFileOutDecrypted) {
    const Twin& twin = GetParam();
    fixture::TempDir temp;
    const std::string plainHome = temp.Path() + "plain";
    const std::string lockedHome = temp.Path() + "locked";
    twin.write(fixture::ScopedDataHome(plainHome).BackupRoot(), std::string());
    twin.write(fixture::ScopedDataHome(lockedHome).BackupRoot(), kPassword);

    fixture::ScopedDataHome scoped(lockedHome);
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    BackupRecord* record = Find(list, twin.device);
    ASSERT_NE(record, nullptr);
    const int target = memfd_create("copy", MFD_CLOEXEC);
    ASSERT_GE(target, 0);
    plist_t tree = nullptr;
    std::string path;
    // Still locked: no copy.
    EXPECT_EQ(UnlockBackup(record, nullptr), 1);
    ASSERT_EQ(UnlockBackup(record, kPassword), 0);
    EXPECT_EQ(UnlockBackup(record, "anything"), 0);  // once unlocked, it stays so
    tree = service->QueryKind(record, kKindCameraRoll);
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(plist_array_get_size(tree), 0u);
    char* text = nullptr;
    plist_get_string_val(plist_dict_get_item(plist_array_get_item(tree, 0), "path"), &text);
    ASSERT_NE(text, nullptr);
    path = text;
    std::free(text);
    plist_free(tree);
    ASSERT_EQ(CopyBackedUpFile(record, path.c_str(), target), 0);
    const std::string stored = path.substr(std::string(record->folderPath).size());
    const std::string expected = fixture::ReadFile(
        fixture::ScopedDataHome(plainHome).BackupRoot() +
        fs::path(record->folderPath).parent_path().filename().string() + "/" + stored);
    std::string copied(expected.size() + 1, '\0');
    ASSERT_EQ(pread(target, &copied[0], copied.size(), 0), static_cast<ssize_t>(expected.size()));
    copied.resize(expected.size());
    EXPECT_EQ(copied, expected);
    // Not a file of this backup.
    EXPECT_EQ(CopyBackedUpFile(record, "Manifest.plist", target), -1);
    EXPECT_EQ(CopyBackedUpFile(record, "../x", target), -1);
    close(target);
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EncryptedTwin, testing::ValuesIn(kTwins),
                         [](const testing::TestParamInfo<Twin>& row) {
                             return std::string(row.param.name);
                         });

// Changes the Manifest.plist dictionary of a backup.
void EditManifestPlist(const std::string& folder, const std::function<void(plist_t)>& edit) {
    const std::string bytes = fixture::ReadFile(folder + "Manifest.plist");
    plist_t tree = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &tree);
    ASSERT_NE(tree, nullptr);
    edit(tree);
    fixture::WriteFile(folder + "Manifest.plist",
                       fixture::PlistBytes(tree, fixture::PlistFormat::kBinary));
    plist_free(tree);
}

void SetData(plist_t dict, const char* key, const std::string& bytes) {
    plist_dict_set_item(dict, key, plist_new_data(bytes.data(), bytes.size()));
}

struct BadKeysCase {
    const char* name;
    fixture::ManifestLayout layout;
    std::function<void(const std::string& folder)> damage;
    const char* password;
    int expected;
};

void PrintTo(const BadKeysCase& row, std::ostream* out) {
    *out << row.name;
}

class BadKeys : public testing::TestWithParam<BadKeysCase> {};

TEST_P(BadKeys, AnswersClearlyAndShowsNothing) {
    const BadKeysCase& row = GetParam();
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    fixture::BackupBuilder builder(home.BackupRoot(), "locked");
    builder.Layout(row.layout).DeviceName("Locked").EncryptWith(kPassword);
    builder.AddDatabase("HomeDomain", "Library/Notes/notes.sqlite",
                        "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZTITLE TEXT);"
                        "INSERT INTO ZNOTE VALUES (1, 'kept');");
    builder.Write();
    row.damage(builder.Folder());
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->isEncrypted, 1);
    EXPECT_EQ(UnlockBackup(list, row.password), row.expected);
    if (row.expected != 0) {
        for (uint32_t code = 0; code < kKindCount; ++code) {
            EXPECT_EQ(service->QueryKind(list, code), nullptr) << code;
        }
    }
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
}

const auto kFlat = fixture::ManifestLayout::kFlat;
const auto kDatabase = fixture::ManifestLayout::kDatabase;
void Nothing(const std::string&) {}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeys,
    testing::Values(
        BadKeysCase{"flat_right", kFlat, Nothing, kPassword, 0},
        BadKeysCase{"database_right", kDatabase, Nothing, kPassword, 0},
        BadKeysCase{"flat_wrong_password", kFlat, Nothing, "Correct horse", 1},
        BadKeysCase{"database_wrong_password", kDatabase, Nothing, "", 1},
        BadKeysCase{"null_password", kDatabase, Nothing, nullptr, 1},
        BadKeysCase{"no_key_bag", kDatabase,
                    [](const std::string& f) {
                        EditManifestPlist(
                            f, [](plist_t d) { plist_dict_remove_item(d, "BackupKeyBag"); });
                    },
                    kPassword, 2},
        BadKeysCase{"key_bag_not_data", kFlat,
                    [](const std::string& f) {
                        EditManifestPlist(f, [](plist_t d) {
                            plist_dict_set_item(d, "BackupKeyBag", plist_new_string("bag"));
                        });
                    },
                    kPassword, 2},
        BadKeysCase{"key_bag_cut_short", kFlat,
                    [](const std::string& f) {
                        EditManifestPlist(f, [](plist_t d) {
                            char* data = nullptr;
                            uint64_t length = 0;
                            plist_get_data_val(plist_dict_get_item(d, "BackupKeyBag"), &data,
                                               &length);
                            const std::string cut(data, static_cast<size_t>(length / 2));
                            std::free(data);
                            SetData(d, "BackupKeyBag", cut);
                        });
                    },
                    kPassword, 2},
        BadKeysCase{"key_bag_absurd_rounds", kFlat,
                    [](const std::string& f) {
                        EditManifestPlist(f, [](plist_t d) {
                            fixture::KeyBagOptions options;
                            options.dpic = 0xFFFFFFF0u;
                            std::string bag =
                                fixture::KeyBagItem("VERS", fixture::Be32(3)) +
                                fixture::KeyBagItem("UUID", std::string(16, 'u')) +
                                fixture::KeyBagItem("SALT", options.salt) +
                                fixture::KeyBagItem("ITER", fixture::Be32(10)) +
                                fixture::KeyBagItem("DPIC", fixture::Be32(options.dpic)) +
                                fixture::KeyBagItem("DPSL", options.dpsl) +
                                fixture::KeyBagItem("UUID", std::string(16, 'c')) +
                                fixture::KeyBagItem("CLAS", fixture::Be32(3)) +
                                fixture::KeyBagItem("WRAP", fixture::Be32(2)) +
                                fixture::KeyBagItem("WPKY", std::string(40, 'w'));
                            SetData(d, "BackupKeyBag", bag);
                        });
                    },
                    kPassword, 2},
        BadKeysCase{"no_manifest_key", kDatabase,
                    [](const std::string& f) {
                        EditManifestPlist(
                            f, [](plist_t d) { plist_dict_remove_item(d, "ManifestKey"); });
                    },
                    kPassword, 2},
        BadKeysCase{"manifest_key_of_a_missing_class", kDatabase,
                    [](const std::string& f) {
                        EditManifestPlist(f, [](plist_t d) {
                            SetData(d, "ManifestKey",
                                    fixture::StoredKey(77, std::string(40, '\x01')));
                        });
                    },
                    kPassword, 2},
        BadKeysCase{"manifest_key_short", kDatabase,
                    [](const std::string& f) {
                        EditManifestPlist(f, [](plist_t d) {
                            SetData(d, "ManifestKey",
                                    fixture::StoredKey(4, std::string(24, '\x01')));
                        });
                    },
                    kPassword, 2},
        BadKeysCase{"manifest_db_cut", kDatabase,
                    [](const std::string& f) {
                        const std::string bytes = fixture::ReadFile(f + "Manifest.db");
                        fixture::WriteFile(f + "Manifest.db", bytes.substr(0, bytes.size() - 5));
                    },
                    kPassword, 2}),
    [](const testing::TestParamInfo<BadKeysCase>& row) { return std::string(row.param.name); });

struct BadContentCase {
    const char* name;
    std::function<std::string(const std::string& encrypted)> damage;
};

void PrintTo(const BadContentCase& row, std::ostream* out) {
    *out << row.name;
}

class BadContent : public testing::TestWithParam<BadContentCase> {};

// A stored database that does not decrypt gives no notes and says the source is damaged;
// never garbage shown as data.
TEST_P(BadContent, GivesAnEmptyDamagedKind) {
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    fixture::BackupBuilder builder(home.BackupRoot(), "locked");
    builder.Layout(fixture::DefaultLayout()).DeviceName("Locked").EncryptWith(kPassword);
    const std::string stored =
        builder.AddDatabase("HomeDomain", "Library/Notes/notes.sqlite",
                            "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZTITLE TEXT);");
    builder.Write();
    fixture::WriteFile(stored, GetParam().damage(fixture::ReadFile(stored)));
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(UnlockBackup(list, kPassword), 0);
    int32_t rows = -1;
    EXPECT_EQ(KindStatus(list, kKindNotes, &rows), kKindSourceDamaged);
    EXPECT_EQ(rows, 0);
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadContent,
    testing::Values(BadContentCase{"not_a_block_multiple",
                                   [](const std::string& e) { return e.substr(0, e.size() - 3); }},
                    BadContentCase{"bad_padding",
                                   [](const std::string& e) {
                                       std::string d = e;
                                       d[d.size() - 1] = static_cast<char>(d[d.size() - 1] ^ 0x5a);
                                       return d;
                                   }},
                    BadContentCase{"size_past_content",
                                   [](const std::string& e) { return e.substr(0, e.size() - 32); }},
                    BadContentCase{"not_encrypted",
                                   [](const std::string&) {
                                       return std::string("SQLite format 3") +
                                              std::string(4081, '\0');
                                   }}),
    [](const testing::TestParamInfo<BadContentCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

struct CopyCase {
    const char* name;
    fixture::ManifestLayout layout;
    bool encrypted;
    size_t bytes;
    // Changes the stored copy; null leaves it.
    std::string (*damage)(const std::string& stored);
    bool copies;
};

void PrintTo(const CopyCase& row, std::ostream* out) {
    *out << row.name;
}

class CopyOut : public testing::TestWithParam<CopyCase> {};

// Media are copied a piece at a time (1 MiB): content of several pieces, not a multiple of
// the block, arrives whole; damaged content is refused.
TEST_P(CopyOut, WritesTheWholeFileOrRefuses) {
    const CopyCase& row = GetParam();
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    fixture::BackupBuilder builder(home.BackupRoot(), "backup");
    builder.Layout(row.layout).DeviceName("Copies");
    if (row.encrypted) {
        builder.EncryptWith(kPassword);
    }
    std::string plain(row.bytes, '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<char>((i * 7919) >> 3);
    }
    const std::string stored =
        builder.AddFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.MOV", plain);
    builder.Write();
    if (row.damage != nullptr) {
        fixture::WriteFile(stored, row.damage(fixture::ReadFile(stored)));
    }
    DataRecoveryService* service = CreateDataRecoveryService();
    BackupRecord* list = service->ScanBackups();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(UnlockBackup(list, kPassword), 0);
    const int target = memfd_create("copy", MFD_CLOEXEC);
    ASSERT_GE(target, 0);
    EXPECT_EQ(CopyBackedUpFile(list, stored.c_str(), target), row.copies ? 0 : -1);
    if (row.copies) {
        std::string copied(plain.size() + 1, '\0');
        ASSERT_EQ(pread(target, &copied[0], copied.size(), 0), static_cast<ssize_t>(plain.size()));
        copied.resize(plain.size());
        EXPECT_TRUE(copied == plain);
    }
    close(target);
    service->FreeBackupList(list);
    FreeiDeviceBackupService(service);
}

std::string CutLastByte(const std::string& s) {
    return s.substr(0, s.size() - 1);
}

std::string CutLastBlock(const std::string& s) {
    return s.substr(0, s.size() - 16);
}

std::string SpoilPadding(const std::string& s) {
    std::string d = s;
    d[d.size() - 1] = static_cast<char>(d[d.size() - 1] ^ 0x5a);
    return d;
}

constexpr size_t kLarge = (size_t{1} << 20) * 2 + 12345;

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyOut,
    testing::Values(CopyCase{"flat_encrypted_large", kFlat, true, kLarge, nullptr, true},
                    CopyCase{"database_encrypted_large", kDatabase, true, kLarge, nullptr, true},
                    CopyCase{"encrypted_one_piece_exactly", kDatabase, true, (size_t{1} << 20) - 1,
                             nullptr, true},
                    CopyCase{"encrypted_block_multiple", kFlat, true, 4096, nullptr, true},
                    CopyCase{"encrypted_empty", kFlat, true, 0, nullptr, true},
                    CopyCase{"plain_large", kDatabase, false, kLarge, nullptr, true},
                    CopyCase{"not_a_block_multiple", kDatabase, true, kLarge, CutLastByte, false},
                    CopyCase{"size_past_content", kFlat, true, kLarge, CutLastBlock, false},
                    CopyCase{"bad_padding", kDatabase, true, kLarge, SpoilPadding, false}),
    [](const testing::TestParamInfo<CopyCase>& row) { return std::string(row.param.name); });

}  // namespace
