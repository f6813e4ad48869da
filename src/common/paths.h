// The program's fixed names and the folders and files it reads and writes. Paths use "/"
// as separator and carry no trailing "/".
#ifndef COMMON_PATHS_H
#define COMMON_PATHS_H

#include <wx/string.h>

// "Velmora": the maker, heading of the toolbar and name of older versions' folder.
wxString GetMakerName();
// "Velmora+Backup+Harvest": the product name, words joined by "+".
wxString GetProductName();
// The product name with every "+" replaced by a space: "Velmora Backup Harvest".
wxString GetApplicationTitle();
// The program's version, "2.1.17".
wxString GetVersion();
// The four-digit year in which the program was built.
wxString GetBuildYear();

// The path cut before its last "/" (the whole path when it holds none).
wxString CutAtLastSlash(const wxString& path);

// Folders of the installation. Static operations only.
class AppUtil {
  public:
    virtual ~AppUtil() = default;

    // The folder that holds the running program (from the system, so that a program
    // started through PATH or a link still finds its folder).
    static wxString GetExecutableFolder();
    // The parent of the executable folder: the folder with option.cfg, Themes and Language.
    static wxString GetInstallFolder();
};

// The user's documents folder (the XDG documents folder, else the home folder); empty
// when neither can be had.
wxString GetDocumentsFolder();
// The folder of the program's settings: $XDG_CONFIG_HOME (when set to an absolute path,
// else ~/.config) + "/velmora-backup-harvest"; empty when there is no home folder. Asking
// creates nothing.
wxString GetSettingsFolder();
// Creates the settings folder and the levels above it that are missing, with mode 0700;
// true when the folder is there afterwards.
bool MakeSettingsFolder();
// settings folder + "/language.txt"; empty when there is no settings folder.
wxString GetLanguageFilePath();
// Where older versions kept the language: documents folder + "/Velmora files/Velmora
// Backup Harvest/language.txt". Read once when the settings hold no language yet, never
// written.
wxString GetOldLanguageFilePath();
// installation folder + "/option.cfg".
wxString GetOptionFilePath();
// installation folder + "/Themes/face.xml".
wxString GetSkinFilePath();
// installation folder + "/Themes/default.zip".
wxString GetThemeFilePath();
// installation folder + "/Language", the folder of the message catalogs.
wxString GetLanguageFolder();
// installation folder + "/template.html", the page template of the export.
wxString GetTemplateFilePath();

#endif
