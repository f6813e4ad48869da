/*
 * Searches the records of each loaded kind in kind code order and stops once the limit is reached.
 * TextsOf gathers a record's texts through the kind's table row, and SearchKinds compares them
 * with the words after both sides went through FoldForMatch.
 */
#include "domain/item_search.h"

#include <string>

#include "common/string_util.h"
#include "domain/item_order.h"
#include "domain/kind_table.h"

namespace harvest {

namespace {

// The texts of a record that the search looks at.
std::vector<wxString> TextsOf(const KindRow& kind, const TavBase* record) {
    std::vector<wxString> texts;
    // Thumbnail kinds have no cell function; their pictures are found by file name below.
    if (kind.cells != nullptr) {
        texts = kind.cells(record);
    }
    if (const auto* thread = dynamic_cast<const Sms*>(record)) {
        for (const auto& message : thread->messages) {
            texts.push_back(message->text);
        }
    } else if (const auto* photo = dynamic_cast<const Photo*>(record)) {
        texts.push_back(photo->fileName);
    }
    return texts;
}

}  // namespace

std::vector<SearchHit> SearchKinds(const Device& device, const wxString& text, size_t limit) {
    std::vector<SearchHit> hits;
    const std::string words = FoldForMatch(text.Strip(wxString::both));
    // Also true for a text of blanks or of combining marks alone, which would otherwise match
    // everything.
    if (words.empty()) {
        return hits;
    }
    for (uint32_t code = 0; code < kKindCount && hits.size() < limit; ++code) {
        const KindRow* kind = FindKind(code);
        const std::shared_ptr<RecordList>& list = device.lists[code];
        if (kind == nullptr || !list) {
            continue;
        }
        for (size_t i = 0; i < list->Size() && hits.size() < limit; ++i) {
            for (const wxString& value : TextsOf(*kind, list->At(i))) {
                const wxString shown = StringUtil::ShownText(value);
                if (FoldForMatch(shown).find(words) != std::string::npos) {
                    // The match ran on the unbounded text, so the words may lie beyond this
                    // prefix.
                    hits.push_back({code, static_cast<int32_t>(i), StringUtil::ShownText(value, 200)});
                    // One hit per record, however many of its texts match.
                    break;
                }
            }
        }
    }
    return hits;
}

}  // namespace harvest
