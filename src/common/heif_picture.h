// HEIF files of HEVC pictures (HEIC, the photos of phones since 2017) for the thumbnail
// decode path (common/picture_decode.h): the same three steps as the other formats, through
// libheif. Any thread.
#ifndef COMMON_HEIF_PICTURE_H
#define COMMON_HEIF_PICTURE_H

#include <cstdint>
#include <string>

#include <wx/image.h>

namespace harvest {

// True when the bytes start with a file type box whose major or one of whose compatible
// brands is a HEIF brand of HEVC pictures, or a structural one such files carry.
bool IsHeifPicture(const std::string& bytes);
// The size of the primary picture as stored (before any rotation); when a coded picture
// of the file is larger than its size box says, that coded size: what the decoder would
// allocate. False when the boxes cannot be read or give no size.
bool HeifPictureSize(const std::string& bytes, uint64_t* width, uint64_t* height);
// The primary picture, rotated and mirrored as the file says, without alpha; for a
// `targetSide` above 0 the file's own thumbnail when that has at least as many pixels on its
// longer side. Invalid for a damaged file, and for one whose coded pictures are larger than
// the picture it claims (nothing is decoded then). The caller checks the size first.
wxImage DecodeHeifPicture(const std::string& bytes, int targetSide);

}  // namespace harvest

#endif
