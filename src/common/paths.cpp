// Fixed names and folders of the program.
#include "common/paths.h"

#include <sys/stat.h>
#include <sys/types.h>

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

wxString GetUserDataFolder() {
    const wxString maker = GetDocumentsFolder() + "/" + GetMakerName() + " files";
    // An existing folder stays as it is; a failure shows later as a language file that
    // cannot be written.
    mkdir(maker.utf8_str(), 0777);
    const wxString folder = maker + "/" + GetApplicationTitle();
    mkdir(folder.utf8_str(), 0777);
    return folder;
}

wxString GetLanguageFilePath() {
    return GetUserDataFolder() + "/language.txt";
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
