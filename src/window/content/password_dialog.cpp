// The password dialog of an encrypted backup.
#include "window/content/password_dialog.h"

#include <string.h>

#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "window/base/msw/sk_static_text.h"
#include "window/content/line_breaker.h"

namespace {

// `text` in lines no wider than `width` in the label's font; a text without spaces (Japanese,
// Chinese) is broken between characters.
wxString LinesInWidth(const wxWindow& label, const wxString& text, int width) {
    const wxArrayString lines = BreakIntoLines(
        text, width, [&label](const wxString& line) { return label.GetTextExtent(line).GetWidth(); });
    return wxJoin(lines, '\n', '\0');
}

const int kMargin = 20;
const int kPromptTop = 48;
const int kFieldTop = 96;
const int kStatusTop = 134;
const int kStatusHeight = 44;
const int kGaugeTop = 186;
const int kGaugeHeight = 10;
const int kButtonGap = 10;
const wxColour kWarningColour(200, 30, 30);

// The GUI font, bold, at 10 points: the font of the About dialog's button.
wxFont BoldFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(10);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

// Overwrites the characters of a text before it is let go, so that a password does not stay
// behind in freed memory.
void WipeText(wxString& text) {
    for (wxString::iterator it = text.begin(); it != text.end(); ++it) {
        *it = wxUniChar(' ');
    }
    text.clear();
}

// A password as NUL-ended UTF-8, wiped when it goes. The worker reads it once.
class SecretBytes {
  public:
    explicit SecretBytes(const wxString& text) {
        wxCharBuffer utf8 = text.utf8_str();
        const size_t length = utf8.length();
        // Room for all of it at once: a buffer that grew would leave a copy behind.
        bytes_.reserve(length + 1);
        bytes_.assign(utf8.data(), utf8.data() + length);
        bytes_.push_back('\0');
        explicit_bzero(utf8.data(), length);
    }
    ~SecretBytes() { Wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* Data() const { return bytes_.data(); }
    void Wipe() { explicit_bzero(bytes_.data(), bytes_.size()); }

  private:
    std::vector<char> bytes_;
};

// A native button in the About dialog's font, sized to its label.
wxButton* NewButton(wxWindow* parent, wxWindowID id, const wxString& label) {
    auto* button = new wxButton(parent, id, label);
    button->SetFont(BoldFont());
    const wxSize text = button->GetTextExtent(label);
    const wxSize size(text.GetWidth() + 16, text.GetHeight() + 8);
    button->SetMinSize(size);
    button->SetSize(size);
    return button;
}

}  // namespace

PasswordDialog::PasswordDialog(BackupRecord* backup) : backup_(backup) {
    // OK checks the password instead of ending the dialog, as the About dialog's OK does.
    // (The handler is named as the base bound it, or wx finds no match.)
    Unbind(wxEVT_BUTTON, &PasswordDialog::OnEndButton, static_cast<AboutDialogBase*>(this),
           wxID_OK);
    Bind(wxEVT_BUTTON, &PasswordDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &PasswordDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_THREAD, &PasswordDialog::OnUnlocked, this, kEventBackupUnlocked);
    pulse_.SetOwner(this);
    Bind(wxEVT_TIMER, &PasswordDialog::OnPulse, this);
}

PasswordDialog::~PasswordDialog() {
    pulse_.Stop();
}

void PasswordDialog::CreateContent() {
    const int width = GetSize().GetWidth() - 2 * kMargin;

    prompt_ = new SkStaticText;
    prompt_->Create(this, wxID_ANY, _("This backup is encrypted. Enter its password to open it."),
                    wxPoint(kMargin, kPromptTop));
    prompt_->SetForegroundColour(*wxBLACK);
    prompt_->SetBackgroundBitmap(background_);
    prompt_->SetLabel(LinesInWidth(*prompt_, prompt_->GetLabel(), width));

    field_ = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(kMargin, kFieldTop),
                            wxSize(width, -1), wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    field_->Bind(wxEVT_TEXT_ENTER, &PasswordDialog::OnOk, this);

    status_ = new SkStaticText;
    status_->Create(this, wxID_ANY, wxString(), wxPoint(kMargin, kStatusTop),
                    wxSize(width, kStatusHeight), wxST_NO_AUTORESIZE);
    status_->SetBackgroundBitmap(background_);

    // The gauge of the kind screen's scan, moving to and fro while the password is checked.
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxPoint(kMargin, kGaugeTop),
                         wxSize(width, kGaugeHeight), wxBORDER_NONE | wxGA_HORIZONTAL);
    gauge_->Hide();
    field_->SetFocus();
}

