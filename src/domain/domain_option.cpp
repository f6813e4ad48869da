#include "domain/domain_option.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/uri.h>

#include "common/paths.h"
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

using Clock = std::chrono::steady_clock;

// The address of a plain HTTP URL; `host` is empty when the URL is not one.
struct HttpAddress {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

HttpAddress ParseHttp(const std::string& url) {
    HttpAddress address;
    const wxURI uri(wxString::FromUTF8(url));
    if (uri.GetScheme().Lower() != "http" || !uri.HasServer()) {
        return address;
    }
    address.host = uri.GetServer().ToStdString(wxConvUTF8);
    if (uri.HasPort()) {
        address.port = uri.GetPort().ToStdString(wxConvUTF8);
    }
    if (uri.HasPath()) {
        address.path = uri.GetPath().ToStdString(wxConvUTF8);
    }
    if (uri.HasQuery()) {
        address.path += "?" + uri.GetQuery().ToStdString(wxConvUTF8);
    }
    return address;
}

// A socket that closes itself.
class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Waits for `events` on the socket in short slices, so that a cancel is seen within one
// slice; false on a time-out, a cancel or an error.
bool WaitFor(int fd, short events, Clock::time_point deadline, const TaskControl* task) {
    for (;;) {
        if (task != nullptr && task->IsCancelled()) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int slice = static_cast<int>(std::min<long long>(left.count(), 50));
        const int ready = poll(&entry, 1, slice);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// A socket connected to the address within the limits; -1 when none could be.
int Connect(const HttpAddress& address, Clock::time_point deadline, const TaskControl* task) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) {
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
    for (const addrinfo* each = list.get(); each != nullptr; each = each->ai_next) {
        const int fd = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              each->ai_protocol);
        if (fd < 0) {
            continue;
        }
        if (connect(fd, each->ai_addr, each->ai_addrlen) == 0) {
            return fd;
        }
        if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline, task)) {
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                return fd;
            }
        }
        close(fd);
    }
    return -1;
}

// The body of a chunked answer; false when it is damaged.
bool Unchunk(const std::string& chunked, std::string* body) {
    size_t at = 0;
    for (;;) {
        const size_t lineEnd = chunked.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            return false;
        }
        const std::string sizeText = chunked.substr(at, lineEnd - at);
        char* end = nullptr;
        const unsigned long long size = std::strtoull(sizeText.c_str(), &end, 16);
        if (end == sizeText.c_str()) {
            return false;
        }
        at = lineEnd + 2;
        if (size == 0) {
            return true;
        }
        if (size > chunked.size() - at) {
            return false;
        }
        body->append(chunked, at, static_cast<size_t>(size));
        at += static_cast<size_t>(size) + 2;
        if (at > chunked.size()) {
            return false;
        }
    }
}

DomainOption* programOption = nullptr;

}  // namespace

DomainOption* GetDomainOption() {
    return programOption;
}

void SetDomainOption(DomainOption* option) {
    programOption = option;
}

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

TaskHandle DomainOption::CheckForUpdate(const WeakTarget& target, const UpdateLimits& limits) {
    if (update_.IsRunning()) {
        return update_;
    }
    const std::string address = updateAddress_.ToStdString(wxConvUTF8);
    if (address.empty() || !wxURI(updateAddress_).HasScheme() ||
        !wxURI(updateAddress_).HasServer()) {
        return TaskHandle();
    }
    // The application title is read here, on the window thread, and copied for the worker.
    const std::string title = GetApplicationTitle().ToStdString(wxConvUTF8);
    update_ = StartTask(target, [address, title, limits](TaskControl& task) {
        const std::string body = FetchHttp(address, limits, &task);
        if (task.IsCancelled()) {
            return;
        }
        wxString version;
        if (!body.empty()) {
            wxLogNull noLog;
            wxXmlDocument document;
            wxMemoryInputStream stream(body.data(), body.size());
            if (document.Load(stream, "UTF-8") && document.GetRoot() != nullptr) {
                version = FindVersion(document, wxString::FromUTF8(title));
            }
        }
        auto* event = new wxCommandEvent(EVT_UPDATE_RESULT, 0);
        event->SetString(version.Clone());
        task.Target().Queue(event);
    });
    return update_;
}

std::string DomainOption::FetchHttp(const std::string& url, const UpdateLimits& limits,
                                    const TaskControl* task) {
    const HttpAddress address = ParseHttp(url);
    if (address.host.empty()) {
        return std::string();
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point total = start + limits.total;
    const Clock::time_point connected = std::min(total, start + limits.connect);
    Socket socket(Connect(address, connected, task));
    if (socket.get() < 0) {
        return std::string();
    }
    const std::string request = "GET " + address.path + " HTTP/1.0\r\nHost: " + address.host +
                                "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
        if (!WaitFor(socket.get(), POLLOUT, total, task)) {
            return std::string();
        }
        const ssize_t put =
            send(socket.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return std::string();
        }
        sent += put > 0 ? static_cast<size_t>(put) : 0;
    }
    std::string answer;
    char block[4096];
    for (;;) {
        if (!WaitFor(socket.get(), POLLIN, total, task)) {
            return std::string();
        }
        // Never more than one byte past the limit is read, whatever the server sends.
        const size_t room = std::min(sizeof block, limits.maxBytes + 1 - answer.size());
        const ssize_t got = recv(socket.get(), block, room, 0);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            return std::string();
        }
        answer.append(block, static_cast<size_t>(got));
        if (answer.size() > limits.maxBytes) {
            return std::string();
        }
    }
    const size_t headerEnd = answer.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
        return std::string();
    }
    const std::string header = answer.substr(0, headerEnd);
    // "HTTP/1.x 200 ..."
    const size_t space = header.find(' ');
    if (header.compare(0, 5, "HTTP/") != 0 || space == std::string::npos ||
        header.compare(space + 1, 3, "200") != 0) {
        return std::string();
    }
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string rest = answer.substr(headerEnd + 4);
    if (lower.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
        std::string body;
        return Unchunk(rest, &body) ? body : std::string();
    }
    return rest;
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

wxString DomainOption::ReadLatestVersion(const std::string& bytes) {
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return ReadLatestVersion(stream);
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
