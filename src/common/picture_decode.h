// Pictures from outside the program (the photos of a backup): the format is told by its
// magic bytes and the size by its header, so that only the decoders we trust see the bytes,
// and never for a picture too large to hold. Any thread.
#ifndef COMMON_PICTURE_DECODE_H
#define COMMON_PICTURE_DECODE_H

#include <cstdint>
#include <string>

#include <wx/image.h>

#include "backupcore.h"

namespace harvest {

// The formats a thumbnail is made from. kHeic stands for HEIF files of HEVC pictures
// (HEIC, the photos of phones since 2017), told by the brands of their file type box.
enum class PictureFormat { kNone, kJpeg, kPng, kGif, kHeic };

// Pictures of more pixels than this are refused before they are decoded.
constexpr uint64_t kMaxPicturePixels = 100000000;
// Files larger than this are not read for a thumbnail.
constexpr uint64_t kMaxPictureBytes = 256ull * 1024 * 1024;

// The format the bytes start with; kNone for anything else.
PictureFormat PictureFormatOf(const std::string& bytes);
// Width and height as the header of the bytes (of `format`) gives them; false when the
// header is cut short or gives no size. A GIF's size is the largest of its screen and
// its frames; a HEIC's that of its primary picture as stored (before any rotation), read
// from its boxes without decoding.
bool PictureHeaderSize(const std::string& bytes, PictureFormat format, uint64_t* width,
                       uint64_t* height);
// The picture of the bytes, decoded only when it is a JPEG, PNG or HEIC whose header gives at
// most kMaxPicturePixels; invalid otherwise (a GIF too: see DecodePicture), also for a
// damaged picture or one whose pictures inside are larger than its header says.
// With `targetSide` above 0 the picture is for a thumbnail of that many pixels on its longer
// side: a JPEG is then decoded at 1/2, 1/4 or 1/8 of its size, the smallest that still has
// at least `targetSide` pixels on its longer side, and a HEIC's own thumbnail stands in for
// it when that is large enough; the caller scales the result to the thumbnail. 0 gives the
// full size.
wxImage DecodePicture(const std::string& bytes, int targetSide = 0);
// The content of the backed-up file `storedPath` of `backup` (as a result tree names it),
// read through the reader (CopyBackedUpFile: only a regular file of the backup, decrypted
// when the backup is encrypted) into memory, never onto the disk; at most kMaxPictureBytes.
// False when it is no such file, does not decrypt or is larger.
bool ReadBackedUpBytes(BackupRecord* backup, const std::string& storedPath, std::string* bytes);

}  // namespace harvest

#endif
