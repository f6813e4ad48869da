// Texts of many rows in one buffer.
#include "kind/common/text_table.h"

#include <cstring>

void TextTable::Add(const char* text) {
    AddBytes(text, text == nullptr ? 0 : std::strlen(text));
}

void TextTable::AddBytes(const char* text, size_t length) {
    if (length == 0) {
        offsets_.push_back(0);  // the empty text at the start of the buffer
        return;
    }
    offsets_.push_back(buffer_.size());
    buffer_.insert(buffer_.end(), text, text + length);
    buffer_.push_back('\0');
}

void TextTable::Set(size_t row, size_t column, const char* text) {
    const size_t length = text == nullptr ? 0 : std::strlen(text);
    size_t& offset = offsets_[row * columns_ + column];
    if (length == 0) {
        offset = 0;
        return;
    }
    offset = buffer_.size();
    buffer_.insert(buffer_.end(), text, text + length);
    buffer_.push_back('\0');
}

void TextTable::Clear() {
    buffer_.assign(1, '\0');
    offsets_.clear();
}
