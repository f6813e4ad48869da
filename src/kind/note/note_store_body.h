// The text of a note of the newer notes database: its data is a gzip stream of
// protocol-buffer bytes, in which field 2 holds the document, the document's field 3 the
// note, and the note's field 2 its text. Each step is a small unit of its own, safe on any
// bytes.
#ifndef KIND_NOTE_NOTE_STORE_BODY_H
#define KIND_NOTE_NOTE_STORE_BODY_H

#include <cstddef>
#include <cstdint>
#include <string>

// Most bytes a note's data may inflate to; a larger stream gives no text.
constexpr size_t kMaxInflatedNoteSize = 16u * 1024 * 1024;

// The inflated bytes of a gzip stream; false (and `out` empty) for bytes that are not gzip,
// are damaged or cut short, or inflate to more than `limit` bytes.
bool GunzipBytes(const std::string& compressed, size_t limit, std::string* out);

// The bytes of the first length-delimited field `number` of a protocol-buffer message;
// false when the message has none before its end or a fault (a length past the end, a
// varint longer than ten bytes, a wire type other than varint or length-delimited).
bool ProtobufField(const std::string& message, uint32_t number, std::string* out);

// The note's text of the stored data; empty for anything that is not such a stream.
std::string NoteStoreBodyText(const std::string& storedData);

#endif
