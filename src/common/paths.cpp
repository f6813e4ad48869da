// Fixed names and folders of the program.
#include "common/paths.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <string>

#include <wx/stdpaths.h>
#include <wx/utils.h>

#ifndef HARVEST_VERSION
#define HARVEST_VERSION "2.1.17"
#endif

wxString GetMakerName() {
    return "Velmora";
}

wxString GetProductName() {
    return "Velmora+Backup+Harvest";
}

wxString GetApplicationTitle() {
    wxString title = GetProductName();
    title.Replace("+", " ");
    return title;
}

wxString GetVersion() {
    return HARVEST_VERSION;
}

wxString GetBuildYear() {
    // __DATE__ reads "Mmm dd yyyy"; the year is its last word.
    const wxString date = __DATE__;
    return date.AfterLast(' ');
}

wxString CutAtLastSlash(const wxString& path) {
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND) {
        return path;
    }
    return path.Left(slash);
}

wxString AppUtil::GetExecutableFolder() {
    return CutAtLastSlash(wxStandardPaths::Get().GetExecutablePath());
}

wxString AppUtil::GetInstallFolder() {
    return CutAtLastSlash(GetExecutableFolder());
}

wxString GetDocumentsFolder() {
    wxString folder = wxStandardPaths::Get().GetDocumentsDir();
    if (folder.empty()) {
        folder = wxGetHomeDir();
    }
    while (folder.length() > 1 && folder.EndsWith("/")) {
        folder.RemoveLast();
    }
    if (folder == "/") {
        folder.clear();
    }
    return folder;
}

wxString GetSettingsFolder() {
    wxString config;
    // A relative XDG_CONFIG_HOME is not valid and is ignored.
    if (wxGetEnv("XDG_CONFIG_HOME", &config) && config.StartsWith("/")) {
        while (config.length() > 1 && config.EndsWith("/")) {
            config.RemoveLast();
        }
    } else {
        wxString home = wxGetHomeDir();
        while (home.EndsWith("/")) {
            home.RemoveLast();
        }
        if (home.empty()) {
            return wxString();
        }
        config = home + "/.config";
    }
    if (config == "/") {
        config.clear();
    }
    return config + "/velmora-backup-harvest";
}

bool MakeSettingsFolder() {
    const wxString folder = GetSettingsFolder();
    if (folder.empty()) {
        return false;
    }
    // Every missing level is made for the user alone; levels that exist keep their mode.
    const std::string path = folder.utf8_string();
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

wxString GetLanguageFilePath() {
    const wxString folder = GetSettingsFolder();
    return folder.empty() ? wxString() : folder + "/language.txt";
}

wxString GetOldLanguageFilePath() {
    const wxString documents = GetDocumentsFolder();
    return documents.empty() ? wxString()
                             : documents + "/" + GetMakerName() + " files/" +
                                   GetApplicationTitle() + "/language.txt";
}

wxString GetOptionFilePath() {
    return AppUtil::GetInstallFolder() + "/option.cfg";
}

wxString GetSkinFilePath() {
    return AppUtil::GetInstallFolder() + "/Themes/face.xml";
}

wxString GetThemeFilePath() {
    return AppUtil::GetInstallFolder() + "/Themes/default.zip";
}

wxString GetLanguageFolder() {
    return AppUtil::GetInstallFolder() + "/Language";
}

wxString GetTemplateFilePath() {
    return AppUtil::GetInstallFolder() + "/template.html";
}
