#include "domain/item_search.h"

#include <string>

#include "common/string_util.h"
#include "domain/item_order.h"
#include "domain/kind_table.h"
#include "domain/kind_texts.h"

namespace harvest {

namespace {

// The texts of a record that the search looks at beyond its cells.
std::vector<wxString> ExtraTextsOf(const TavBase* record) {
    std::vector<wxString> texts;
    if (const auto* thread = dynamic_cast<const Sms*>(record)) {
        for (const auto& message : thread->messages) {
            texts.push_back(message->text);
        }
    } else if (const auto* photo = dynamic_cast<const Photo*>(record)) {
        texts.push_back(photo->fileName);
    }
    return texts;
}

// The cell of a record that holds `words` at `at` of its folded cells: the number of cells
// before it.
size_t CellAt(const std::string& folded, size_t at) {
    size_t cell = 0;
    for (size_t i = 0; i < at && i < folded.size(); ++i) {
        if (folded[i] == '\x1f') {
            ++cell;
        }
    }
    return cell;
}

}  // namespace

std::string CellsTag() {
    // Cells translate the reader's words and the contacts' labels: one of each tells the
    // language apart.
    return Utf8(ValueText("Incoming")) + '\x1f' + Utf8(ContactLabelText("Home"));
}

std::shared_ptr<FoldedTexts> FoldCells(const KindRow& kind, const RecordList& records,
                                       const std::function<bool()>& cancelled) {
    auto folded = std::make_shared<FoldedTexts>();
    folded->tag = CellsTag();
    const size_t count = kind.cells != nullptr ? records.Size() : 0;
    folded->texts.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (cancelled && i % 64 == 0 && cancelled()) {
            return nullptr;
        }
        std::string& haystack = folded->texts[i];
        for (const wxString& value : kind.cells(records.At(i))) {
            haystack += FoldForMatch(StringUtil::ShownText(value));
            haystack += '\x1f';
        }
    }
    return folded;
}

std::shared_ptr<const FoldedTexts> KeptFolds(const RecordList& records) {
    const std::shared_ptr<const FoldedTexts>& folded = records.folded;
    if (!folded || folded->texts.size() != records.Size() || folded->tag != CellsTag()) {
        return nullptr;
    }
    return folded;
}

std::vector<SearchHit> SearchKinds(const Device& device, const wxString& text, size_t limit) {
    std::vector<SearchHit> hits;
    const std::string words = FoldForMatch(text.Strip(wxString::both));
    if (words.empty()) {
        return hits;
    }
    for (uint32_t code = 0; code < kKindCount && hits.size() < limit; ++code) {
        const KindRow* kind = FindKind(code);
        const std::shared_ptr<RecordList>& list = device.lists[code];
        if (kind == nullptr || !list) {
            continue;
        }
        const std::shared_ptr<const FoldedTexts> kept = KeptFolds(*list);
        for (size_t i = 0; i < list->Size() && hits.size() < limit; ++i) {
            const TavBase* record = list->At(i);
            std::vector<wxString> texts;
            if (kept) {
                // The cells folded before: only the cell that matches is made again.
                const std::string& folded = kept->texts[i];
                const size_t at = folded.find(words);
                if (at != std::string::npos) {
                    const std::vector<wxString> cells = kind->cells(record);
                    const size_t cell = CellAt(folded, at);
                    hits.push_back({code, static_cast<int32_t>(i),
                                    StringUtil::ShownText(
                                        cell < cells.size() ? cells[cell] : wxString(), 200)});
                    continue;
                }
            } else if (kind->cells != nullptr) {
                texts = kind->cells(record);
            }
            for (const wxString& extra : ExtraTextsOf(record)) {
                texts.push_back(extra);
            }
            for (const wxString& value : texts) {
                const wxString shown = StringUtil::ShownText(value);
                if (FoldForMatch(shown).find(words) != std::string::npos) {
                    hits.push_back({code, static_cast<int32_t>(i), StringUtil::ShownText(value, 200)});
                    break;
                }
            }
        }
    }
    return hits;
}

}  // namespace harvest
