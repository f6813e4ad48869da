// Rows of texts kept by a kind between its count and its queries, in one buffer: a row costs
// its characters and one offset per text, not an allocation per text.
#ifndef KIND_COMMON_TEXT_TABLE_H
#define KIND_COMMON_TEXT_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

class TextTable {
  public:
    // A table of `columns` texts per row.
    explicit TextTable(size_t columns) : columns_(columns), buffer_(1, '\0') {}

    // Appends the next text of the row being added (a null text is the empty one); a row is
    // complete once it has `columns` texts.
    void Add(const char* text);
    void Add(const std::string& text) { AddBytes(text.data(), text.size()); }
    // Replaces text `column` of `row` (the old characters stay in the buffer unused).
    void Set(size_t row, size_t column, const char* text);

    size_t Rows() const { return columns_ == 0 ? 0 : offsets_.size() / columns_; }
    bool Empty() const { return offsets_.empty(); }
    // The NUL-terminated text; valid until the next Add or Set.
    const char* Text(size_t row, size_t column) const {
        return buffer_.data() + offsets_[row * columns_ + column];
    }
    // Drops the rows from `rows` on (a row cut short by a fault among them).
    void Truncate(size_t rows) {
        if (rows * columns_ < offsets_.size()) {
            offsets_.resize(rows * columns_);
        }
    }
    // Drops every row, before the rows of an earlier read are taken again.
    void Clear();

  private:
    void AddBytes(const char* text, size_t length);

    size_t columns_;
    std::vector<char> buffer_;     // the texts, each NUL-terminated; the first is the empty text
    std::vector<size_t> offsets_;  // where each text of each row starts, row after row
};

#endif
