// Rows of texts kept by a kind between its count and its queries: the characters in large
// blocks that never move, and one pointer per text, not an allocation per text.
#ifndef KIND_COMMON_TEXT_TABLE_H
#define KIND_COMMON_TEXT_TABLE_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TextTable {
  public:
    // A table of `columns` texts per row.
    explicit TextTable(size_t columns) : columns_(columns) {}

    // Appends the next text of the row being added (a null text is the empty one); a row is
    // complete once it has `columns` texts.
    void Add(const char* text);
    void Add(const std::string& text) { texts_.push_back(Keep(text.data(), text.size())); }
    // Appends the rows of `other` (of as many columns), which is left empty.
    void TakeRows(TextTable& other);

    size_t Rows() const { return columns_ == 0 ? 0 : texts_.size() / columns_; }
    bool Empty() const { return texts_.empty(); }
    // The NUL-terminated text; valid while the table lives (until Clear).
    const char* Text(size_t row, size_t column) const { return texts_[row * columns_ + column]; }
    // Drops the rows from `rows` on (a row cut short by a fault among them).
    void Truncate(size_t rows) {
        if (rows * columns_ < texts_.size()) {
            texts_.resize(rows * columns_);
        }
    }
    // Drops every row, before the rows of an earlier read are taken again.
    void Clear();

  private:
    const char* Keep(const char* text, size_t length);

    size_t columns_;
    std::vector<const char*> texts_;  // each text of each row, row after row
    // The characters, each text NUL-terminated, in blocks filled one after the other.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t freeBytes_ = 0;
};

#endif
