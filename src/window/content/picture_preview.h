// The preview window of the photo grids: one picture of a list fitted to the window, in the
// look of the program's dialogs (skinned background, painted title, its own close button,
// rounded corners, dragging), with arrows (buttons and the Left and Right keys) to the
// previous and the next picture, and under it the picture's name, date, size and
// dimensions. Pictures are read and decoded on a worker; Escape or the close button closes
// the window, which is not modal.
#ifndef WINDOW_CONTENT_PICTURE_PREVIEW_H
#define WINDOW_CONTENT_PICTURE_PREVIEW_H

#include <cstdint>
#include <memory>

#include <wx/bitmap.h>

#include "domain/kind_obj.h"
#include "window/content/task_relay.h"
#include "window/frame/about_dialog.h"

class wxButton;
class wxThreadEvent;

namespace harvest {

class PicturePreview : public AboutDialogBase {
  public:
    // Width and height of the window (smaller on a smaller screen).
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 580;

    // A new preview over `parent` showing picture `index` of `photos` (Photo records, which
    // the window shares), already shown; it deletes itself when closed.
    static PicturePreview* Open(wxWindow* parent, std::shared_ptr<const RecordList> photos,
                                int index);

    // Shows picture `index` of the list (nothing happens outside the list).
    void ShowPicture(int index);
    int GetIndex() const { return index_; }
    // True once the picture shown has been decoded (or found to give none).
    bool IsLoaded() const { return loaded_; }
    // Where the picture is drawn, in client coordinates; empty while there is none.
    wxRect GetPictureRect() const;
    // The area the picture is fitted into.
    wxRect GetPictureArea() const;
    // The lines under the picture: its name, then date, size and dimensions.
    const wxString& GetNameLine() const { return name_line_; }
    const wxString& GetDetailLine() const { return detail_line_; }
    wxButton* GetPreviousButton() const { return previous_; }
    wxButton* GetNextButton() const { return next_; }

  protected:
    void CreateContent() override {}
    void CreateButtons() override;
    void OnPaint(wxPaintEvent& event) override;

  private:
    PicturePreview(std::shared_ptr<const RecordList> photos);
    void OnKey(wxKeyEvent& event);
    void OnDecoded(wxThreadEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // Sets the lines under the picture from the record and what the worker found.
    void SetLines(uint64_t width, uint64_t height);

    std::shared_ptr<const RecordList> photos_;
    int index_ = -1;
    bool loaded_ = false;
    wxBitmap picture_;
    wxString name_line_;
    wxString detail_line_;
    wxButton* previous_ = nullptr;
    wxButton* next_ = nullptr;
    // Last member: goes first, cancelling the decode and dropping what it sent.
    std::unique_ptr<TaskRelay> decoding_;
};

}  // namespace harvest

#endif
