// Pictures of the user interface: loading them from the theme archive, cutting pieces out
// of bitmaps and turning a mask into an alpha channel.
#ifndef COMMON_IMAGE_UTIL_H
#define COMMON_IMAGE_UTIL_H

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

// Static operations only. Everything that makes or touches a wxBitmap runs on the window
// thread; LoadSkinImage and LoadArchiveImage may run on any thread.
class ImageUtil {
  public:
    virtual ~ImageUtil() = default;

    // A new bitmap of the theme archive's entry ("image/base/bg.png"), owned by the
    // caller; null when the archive or the entry cannot be read as a picture.
    static wxBitmap* LoadSkinBitmap(const wxString& entry, wxBitmapType type = wxBITMAP_TYPE_PNG);
    // The same as a value; the invalid bitmap when it cannot be read.
    static wxBitmap GetSkinBitmap(const wxString& entry, wxBitmapType type = wxBITMAP_TYPE_PNG);
    // The same through the given archive instead of the theme archive.
    static wxBitmap* LoadArchiveBitmap(const wxString& archivePath, const wxString& entry,
                                       wxBitmapType type = wxBITMAP_TYPE_PNG);

    // The theme archive's entry as an image, for a worker thread: it reads the archive on
    // its own and shares nothing with the window thread. Invalid when it cannot be read.
    static wxImage LoadSkinImage(const wxString& entry, wxBitmapType type = wxBITMAP_TYPE_PNG);
    // The same through the given archive.
    static wxImage LoadArchiveImage(const wxString& archivePath, const wxString& entry,
                                    wxBitmapType type = wxBITMAP_TYPE_PNG);

    // The piece of `source` with its top-left corner at (x, y) and the given size. Parts of
    // the rectangle outside the source stay as a new bitmap starts. An empty rectangle or an
    // invalid source gives the invalid bitmap.
    static wxBitmap CropBitmap(const wxBitmap& source, int x, int y, int width, int height);
    // The same as a new bitmap owned by the caller.
    static wxBitmap* NewCroppedBitmap(const wxBitmap& source, int x, int y, int width, int height);

    // Turns the image's mask into an alpha channel, in place: pixels of the mask colour
    // become transparent, all others opaque. The image must have a mask and no alpha.
    static void MaskToAlpha(wxImage& image);
};

#endif
