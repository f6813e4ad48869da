// A web link that paints, behind its text, the piece of its parent's background picture
// that it covers, so that it looks transparent on a painted window.
#ifndef WINDOW_BASE_MSW_SK_HYPERLINK_CTRL_H
#define WINDOW_BASE_MSW_SK_HYPERLINK_CTRL_H

// The generic link's header needs the common one first.
// clang-format off
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
// clang-format on

#include "window/base/msw/sk_transparent_control.h"

// The link is the self-drawn generic one.
class SkHyperLinkCtrl : public SkTransparentControl<wxGenericHyperlinkCtrl> {};

#endif
