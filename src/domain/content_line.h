// The content lines that vCard and iCalendar files are made of: "NAME;PARAM=x:value", text
// values escaped, lines folded at 75 octets and ended by CRLF.
#ifndef DOMAIN_CONTENT_LINE_H
#define DOMAIN_CONTENT_LINE_H

#include <string>

namespace harvest {

// The longest line, in octets without its CRLF, that a writer lets through unfolded.
constexpr size_t kContentLineOctets = 75;

// A UTF-8 text as a TEXT value: "\" "," ";" become "\\" "\," "\;", each line break (CRLF,
// LF or CR) becomes "\n", and other control characters but the tab are left out (the formats
// allow none, and a bare CR or LF would start a line of its own).
std::string EscapeContentText(const std::string& text);
// A UTF-8 URI as a value: the same control characters, and blanks, percent-encoded, so that
// it stays one value; nothing else is changed.
std::string ContentUri(const std::string& uri);
// Appends "name:value" (name may carry ";PARAM=..." and a "group." before it) to `out`,
// folded into lines of at most kContentLineOctets octets (a continuation line starts with one
// blank), never inside a UTF-8 sequence, each ended by CRLF. The value must be escaped already.
void AppendContentLine(std::string* out, const std::string& name, const std::string& value);

}  // namespace harvest

#endif
