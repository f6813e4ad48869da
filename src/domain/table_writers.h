// A table of texts (a page's rows under its column titles) as CSV and as JSON, for
// spreadsheets and scripts.
#ifndef DOMAIN_TABLE_WRITERS_H
#define DOMAIN_TABLE_WRITERS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace harvest {

using TextRows = std::vector<std::vector<std::string>>;

// Where a file's text goes as it is made: gathered in a buffer that is handed on (to a
// file, say) whenever it holds `limit` bytes, so that a large text never exists whole.
// Also a RapidJSON output stream (Put).
class TextSink {
  public:
    typedef char Ch;
    explicit TextSink(size_t limit) : limit_(limit) {}
    virtual ~TextSink() = default;
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void Append(const char* data, size_t size) {
        if (buffer_.size() + size > limit_) {
            Drain();
            if (size >= limit_) {
                Take(data, size);
                return;
            }
        }
        buffer_.append(data, size);
    }
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void Put(char c) {
        if (buffer_.size() >= limit_) {
            Drain();
        }
        buffer_.push_back(c);
    }
    void Flush() {}

  protected:
    // Hands on what the buffer holds.
    void Drain() {
        if (!buffer_.empty()) {
            Take(buffer_.data(), buffer_.size());
            buffer_.clear();
        }
    }
    // Takes bytes out of the sink (the buffer's or a block larger than it).
    virtual void Take(const char* data, size_t size) = 0;
    std::string buffer_;

  private:
    size_t limit_;
};

// A sink that keeps the whole text.
class StringSink : public TextSink {
  public:
    StringSink() : TextSink(static_cast<size_t>(-1)) {}
    std::string Text() {
        return std::move(buffer_);
    }

  protected:
    void Take(const char* data, size_t size) override { buffer_.append(data, size); }
};

// The titles and rows as CSV: UTF-8 without a byte order mark, CRLF after every record, the
// titles as the first record, a field in double quotes (inner quotes doubled) when it holds
// a comma, a quote, a line break or a blank at either end. Every record has as many fields
// as the widest of the titles and rows; missing ones are empty.
std::string CsvText(const std::vector<std::string>& titles, const TextRows& rows);
void WriteCsv(const std::vector<std::string>& titles, const TextRows& rows, TextSink& out);

// The rows as a JSON array of objects, one per row, keyed by the column titles in column
// order, one object per line. A repeated title gets " (2)", " (3)", ... and a column without
// a title "Column N" (counted from 1), so that no key is lost; a missing cell is "". Bytes
// that are not UTF-8 become U+FFFD.
std::string JsonText(const std::vector<std::string>& titles, const TextRows& rows);
void WriteJson(const std::vector<std::string>& titles, const TextRows& rows, TextSink& out);

}  // namespace harvest

#endif
