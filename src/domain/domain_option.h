// The web addresses the program opens or reads, from the options file that ships with it,
// and the update check that reads the newest published version from the update description.
#ifndef DOMAIN_DOMAIN_OPTION_H
#define DOMAIN_DOMAIN_OPTION_H

#include <wx/event.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

class DomainOption {
  public:
    // Values start empty; nothing is read until Load.
    explicit DomainOption(const wxString& path);
    virtual ~DomainOption() = default;

    // True when the options file exists, reads as XML and has a root element.
    bool Open();
    // Reads the seven values by position; true only when all seven were there (the values
    // read before a missing one stay).
    bool Load();

    wxString GetHelpPage() const { return helpPage_; }
    wxString GetSupportPage() const { return supportPage_; }
    wxString GetHomePage() const { return homePage_; }
    // The fifth value followed by "-update.xml".
    wxString GetUpdateAddress() const { return updateAddress_; }

    // Fetches the update description (blocking) and queues EVT_UPDATE_RESULT with the
    // newest version, or with an empty text when it could not be read, to the application's
    // top window. Sends nothing when the address is not a usable URL. Window thread only.
    void CheckForUpdate();
    // The same with the event queued to `target`.
    void CheckForUpdate(wxEvtHandler* target);

    // The version published for the application title in the update description read from
    // `stream`; empty when the stream or the XML cannot be read or does not name it.
    static wxString ReadLatestVersion(wxInputStream& stream);
    // The value of the attribute after the last one, in any entry of the root, whose value is
    // `title` (exact); empty when there is none.
    static wxString FindVersion(const wxXmlDocument& document, const wxString& title);
    // Orders two version texts by their dotted parts, each compared as a number (2.1.9 is
    // older than 2.1.17; a missing part counts as 0): negative when `a` is older than `b`,
    // 0 when they are the same version, positive when `a` is newer.
    static int CompareVersions(const wxString& a, const wxString& b);

  private:
    wxString path_;
    wxXmlDocument document_;
    wxString helpPage_;
    wxString value2_;
    wxString supportPage_;
    wxString value4_;
    wxString updateAddress_;
    wxString homePage_;
    wxString value7_;
};

#endif
