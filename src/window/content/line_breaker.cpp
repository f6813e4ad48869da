// Breaking a message text into lines.
#include "window/content/line_breaker.h"

#include <cstddef>

namespace {

bool IsBlank(wxUniChar c) {
    return c == ' ' || c == '\t';
}

// The marks of Chinese and Japanese text that never begin a line (commas, full stops,
// closing brackets, the long vowel mark): the character before them goes down with them.
bool NeverStartsALine(wxUniChar c) {
    static const wxString marks = wxString::FromUTF8(
        "\xE3\x80\x81\xE3\x80\x82\xEF\xBC\x8C\xEF\xBC\x8E\xEF\xBC\x9A\xEF\xBC\x9B"
        "\xEF\xBC\x9F\xEF\xBC\x81\xE3\x80\x8D\xE3\x80\x8F\xEF\xBC\x89\xE3\x80\x95"
        "\xEF\xBC\xBD\xEF\xBD\x9D\xE3\x80\x89\xE3\x80\x8B\xE3\x80\x91\xE3\x83\xBC"
        "\xE3\x83\xBB");
    return marks.Find(c) != wxNOT_FOUND;
}

// The paragraphs of a text, split at every kind of line break.
wxArrayString SplitParagraphs(const wxString& text) {
    wxArrayString paragraphs;
    wxString current;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\r' || c == '\n') {
            paragraphs.Add(current);
            current.clear();
            if (c == '\r' && i + 1 < text.length() && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        current += c;
    }
    paragraphs.Add(current);
    return paragraphs;
}

class ParagraphBreaker {
  public:
    ParagraphBreaker(int width, const TextWidthFunction& textWidth, wxArrayString* lines)
        : width_(width), textWidth_(textWidth), lines_(lines) {}

    void Break(const wxString& paragraph) {
        size_t i = 0;
        const size_t length = paragraph.length();
        while (i < length) {
            size_t wordStart = i;
            while (wordStart < length && IsBlank(paragraph[wordStart])) {
                ++wordStart;
            }
            size_t wordEnd = wordStart;
            while (wordEnd < length && !IsBlank(paragraph[wordEnd])) {
                ++wordEnd;
            }
            const wxString blanks = paragraph.substr(i, wordStart - i);
            const wxString word = paragraph.substr(wordStart, wordEnd - wordStart);
            AddWord(blanks, word);
            i = wordEnd;
        }
        lines_->Add(line_);
        line_.clear();
    }

  private:
    bool Fits(const wxString& text) const { return textWidth_(text) <= width_; }

    void AddWord(const wxString& blanks, const wxString& word) {
        if (word.empty()) {
            // Blanks at the end of the paragraph hang at the end of its last line.
            line_ += blanks;
            return;
        }
        if (Fits(line_ + blanks + word)) {
            line_ += blanks + word;
            return;
        }
        if (!line_.empty()) {
            lines_->Add(line_);
            line_.clear();
        }
        if (Fits(word)) {
            line_ = word;
            return;
        }
        SplitLongWord(word);
    }

    // Fills lines with as many characters as fit (at least one each); the rest of the
    // word stays on the open line.
    void SplitLongWord(const wxString& word) {
        wxString piece;
        for (size_t i = 0; i < word.length(); ++i) {
            const wxString longer = piece + word[i];
            if (!piece.empty() && !Fits(longer)) {
                if (NeverStartsALine(word[i]) && piece.length() > 1) {
                    lines_->Add(piece.substr(0, piece.length() - 1));
                    piece = piece.substr(piece.length() - 1) + word[i];
                } else {
                    lines_->Add(piece);
                    piece = word[i];
                }
            } else {
                piece = longer;
            }
        }
        line_ = piece;
    }

    const int width_;
    const TextWidthFunction& textWidth_;
    wxArrayString* lines_;
    wxString line_;
};

}  // namespace

wxArrayString BreakIntoLines(const wxString& text, int width, const TextWidthFunction& textWidth) {
    const wxArrayString paragraphs = SplitParagraphs(text);
    if (width < 1 || !textWidth) {
        return paragraphs;
    }
    wxArrayString lines;
    ParagraphBreaker breaker(width, textWidth, &lines);
    for (const wxString& paragraph : paragraphs) {
        breaker.Break(paragraph);
    }
    return lines;
}
