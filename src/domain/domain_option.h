// The web addresses the program opens or reads, from the options file that ships with it,
// and the update check that reads the newest published version from the update description.
#ifndef DOMAIN_DOMAIN_OPTION_H
#define DOMAIN_DOMAIN_OPTION_H

#include <chrono>
#include <string>

#include <wx/event.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

#include "common/events.h"
#include "common/task_thread.h"

// How long the update check may take: to connect, and in all (connecting, sending, reading);
// and how much it reads at most (the answer's header and body together): a server that
// streams without end costs 64 KB and 10 s at most.
struct UpdateLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{10000};
    size_t maxBytes = 64 * 1024;
};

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

    // Starts a task that fetches the update description over plain HTTP and queues
    // EVT_UPDATE_RESULT with the newest version, or with an empty text when it could not be
    // read within the limits, to `target`. Sends nothing when the address is not a usable
    // URL or the task is cancelled (an empty handle is returned for an unusable address).
    // One check at a time: while one runs, another request starts nothing and gets the
    // running check's handle. Window thread.
    TaskHandle CheckForUpdate(const WeakTarget& target, const UpdateLimits& limits = {});

    // The body of an HTTP GET of `url` (http only) when the answer is 200 OK; empty on any
    // failure, on reaching a limit or when `task` is cancelled. Blocking; any thread.
    static std::string FetchHttp(const std::string& url, const UpdateLimits& limits,
                                 const TaskControl* task = nullptr);

    // The version published for the application title in the update description read from
    // `stream`; empty when the stream or the XML cannot be read or does not name it.
    static wxString ReadLatestVersion(wxInputStream& stream);
    // The same for the description's bytes.
    static wxString ReadLatestVersion(const std::string& bytes);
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
    TaskHandle update_;  // the last update check started
};

// The program's one options object, which the application object makes at start; null
// before that and after OnExit.
DomainOption* GetDomainOption();
// Installs the options object; the caller keeps ownership. Window thread only.
void SetDomainOption(DomainOption* option);

#endif
