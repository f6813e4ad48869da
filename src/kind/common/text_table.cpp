// Texts of many rows in blocks of characters.
#include "kind/common/text_table.h"

#include <algorithm>
#include <cstring>

namespace {

// A block holds many texts; a longer text gets a block of its own size.
constexpr size_t kBlockBytes = size_t{1} << 20;

}  // namespace

void TextTable::Add(const char* text) {
    texts_.push_back(Keep(text, text == nullptr ? 0 : std::strlen(text)));
}

const char* TextTable::Keep(const char* text, size_t length) {
    if (length == 0) {
        return "";
    }
    if (length + 1 > freeBytes_) {
        const size_t size = std::max(kBlockBytes, length + 1);
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        free_ = blocks_.back().get();
        freeBytes_ = size;
    }
    char* kept = free_;
    std::memcpy(kept, text, length);
    kept[length] = '\0';
    free_ += length + 1;
    freeBytes_ -= length + 1;
    return kept;
}

void TextTable::TakeRows(TextTable& other) {
    texts_.insert(texts_.end(), other.texts_.begin(), other.texts_.end());
    // Texts added later still go to the free space of this table's own block.
    for (auto& block : other.blocks_) {
        blocks_.push_back(std::move(block));
    }
    other.texts_.clear();
    other.blocks_.clear();
    other.free_ = nullptr;
    other.freeBytes_ = 0;
}

void TextTable::Clear() {
    texts_.clear();
    blocks_.clear();
    free_ = nullptr;
    freeBytes_ = 0;
}
