// The recovery run of the kind screen: the checked items of the kind shown go to a folder
// the user chooses, written by an export worker while the screen stays usable. A screen
// that goes cancels its runs; a cancelled run leaves no partial file.
#include <wx/dirdlg.h>
#include <wx/intl.h>

#include "common/paths.h"
#include "common/events.h"
#include "common/task_thread.h"
#include "domain/domain_export.h"
#include "domain/kind_obj.h"
#include "window/base/sk_word_button.h"
#include "window/content/screen_common.h"
#include "window/content/sk_recovery_kind_window.h"
#include "window/content/task_relay.h"

void SkRecoveryKindWindow::OnRecover(wxCommandEvent& /*event*/) {
    std::vector<int32_t> indices;
    CollectChecked(&indices);
    if (indices.empty()) {
        ShowScreenMessage(_("No item selected!"));
        return;
    }
    wxString folder;
    if (!AskOutputFolder(&folder) || device_ == nullptr) {
        return;
    }
    if (exports_running_ == 0) {
        exports_.clear();
    }
    exports_.push_back(std::make_unique<TaskRelay>(this));
    ++exports_running_;
    const harvest::ExportTask work = harvest::DomainExport::NewTask(
        device_->lists[current_kind_], folder, current_kind_, std::move(indices));
    BeginBusy();
    back_button_->Disable();
    exports_.back()->Start(
        [work](TaskControl& task) { harvest::DomainExport::Run(task, work); });
}

bool SkRecoveryKindWindow::AskOutputFolder(wxString* folder) {
    // The dialog opens on the documents folder: on GTK a dialog without a folder opens on
    // the recently used files, where a folder typed into it cannot be accepted.
    wxDirDialog dialog(this, _("Select a output folder"), GetDocumentsFolder(), 0,
                       wxDefaultPosition, wxDefaultSize, wxDirDialogNameStr);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    *folder = dialog.GetPath();
    return true;
}

void SkRecoveryKindWindow::OnExportDone(wxThreadEvent& event) {
    const std::shared_ptr<harvest::ExportResult> result = TakePayload<harvest::ExportResult>(event);
    if (exports_running_ > 0) {
        // The relays go with the next recovery or the screen: one is delivering this event.
        --exports_running_;
    }
    EndBusy();
    // The run has ended (the gauge and Back show it); items it could not write are told
    // once, so that a partly failed recovery does not pass for a whole one.
    if (result && result->failed > 0) {
        ShowScreenMessage(wxString::Format(
            _("%d of the checked items could not be written to the output folder."),
            result->failed));
    }
}
