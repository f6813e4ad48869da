// The text of a message's archived attributed string. Newer messages databases leave the
// text column empty and keep the text only in a "typedstream", the archive format of the
// old Objective-C archiver: this reads the stream's header, the attributed string's class
// chain and the string object inside it, following the stream's own tags and length
// prefixes.
#ifndef KIND_SMS_TYPEDSTREAM_H
#define KIND_SMS_TYPEDSTREAM_H

#include <string>

// The UTF-8 bytes of the first string object of the stream's root object; empty for a
// stream that is cut short, damaged, of another byte order, or holds no string there.
std::string TypedStreamText(const std::string& stream);

#endif
