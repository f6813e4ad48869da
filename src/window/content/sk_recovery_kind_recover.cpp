// The recovery run of the kind screen: the ticked items of every kind go to a folder the
// user chooses, a sub-folder per kind, written by one worker while the screen stays usable
// and the gauge follows it. When it ends a message says what was written and what was not,
// and offers to open the folder. A screen that goes cancels the run; a cancelled run leaves
// no partial file.
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "common/events.h"
#include "common/paths.h"
#include "common/task_thread.h"
#include "domain/kind_obj.h"
#include "domain/recovery_run.h"
#include "window/base/sk_word_button.h"
#include "window/content/screen_common.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/task_relay.h"

#include <wx/gauge.h>

using harvest::FailReason;
using harvest::RecoveryResult;

namespace {

// The end-of-run text: what was written, and what was not with its reasons.
wxString SummaryOf(const RecoveryResult& result) {
    wxString text = wxString::Format(_("Items written to the folder: %d"), result.written);
    const int failed = result.FailedTotal();
    if (failed > 0) {
        text += "\n\n";
        text += wxString::Format(_("Items not written: %d"), failed);
        const auto reason = [&](FailReason why, const wxString& label) {
            const int count = result.failed[static_cast<size_t>(why)];
            if (count > 0) {
                text += "\n" + wxString::Format(label, count);
            }
        };
        reason(FailReason::kNoSpace, _("%d: no space left in the folder"));
        reason(FailReason::kNotWritable, _("%d: the folder is not writable"));
        reason(FailReason::kMissing, _("%d: missing in the backup"));
        reason(FailReason::kOther, _("%d: the run was stopped or the item is unreadable"));
    }
    int attachments = 0;
    for (const harvest::KindOutcome& kind : result.kinds) {
        attachments += kind.attachmentsMissing;
    }
    if (attachments > 0) {
        text += "\n\n" + wxString::Format(_("%d attached files of messages are missing in the "
                                            "backup; their messages are marked on the page."),
                                          attachments);
    }
    if (!result.indexPath.empty()) {
        text += "\n\n" + wxString(_("The folder holds index.html with links to every kind, "
                                      "and recovery.json, the record of the run."));
    }
    return text;
}

}  // namespace

void SkRecoveryKindWindow::OnRecover(wxCommandEvent& /*event*/) {
    const std::array<std::vector<int32_t>, kKindCount> ticked = TickedItems();
    bool any = false;
    for (const auto& ticks : ticked) {
        any = any || !ticks.empty();
    }
    if (!any) {
        ShowScreenMessage(_("No item selected!"));
        return;
    }
    if (recovery_) {
        ShowScreenMessage(_("A recovery is running; wait until it ends."));
        return;
    }
    wxString folder;
    if (!AskOutputFolder(&folder) || device_ == nullptr) {
        return;
    }
    const harvest::RecoveryTask work = harvest::RecoveryRun::NewTask(*device_, ticked, folder);
    recovery_ = std::make_unique<TaskRelay>(this);
    BeginBusy();
    gauge_->SetValue(0);
    back_button_->Disable();
    recovery_->Start([work](TaskControl& task) { harvest::RecoveryRun::Run(task, work); });
}

bool SkRecoveryKindWindow::AskOutputFolder(wxString* folder) {
    // The dialog opens on the documents folder: on GTK a dialog without a folder opens on
    // the recently used files, where a folder typed into it cannot be accepted.
    wxDirDialog dialog(this, _("Select an output folder"), GetDocumentsFolder(), 0,
                       wxDefaultPosition, wxDefaultSize, wxDirDialogNameStr);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    *folder = dialog.GetPath();
    return true;
}

void SkRecoveryKindWindow::OpenFolder(const wxString& folder) {
    // The folder is one argument of the program itself: no shell reads it.
    const wxString program = "xdg-open";
    const wchar_t* argv[] = {program.wc_str(), folder.wc_str(), nullptr};
    wxExecute(const_cast<wchar_t**>(argv), wxEXEC_ASYNC);
}

void SkRecoveryKindWindow::OnRecoveryProgress(wxThreadEvent& event) {
    const std::shared_ptr<harvest::RecoveryProgress> progress =
        TakePayload<harvest::RecoveryProgress>(event);
    if (progress && recovery_ && progress->total > 0) {
        gauge_->SetValue(progress->done * 100 / progress->total);
    }
}

void SkRecoveryKindWindow::OnRecoveryDone(wxThreadEvent& event) {
    const std::shared_ptr<RecoveryResult> result = TakePayload<RecoveryResult>(event);
    // The relay is delivering this event: it goes once the handler has returned.
    CallAfter([this] { recovery_.reset(); });
    EndBusy();
    if (!result) {
        return;
    }
    wxMessageDialog box(nullptr, SummaryOf(*result), GetApplicationTitle(),
                        wxYES_NO | wxNO_DEFAULT | wxCENTRE | (result->FailedTotal() > 0 ? wxICON_WARNING
                                                                          : wxICON_INFORMATION));
    // Return closes the box; opening the folder is the other button.
    box.SetYesNoLabels(_("Open the folder"), _("Close"));
    if (box.ShowModal() == wxID_YES) {
        OpenFolder(wxString::FromUTF8(result->outputFolder));
    }
}
