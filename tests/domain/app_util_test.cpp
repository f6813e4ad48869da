// Fixed names and the folders of the installation and of the user.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <wx/init.h>

#include "common/paths.h"
#include "backup_builder.h"

namespace {

// wxStandardPaths needs the library initialised.
class WxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};
::testing::Environment* const kWx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string result = resolved;
    free(resolved);
    return result;
}

// Points HOME and the XDG configuration at a fresh folder for one test.
class UserFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        Keep("HOME");
        Keep("XDG_CONFIG_HOME");
        home_ = dir_.Path().substr(0, dir_.Path().size() - 1);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.first) {
                setenv(name.c_str(), value.second.c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void Keep(const std::string& name) {
        const char* value = getenv(name.c_str());
        saved_.push_back({name, {value != nullptr, value != nullptr ? value : ""}});
    }

    fixture::TempDir dir_;
    std::string home_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

TEST(FixedNames, AreTheProgramsOwn) {
    EXPECT_EQ(GetMakerName(), "Velmora");
    EXPECT_EQ(GetProductName(), "Velmora+Backup+Harvest");
    EXPECT_EQ(GetApplicationTitle(), "Velmora Backup Harvest");
    EXPECT_EQ(GetVersion(), "2.1.17");
    const wxString year = GetBuildYear();
    ASSERT_EQ(year.length(), 4u);
    long value = 0;
    ASSERT_TRUE(year.ToLong(&value));
    EXPECT_GE(value, 2024);
}

TEST(CutAtLastSlash, CutsBeforeTheLastSlash) {
    EXPECT_EQ(CutAtLastSlash("/opt/Apps/Tool/bin/harvest"), "/opt/Apps/Tool/bin");
    EXPECT_EQ(CutAtLastSlash(CutAtLastSlash("/opt/Apps/Tool/bin/harvest")), "/opt/Apps/Tool");
    EXPECT_EQ(CutAtLastSlash("/harvest"), "");
    EXPECT_EQ(CutAtLastSlash("harvest"), "harvest");
}

TEST(InstallFolder, IsTheParentOfTheProgramsFolder) {
    // Test programs live in build/bin beside the program, so the installation folder is
    // the build folder, which holds the catalogs.
    const std::string install = AppUtil::GetInstallFolder().utf8_string();
    EXPECT_EQ(RealPath(install), RealPath(HARVEST_BUILD_DIR));
    EXPECT_EQ(AppUtil::GetExecutableFolder(), AppUtil::GetInstallFolder() + "/bin");
    EXPECT_EQ(GetOptionFilePath(), AppUtil::GetInstallFolder() + "/option.cfg");
    EXPECT_EQ(GetSkinFilePath(), AppUtil::GetInstallFolder() + "/Themes/face.xml");
    EXPECT_EQ(GetThemeFilePath(), AppUtil::GetInstallFolder() + "/Themes/default.zip");
    EXPECT_EQ(GetLanguageFolder(), AppUtil::GetInstallFolder() + "/Language");
    EXPECT_EQ(GetTemplateFilePath(), AppUtil::GetInstallFolder() + "/template.html");
    EXPECT_TRUE(IsFolder((GetLanguageFolder() + "/en").utf8_string()));
}

TEST_F(UserFolders, SettingsFolderIsUnderTheXdgConfigurationMadeForTheUserAlone) {
    const std::string expected = home_ + "/.config/velmora-backup-harvest";
    EXPECT_EQ(GetSettingsFolder().utf8_string(), expected);
    EXPECT_FALSE(IsFolder(expected)) << "asking creates nothing";
    EXPECT_EQ(GetLanguageFilePath().utf8_string(), expected + "/language.txt");

    ASSERT_TRUE(MakeSettingsFolder());
    for (const std::string& folder : {home_ + "/.config", expected}) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // An existing folder and what it holds stay as they are.
    fixture::WriteFile(expected + "/keep.txt", "kept");
    EXPECT_TRUE(MakeSettingsFolder());
    EXPECT_EQ(fixture::ReadFile(expected + "/keep.txt"), "kept");
}

TEST_F(UserFolders, SettingsFolderFollowsXdgConfigHomeWhenItIsAbsolute) {
    setenv("XDG_CONFIG_HOME", (home_ + "/elsewhere/deeper/").c_str(), 1);
    EXPECT_EQ(GetSettingsFolder().utf8_string(), home_ + "/elsewhere/deeper/velmora-backup-harvest");
    EXPECT_TRUE(MakeSettingsFolder());
    EXPECT_TRUE(IsFolder(home_ + "/elsewhere/deeper/velmora-backup-harvest"));

    // Relative or empty: not valid, the default holds.
    for (const char* value : {"relative/config", ""}) {
        setenv("XDG_CONFIG_HOME", value, 1);
        EXPECT_EQ(GetSettingsFolder().utf8_string(), home_ + "/.config/velmora-backup-harvest")
            << value;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetSettingsFolder().utf8_string(), home_ + "/.config/velmora-backup-harvest");

    // A file where the folder should be: the folder cannot be made.
    fixture::WriteFile(home_ + "/.config", "not a folder");
    EXPECT_FALSE(MakeSettingsFolder());
}

TEST_F(UserFolders, OlderLanguageFileFollowsTheDocumentsFolder) {
    EXPECT_EQ(GetDocumentsFolder().utf8_string(), home_);
    EXPECT_EQ(GetOldLanguageFilePath().utf8_string(),
              home_ + "/Velmora files/Velmora Backup Harvest/language.txt");
    mkdir((home_ + "/.config").c_str(), 0777);
    mkdir((home_ + "/Dokumente").c_str(), 0777);
    fixture::WriteFile(home_ + "/.config/user-dirs.dirs",
                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(GetDocumentsFolder().utf8_string(), home_ + "/Dokumente");
    EXPECT_EQ(GetOldLanguageFilePath().utf8_string(),
              home_ + "/Dokumente/Velmora files/Velmora Backup Harvest/language.txt");
    EXPECT_FALSE(IsFolder(home_ + "/Dokumente/Velmora files")) << "asking creates nothing";
}

}  // namespace
