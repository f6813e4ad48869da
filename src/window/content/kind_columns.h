// What the kind screen shows of each kind: the tree labels, and for the kinds shown one
// record per row, the columns of the list grid and the texts of a row.
#ifndef WINDOW_CONTENT_KIND_COLUMNS_H
#define WINDOW_CONTENT_KIND_COLUMNS_H

#include <cstdint>
#include <vector>

#include <wx/string.h>

class TavBase;

// One column of the list grid: its English title (the catalog key) and width in pixels.
struct ListColumn {
    const char* title;
    int width;
};

// The English label of a kind in the tree ("Call History"); empty for an unknown code.
const char* KindLabel(uint32_t kind);
// True for the kinds shown in the list grid (0, 1, 2, 4, 5, 6, 7, 8).
bool IsListKind(uint32_t kind);
// True for the picture kinds shown five to a row (3, 9, 10).
bool IsThumbnailKind(uint32_t kind);
// The columns of a list kind whose rows are `gridWidth` pixels wide where they show; empty
// for other kinds. The last column of notes, Safari and messages and the first of voice
// memos take the width the others leave, never less than 0.
std::vector<ListColumn> ListColumns(uint32_t kind, int gridWidth);
// The texts of one row of a list kind, one per column, from its record; empty when the
// record is not of the kind's type.
std::vector<wxString> ListRowTexts(uint32_t kind, const TavBase* record);
// True for the kinds with many rows, whose grid is repainted every 100 rows while it fills.
bool RepaintsWhileFilling(uint32_t kind);

#endif
