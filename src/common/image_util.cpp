// Pictures of the user interface.
#include "common/image_util.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/paths.h"

wxBitmap* ImageUtil::LoadSkinBitmap(const wxString& entry, wxBitmapType type) {
    return LoadArchiveBitmap(GetThemeFilePath(), entry, type);
}

wxBitmap ImageUtil::GetSkinBitmap(const wxString& entry, wxBitmapType type) {
    std::unique_ptr<wxBitmap> bitmap(LoadSkinBitmap(entry, type));
    return bitmap ? *bitmap : wxNullBitmap;
}

wxBitmap* ImageUtil::LoadArchiveBitmap(const wxString& archivePath, const wxString& entry,
                                       wxBitmapType type) {
    // A missing or damaged picture is a null result, not a message on the screen.
    wxLogNull noLog;
    // The archive handler (added at start) serves the "#zip:" part of the location.
    const wxString location = wxFileSystem::FileNameToURL(archivePath) + "#zip:" + entry;
    wxFileSystem fileSystem;
    std::unique_ptr<wxFSFile> file(fileSystem.OpenFile(location, wxFS_READ));
    if (!file || file->GetStream() == nullptr) {
        return nullptr;
    }
    wxImage image;
    if (!image.LoadFile(*file->GetStream(), type)) {
        return nullptr;
    }
    std::unique_ptr<wxBitmap> bitmap(new wxBitmap(image));
    if (!bitmap->IsOk()) {
        return nullptr;
    }
    return bitmap.release();
}

wxImage ImageUtil::LoadSkinImage(const wxString& entry, wxBitmapType type) {
    return LoadArchiveImage(GetThemeFilePath(), entry, type);
}

wxImage ImageUtil::LoadArchiveImage(const wxString& archivePath, const wxString& entry,
                                    wxBitmapType type) {
    // wxFileSystem's archive handler keeps a cache shared by all threads, so a worker
    // walks the zip itself.
    wxLogNull noLog;
    wxFFileInputStream archive(archivePath);
    if (!archive.IsOk()) {
        return wxImage();
    }
    wxZipInputStream zip(archive);
    const wxString wanted = wxZipEntry(entry).GetInternalName();
    std::unique_ptr<wxZipEntry> current;
    while (current.reset(zip.GetNextEntry()), current) {
        if (current->GetInternalName() != wanted) {
            continue;
        }
        // Read the entry into memory: the zip stream cannot seek, and some image readers
        // need to.
        wxMemoryOutputStream bytes;
        zip.Read(bytes);
        wxStreamBuffer* buffer = bytes.GetOutputStreamBuffer();
        wxMemoryInputStream memory(buffer->GetBufferStart(), buffer->GetBufferSize());
        wxImage image;
        if (!image.LoadFile(memory, type)) {
            return wxImage();
        }
        return image;
    }
    return wxImage();
}

wxBitmap ImageUtil::CropBitmap(const wxBitmap& source, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || !source.IsOk()) {
        return wxNullBitmap;
    }
    wxBitmap piece(width, height, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC target(piece);
    wxMemoryDC from;
    from.SelectObjectAsSource(source);
    target.Blit(0, 0, width, height, &from, x, y, wxCOPY, true);
    from.SelectObject(wxNullBitmap);
    target.SelectObject(wxNullBitmap);
    return piece;
}

wxBitmap* ImageUtil::NewCroppedBitmap(const wxBitmap& source, int x, int y, int width, int height) {
    return new wxBitmap(CropBitmap(source, x, y, width, height));
}

void ImageUtil::MaskToAlpha(wxImage& image) {
    wxASSERT(image.HasMask());
    wxASSERT(!image.HasAlpha());
    const unsigned char maskRed = image.GetMaskRed();
    const unsigned char maskGreen = image.GetMaskGreen();
    const unsigned char maskBlue = image.GetMaskBlue();
    image.InitAlpha();
    // InitAlpha already turns a mask into alpha on some ports; set every pixel anyway so
    // the result does not depend on that.
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < pixels; ++i) {
        const bool masked =
            rgb[3 * i] == maskRed && rgb[3 * i + 1] == maskGreen && rgb[3 * i + 2] == maskBlue;
        alpha[i] = masked ? 0 : 255;
    }
    image.SetMask(false);
}
