// The one table of the eleven kinds: for each kind code its tree label and icon, the
// conversion of the reader's result tree into records, the columns and cell texts of the
// list that shows it, how its checked items are recovered (a page or copies of the
// backed-up files), how the kind screen presents it and its place in the scan's order.
// Adding a kind is adding a row here (and, for a new presentation, a view).
#ifndef DOMAIN_KIND_TABLE_H
#define DOMAIN_KIND_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include <plist/plist.h>
#include <wx/string.h>

#include "backupcore.h"
#include "domain/item_order.h"
#include "domain/kind_obj.h"

namespace harvest {

// How the kind screen shows the items of a kind.
enum class Presentation {
    kList,          // one row per item in the list grid
    kThumbnails,    // a grid of pictures, five to a row
    kConversation,  // a list of threads beside the conversation view
};

// One column of a kind's list: its English title (the catalog key), its width in pixels
// and how its cells sort. A column that fills takes what the others leave of the row: the
// row's width less `width`, never less than 0.
struct ListColumn {
    const char* title;
    int width;
    bool fills = false;
    SortBy sortBy = SortBy::kText;
};

// Rows of cells of UTF-8 text; the first row holds the column titles.
using ExportTable = std::vector<std::vector<std::string>>;

// The page that the checked items of a text kind are written to.
struct PageRecovery {
    const char* fileName;  // "/Notes.html", appended to the output folder
    const char* title;     // the page's <title>
    // The English column titles of the page (catalog keys).
    std::vector<const char*> columns;
    // Appends the rows of one record, the `id`th checked item (from 1); false when the
    // record is not of the kind's type.
    bool (*rows)(ExportTable& table, const TavBase* record, int id);
    // The column whose cells are addresses shown as links (http and https only); -1 none.
    int linkColumn = -1;
};

// The backed-up file of one media record and the name its copy gets.
struct MediaFile {
    wxString path;  // empty when the backup lacks the file
    wxString name;
    // Where the file was on the device, and the modification time of its record in the
    // backup (Unix seconds, 0 when unknown): the recovery's record and the copy keep them.
    wxString domain;
    wxString sourcePath;
    int64_t modified = 0;
};

struct KindRow {
    uint32_t code;
    const char* label;  // English tree label (catalog key)
    const char* icon;   // theme entry of the tree icon
    Presentation presentation;
    // Appends the records of the items of a result tree (an array of dictionaries).
    void (*convert)(RecordList& list, plist_t tree);
    // The list's columns and one row's cell texts, one per column; empty for a kind not
    // shown as a list, and cells give nothing for a record of another type.
    std::vector<ListColumn> columns;
    std::vector<wxString> (*cells)(const TavBase* record);
    // Recovery: a page for a text kind; for a media kind (page null), the file of a
    // record, false when the record is of another type.
    const PageRecovery* page;
    bool (*mediaFile)(const TavBase* record, MediaFile* file);
};

// The row of a kind code; null for an unknown code.
const KindRow* FindKind(uint32_t code);
// The kind codes in the order in which the scan reads them.
const std::vector<uint32_t>& LoadOrder();
// The row's columns for a row `rowWidth` pixels wide, with the filling column's width
// worked out.
std::vector<ListColumn> ColumnsFor(const KindRow& kind, int rowWidth);

}  // namespace harvest

#endif
