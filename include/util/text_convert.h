// Conversions of numbers, dates, durations and texts that give the result trees of the
// reader library their exact formats.
#ifndef UTIL_TEXT_CONVERT_H
#define UTIL_TEXT_CONVERT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <plist/plist.h>

// Seconds between 1970-01-01 and 2001-01-01, both 00:00:00 UTC.
constexpr int64_t kEpoch2001Offset = 978307200;

// Local time of a Unix moment as "YYYY-MM-DD hh:mm:ss"; empty when it cannot be converted.
std::string UnixTimeText(int64_t unixSeconds);
// Local time of a moment counted in seconds from 2001-01-01 00:00:00 UTC.
std::string Epoch2001Text(int64_t seconds2001);
// The wall-clock time stored as seconds from 2001-01-01 00:00:00, shown as it is in every
// time zone (floating calendar items); empty when it cannot be converted.
std::string Epoch2001WallClockText(int64_t seconds2001);
// The current local time, with the day padded by a blank ("2013-09- 1 ...").
std::string NowText();
// "hh:mm:ss" of a count of seconds; hours are not limited to two digits.
std::string DurationText(uint32_t seconds);

// The local date texts of many moments, exactly as UnixTimeText and Epoch2001Text give
// them, for the rows of one query: the zone's offset is looked up once per UTC day (and
// checked across it) instead of once per moment, and the text is written by hand. A day on
// which the offset changes, or whose local times are not the moment plus the offset (a zone
// counting leap seconds), is converted moment by moment as UnixTimeText does. A value keeps
// what it learnt of the zone: it lives within one query, not across a change of TZ.
class LocalTimeTexts {
  public:
    // The size of the buffer a text is written into: room for the longest text
    // UnixTimeText gives and its terminating NUL.
    static constexpr size_t kTextSize = 64;

    // Writes the text of the Unix moment into `out` (NUL-terminated); false, with `out`
    // empty, where UnixTimeText gives the empty text.
    bool Unix(int64_t unixSeconds, char (&out)[kTextSize]);
    // The same for seconds since 2001-01-01 00:00:00 UTC (Epoch2001Text).
    bool Epoch2001(int64_t seconds2001, char (&out)[kTextSize]);

  private:
    // What is known of one UTC day.
    struct Day {
        int64_t day = INT64_MIN;  // none yet
        int64_t offset = 0;       // the offset from UTC in seconds, when uniform
        bool uniform = false;
    };
    // The days learnt, each at the place of its number modulo their count: the dates of a
    // row (created and changed, start and end) seldom fall on one day.
    static constexpr size_t kDays = 64;

    const Day& DayOf(int64_t day);

    Day days_[kDays];
};

// The wall-clock text of seconds since 2001-01-01 00:00:00 into `out`, as
// Epoch2001WallClockText gives it; false, with `out` empty, where that gives the empty text.
bool WriteWallClockText(int64_t seconds2001, char (&out)[LocalTimeTexts::kTextSize]);
// "hh:mm:ss" of a count of seconds into `out` (NUL-terminated), as DurationText gives it.
void WriteDurationText(uint32_t seconds, char (&out)[LocalTimeTexts::kTextSize]);

// The whole part (cut toward zero) of a column text that is wholly a number: an integer, or a
// real as SQLite writes it ("12.5", "1.0e+300"); false for null, an empty text, a text that is
// not a number ("abc", "12abc"), a value that is not finite or one beyond 64 bits.
bool ColumnNumber(const char* text, int64_t* out);
// The local time of a column's seconds since 2001; empty when the column holds no number or
// one that cannot be converted. Never a made-up 2001-01-01.
std::string Epoch2001ColumnText(const char* text);
// The same for a column of Unix seconds; never a made-up 1970-01-01.
std::string UnixColumnText(const char* text);
// "hh:mm:ss" of a column's seconds; empty when it holds no number, a negative one or one
// beyond 32 bits (a wrapped count would show a made-up length).
std::string DurationColumnText(const char* text);

// The leading decimal integer of a column text, as atoi reads it, saturated to 32 bits;
// 0 for null or a non-number.
int32_t TextToInt32(const char* text);
// The same, read as 64 bits (dates and sizes).
int64_t TextToInt64(const char* text);

// The text, or the empty string for null.
std::string TextOrEmpty(const char* text);
// Inserts a string node under the key; a null text inserts the empty string.
void InsertText(plist_t dict, const char* key, const char* text);
void InsertText(plist_t dict, const char* key, const std::string& text);
// True when every character is an ASCII digit or `other` (true for the empty text).
bool IsDigitsOr(const char* text, char other);
// Cuts the text at any delimiter (empty tokens vanish) and joins the tokens with the
// joiner (nothing when null); false when the result is empty.
bool SplitJoin(const char* text, const char* delimiters, const char* joiner, std::string* out);
// The character of the low four bits: 0-9, A-F.
char UpperHexDigit(unsigned value);
// UTF-8 of UTF-16 units, each unit converted on its own.
std::string Utf16ToUtf8(const uint16_t* units, size_t count);

#endif
