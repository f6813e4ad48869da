#include "domain/domain_option.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/url.h>
#include <wx/window.h>

#include "app/app_util.h"
#include "common/events.h"

namespace {

// The text of a node: its first text child's content; empty for none.
wxString ContentOf(const wxXmlNode* node) {
    return node->GetNodeContent();
}

// The dotted parts of a version text ("2.1.17" gives 2, 1, 17) as digit strings without
// leading zeros, so that numbers of any length compare; what follows the digits of a part is
// kept as its suffix.
struct VersionPart {
    wxString digits;
    wxString suffix;
};

std::vector<VersionPart> SplitVersion(const wxString& version) {
    std::vector<VersionPart> parts;
    wxString rest = version;
    rest.Trim(true).Trim(false);
    if (rest.empty()) {
        return parts;
    }
    for (;;) {
        const int dot = rest.Find('.');
        const wxString piece = dot == wxNOT_FOUND ? rest : rest.Left(dot);
        VersionPart part;
        size_t i = 0;
        while (i < piece.length() && piece[i] >= '0' && piece[i] <= '9') {
            ++i;
        }
        part.digits = piece.Left(i);
        while (part.digits.length() > 1 && part.digits[0] == '0') {
            part.digits.Remove(0, 1);
        }
        if (part.digits.empty()) {
            part.digits = "0";
        }
        part.suffix = piece.Mid(i);
        parts.push_back(part);
        if (dot == wxNOT_FOUND) {
            break;
        }
        rest = rest.Mid(dot + 1);
    }
    return parts;
}

int CompareParts(const VersionPart& a, const VersionPart& b) {
    if (a.digits.length() != b.digits.length()) {
        return a.digits.length() < b.digits.length() ? -1 : 1;
    }
    if (const int digits = a.digits.Cmp(b.digits)) {
        return digits < 0 ? -1 : 1;
    }
    // "1" before "1b": a part with a suffix counts as newer than the bare number.
    if (const int suffix = a.suffix.Cmp(b.suffix)) {
        return suffix < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace

DomainOption::DomainOption(const wxString& path) : path_(path) {}

bool DomainOption::Open() {
    if (!wxFileName::FileExists(path_)) {
        return false;
    }
    // A damaged file is the same as a missing one: no dialog, no message.
    wxLogNull noLog;
    return document_.Load(path_, "UTF-8") && document_.GetRoot() != nullptr;
}

bool DomainOption::Load() {
    if (!Open()) {
        return false;
    }
    const wxXmlNode* container = document_.GetRoot()->GetChildren();
    const wxXmlNode* node = container != nullptr ? container->GetChildren() : nullptr;
    wxString* values[] = {&helpPage_,      &value2_,   &supportPage_, &value4_,
                          &updateAddress_, &homePage_, &value7_};
    for (size_t position = 0; position < 7; ++position) {
        if (node == nullptr) {
            return false;
        }
        *values[position] = ContentOf(node);
        if (values[position] == &updateAddress_) {
            updateAddress_ += "-update.xml";
        }
        node = node->GetNext();
    }
    return true;
}

void DomainOption::CheckForUpdate() {
    CheckForUpdate(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
}

void DomainOption::CheckForUpdate(wxEvtHandler* target) {
    wxURL url(updateAddress_);
    if (updateAddress_.empty() || url.GetError() != wxURL_NOERR) {
        return;
    }
    auto* event = new wxCommandEvent(EVT_UPDATE_RESULT, 0);
    wxString version;
    {
        // A failed connection is reported through the event, not by the library's log.
        wxLogNull noLog;
        std::unique_ptr<wxInputStream> stream(url.GetInputStream());
        if (stream) {
            version = ReadLatestVersion(*stream);
        }
    }
    event->SetString(version);
    if (target == nullptr) {
        delete event;
        return;
    }
    target->QueueEvent(event);
}

wxString DomainOption::ReadLatestVersion(wxInputStream& stream) {
    if (!stream.IsOk()) {
        return wxString();
    }
    wxLogNull noLog;
    wxXmlDocument document;
    if (!document.Load(stream, "UTF-8") || document.GetRoot() == nullptr) {
        return wxString();
    }
    return FindVersion(document, GetApplicationTitle());
}

wxString DomainOption::FindVersion(const wxXmlDocument& document, const wxString& title) {
    wxString result;
    const wxXmlNode* root = document.GetRoot();
    if (root == nullptr) {
        return result;
    }
    for (const wxXmlNode* entry = root->GetChildren(); entry != nullptr; entry = entry->GetNext()) {
        for (const wxXmlAttribute* attribute = entry->GetAttributes(); attribute != nullptr;
             attribute = attribute->GetNext()) {
            if (attribute->GetNext() != nullptr && attribute->GetValue() == title) {
                result = attribute->GetNext()->GetValue();
                break;
            }
        }
    }
    return result;
}

int DomainOption::CompareVersions(const wxString& a, const wxString& b) {
    std::vector<VersionPart> left = SplitVersion(a);
    std::vector<VersionPart> right = SplitVersion(b);
    const VersionPart zero{"0", ""};
    const size_t count = std::max(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        const int order =
            CompareParts(i < left.size() ? left[i] : zero, i < right.size() ? right[i] : zero);
        if (order != 0) {
            return order;
        }
    }
    return 0;
}
