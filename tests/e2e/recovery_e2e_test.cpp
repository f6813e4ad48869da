// A recovery as a person makes one, through the real program: items ticked in three kinds
// with switches between them, one Recover, and the folder read back: its sub-folders,
// index.html, and recovery.json whose digests and times match the copies; the pages opened
// in headless Chromium; the end-of-run message, whose other button opens the folder.
#include <sys/stat.h>

#include <fstream>

#include "domain/chromium_page.h"
#include "e2e/e2e_support.h"

namespace {

using namespace e2e;
using harvest::Contact;
using harvest::Sms;

std::string Sha256Sum(const std::string& path) {
    return Shell("sha256sum " + Quoted(path)).substr(0, 64);
}

std::string Encoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A copy of `page` beside it that marks every picture with its loaded width (data-w).
std::string WithPictureCheck(const std::string& page) {
    std::string html = fixture::ReadFile(page);
    html.insert(html.rfind("</body>"),
                "<script>document.querySelectorAll('img').forEach(function (i) {"
                "  i.loading = 'eager';"
                "  var mark = function () { i.setAttribute('data-w', String(i.naturalWidth)); };"
                "  if (i.complete) mark(); else i.addEventListener('load', mark);"
                "});</script>");
    const std::string copy = page.substr(0, page.rfind('/') + 1) + "check.html";
    fixture::WriteFile(copy, html);
    return copy;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(Recovery, ThreeKindsTickedAcrossSwitchesGoOutInOneRun) {
    ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is needed (scripts/setup)";
    ASSERT_FALSE(chromium_page::FindChromium().empty()) << "chromium is needed (scripts/setup)";
    LoadSkin(GetSkinFilePath());
    const Layout layout = MeasureLayout();

    const SampleRun run([](const std::string& root) { fixture::WriteSampleBackups(root); });
    const std::vector<std::shared_ptr<RecordList>>& sample = run.sample;
    ASSERT_TRUE(sample[kKindMessages] && sample[kKindContacts] && sample[kKindCameraRoll]);
    ASSERT_GE(sample[kKindCameraRoll]->Size(), 3u);

    // xdg-open stands in for the desktop: it keeps its arguments, one a line.
    const std::string bin = run.home + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0777), 0);
    const std::string opened = run.home + "/opened.txt";
    fixture::WriteFile(bin + "/xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + Quoted(opened) + "\n");
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
    const char* path = getenv("PATH");
    const std::string title = GetApplicationTitle().utf8_string();
    Program program(run.dataHome, run.home,
                    {"PATH=" + bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    SnapshotOnFailure snapshot;
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 1; })) << "the main frame";
    const std::string frameId = WindowsNamed(title)[0];
    const wxPoint origin = WindowRect(frameId).GetPosition();
    const auto at = [&](const wxPoint& p) { return origin + p; };
    const auto area = [&](const wxRect& r) {
        return wxRect(origin + r.GetPosition(), r.GetSize());
    };
    ASSERT_TRUE(WaitFor([&] { return Ink(area(layout.listRow[2])) > 50; })) << "rows are shown";
    Click(at(layout.listCell[0][1]));
    Click(at(layout.scanButton));
    const wxRect gaugeEnd(origin + layout.gauge.GetTopRight() - wxPoint(4, 0),
                          wxSize(4, layout.gauge.height));
    ASSERT_TRUE(WaitFor([&] { return Colour(gaugeEnd) > 0; })) << "the gauge reaches 100";
    Sleep(300);

    // Every thread, two contacts, two pictures of the camera roll; back to the threads and
    // to the contacts between them, which keeps every tick.
    Click(at(layout.kindItem[kKindMessages]));
    Sleep(300);
    Click(at(layout.checkAll));
    Click(at(layout.kindItem[kKindContacts]));
    Click(at(layout.listCheck[0]));
    Click(at(layout.listCheck[1]));
    Click(at(layout.kindItem[kKindCameraRoll]));
    ASSERT_TRUE(WaitFor([&] { return Colour(area(layout.photoArea[0][2])) > 100; }))
        << "the thumbnails arrive";
    Click(at(layout.photoCell[0][0]));
    Click(at(layout.photoCell[0][2]));
    Click(at(layout.kindItem[kKindMessages]));
    Click(at(layout.kindItem[kKindContacts]));
    Click(at(layout.recover));
    ChooseOutputFolder("~/notes-out");
    const std::string out = run.home + "/notes-out/";
    ASSERT_TRUE(WaitFor([&] { return IsFile(out + "recovery.json"); }, 60)) << "the run ends";

