#include "common/events.h"

wxDEFINE_EVENT(EVT_UPDATE_RESULT, wxCommandEvent);
wxDEFINE_EVENT(EVT_LANGUAGE_CHANGED, wxCommandEvent);

void QueueThreadEvent(wxEvtHandler* target, int id, const wxString& text) {
    QueueThreadEvent(target, id, std::shared_ptr<ThreadPayload>(), text);
}
