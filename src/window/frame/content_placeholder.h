// PLACEHOLDER for the two screens of the main frame's content area (the backup list,
// window id 0, and the kind screen, window id 1). It paints its piece of the background and
// takes part in the screens' handover exactly as they will, so that the frame is wired for
// them; replace it with SkRecoveryListWindow and SkRecoveryKindWindow when they exist.
#ifndef WINDOW_FRAME_CONTENT_PLACEHOLDER_H
#define WINDOW_FRAME_CONTENT_PLACEHOLDER_H

#include <wx/bitmap.h>
#include <wx/control.h>

#include "common/orb_observer.h"
#include "common/orb_subject.h"

class ContentPlaceholder : public wxControl, public OrbObserver, public OrbSubject {
  public:
    ContentPlaceholder();
    ~ContentPlaceholder() override;

    // Takes ownership of the background piece.
    bool Create(wxBitmap* background, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                const wxSize& size, long style = wxBORDER_SUNKEN,
                const wxValidator& validator = wxDefaultValidator);
    // Re-applies the texts after a language change (the placeholder has none).
    void UpdateLanguage();
    using wxControl::Update;
    // The other screen has handed over: this one shows itself.
    void Update(OrbSubject* subject, intptr_t value) override;

  private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap* background_;

    wxDECLARE_EVENT_TABLE();
};

#endif