    // The end-of-run message; its other button, on the right of its two, opens the folder
    // through xdg-open.
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 2; })) << "the message";
    Sleep(500);
    for (const std::string& id : WindowsNamed(title)) {
        if (id != frameId) {
            const wxRect box = WindowRect(id);
            Click(wxPoint(box.x + box.width * 3 / 4, box.GetBottom() - 16));
        }
    }
    ASSERT_TRUE(WaitFor([&] { return WindowsNamed(title).size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return IsFile(opened); })) << "xdg-open was started";
    EXPECT_EQ(fixture::ReadFile(opened), out.substr(0, out.size() - 1) + "\n")
        << "the folder is its one argument";

    // The folder: three sub-folders, the index and the record.
    const size_t threads = sample[kKindMessages]->Size();
    rapidjson::Document record;
    record.Parse(fixture::ReadFile(out + "recovery.json").c_str());
    ASSERT_FALSE(record.HasParseError());
    EXPECT_EQ(record["run"]["written"].GetInt(), static_cast<int>(threads) + 4);
    EXPECT_EQ(record["run"]["not_written"].GetInt(), 0);
    std::vector<std::string> folders;
    for (const auto& kind : record["kinds"].GetArray()) {
        folders.push_back(kind["folder"].GetString());
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Camera Roll", "Contacts", "Messages"}));
    const std::string index = fixture::ReadFile(out + "index.html");
    EXPECT_NE(index.find("href=\"Camera%20Roll/\""), std::string::npos);
    EXPECT_NE(index.find("href=\"Messages/Messages.html\""), std::string::npos);
    int copies = 0;
    for (const auto& file : record["files"].GetArray()) {
        const std::string name = file["file"].GetString();
        struct stat info {};
        ASSERT_EQ(stat((out + name).c_str(), &info), 0) << name;
        EXPECT_EQ(file["sha256"].GetString(), Sha256Sum(out + name)) << name;
        if (file.HasMember("modified_unix")) {
            ++copies;
            EXPECT_EQ(info.st_mtime, file["modified_unix"].GetInt64()) << name;
            EXPECT_EQ(info.st_mtime, 1370000000) << "the time of the backup's record: " << name;
        }
    }
    EXPECT_GE(copies, 3) << "the two pictures and the threads' attachments";
    EXPECT_EQ(Shell("ls " + Quoted(out + "Camera Roll") + " | wc -l"), "2\n");

    // The pages: a number finds its contact with the name; the group thread names its
    // senders; an attached picture loads from its copy.
    const Contact* contact = sample[kKindContacts]->Get<Contact>(0);
    std::string number;
    for (const auto& value : contact->properties) {
        if (harvest::RecoveryPage::IsPhoneNumber(value.value.utf8_string())) {
            number = value.value.utf8_string();
            break;
        }
    }
    ASSERT_FALSE(number.empty());
    std::optional<std::string> dom = chromium_page::DumpDom(
        chromium_page::FileUrl(out + "Contacts/Contacts.html", "q=" + Encoded(number)));
    ASSERT_TRUE(dom.has_value());
    const size_t body = dom->find("<tbody id=\"rows\">");
    const std::string rows = dom->substr(body, dom->find("</tbody>", body) - body);
    EXPECT_EQ(Occurrences(rows, "<tr"), 1u);
    EXPECT_NE(rows.find("<td>" + contact->name.utf8_string() + "</td>"), std::string::npos) << rows;

    dom = chromium_page::DumpDom(
        chromium_page::FileUrl(WithPictureCheck(out + "Messages/Messages.html")));
    ASSERT_TRUE(dom.has_value());
    EXPECT_NE(dom->find("class=\"members\""), std::string::npos) << "a group thread";
    EXPECT_GT(Occurrences(*dom, "<span class=\"from\">"), 0u) << "senders are named";
    const size_t picture = dom->find("<img ");
    ASSERT_NE(picture, std::string::npos);
    const size_t width = dom->find("data-w=\"", picture);
    ASSERT_NE(width, std::string::npos);
    EXPECT_GT(std::atoi(dom->c_str() + width + 8), 0) << "the picture loads from its copy";

    EXPECT_TRUE(program.Running());
    program.Stop();
    EXPECT_EQ(fixture::TreeDigest(run.root), run.before) << "the backup is unchanged";
}

}  // namespace