void PasswordDialog::CreateButtons() {
    const wxSize size = GetSize();
    cancel_button_ = NewButton(this, wxID_CANCEL, _("Cancel"));
    const wxSize cancel = cancel_button_->GetSize();
    cancel_button_->Move(size.GetWidth() - cancel.GetWidth() - kMargin,
                         size.GetHeight() - cancel.GetHeight() - 40);
    ok_button_ = NewButton(this, wxID_OK, _("OK"));
    const wxSize ok = ok_button_->GetSize();
    ok_button_->Move(cancel_button_->GetPosition().x - kButtonGap - ok.GetWidth(),
                     size.GetHeight() - ok.GetHeight() - 40);
    SetEscapeId(wxID_CANCEL);
}

wxString PasswordDialog::GetStatusText() const {
    wxString text = status_ != nullptr ? status_->GetLabel() : wxString();
    // The line breaks of the wrapping are spaces of the text.
    text.Replace("\n", " ");
    return text;
}

void PasswordDialog::OnOk(wxCommandEvent& /*event*/) {
    if (checking_ || unlocked_ || !field_->IsEnabled()) {
        return;
    }
    wxString text = field_->GetValue();
    field_->Clear();
    auto secret = std::make_shared<SecretBytes>(text);
    WipeText(text);
    SetStatus(_("Checking the password..."), false);
    SetChecking(true);
    BackupRecord* backup = backup_;
    auto answer = std::make_shared<std::atomic<int>>(-1);
    answer_ = answer;
    unlock_ = StartTask(tasks_.Weak(), [backup, secret, answer](TaskControl& task) {
        // One call of the reader: it cannot stop half-way, so a cancel only drops the event.
        const int code = UnlockBackup(backup, secret->Data());
        secret->Wipe();
        answer->store(code);
        QueueThreadEvent(task.Target(), kEventBackupUnlocked, std::make_shared<int>(code));
    });
}

void PasswordDialog::OnCancel(wxCommandEvent& /*event*/) {
    Finish(wxID_CANCEL);
}

void PasswordDialog::OnUnlocked(wxThreadEvent& event) {
    const std::shared_ptr<int> code = TakePayload<int>(event);
    if (!code || !checking_) {
        return;
    }
    SetChecking(false);
    switch (*code) {
        case 0:
            unlocked_ = true;
            SetStatus(wxString(), false);
            Finish(wxID_OK);
            break;
        case 1:
            SetStatus(_("The password is wrong. Please try again."), true);
            field_->SetFocus();
            break;
        default:
            // No password can open it: only Cancel is left.
            SetStatus(_("The keys of this backup cannot be read, so it cannot be opened."), true);
            field_->Disable();
            ok_button_->Disable();
            cancel_button_->SetFocus();
            break;
    }
}

void PasswordDialog::OnPulse(wxTimerEvent& /*event*/) {
    gauge_->Pulse();
}

void PasswordDialog::SetStatus(const wxString& text, bool warning) {
    status_->SetForegroundColour(warning ? kWarningColour : *wxBLACK);
    status_->SetLabel(LinesInWidth(*status_, text, status_->GetSize().GetWidth()));
    status_->Refresh();
}

void PasswordDialog::SetChecking(bool checking) {
    checking_ = checking;
    // The field keeps the focus (a disabled one would lose it, and Escape with it); it only
    // takes no typing meanwhile.
    field_->SetEditable(!checking);
    ok_button_->Enable(!checking);
    gauge_->Show(checking);
    if (checking) {
        gauge_->Pulse();
        pulse_.Start(50);
    } else {
        pulse_.Stop();
        gauge_->SetValue(0);
    }
}

void PasswordDialog::Finish(int code) {
    pulse_.Stop();
    if (IsModal()) {
        EndModal(code);
    } else {
        Hide();
    }
}
