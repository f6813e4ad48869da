// Contacts as vCard 3.0 cards (a .vcf file), the form address books of other programs
// import.
#ifndef DOMAIN_VCARD_WRITER_H
#define DOMAIN_VCARD_WRITER_H

#include <string>
#include <vector>

#include "domain/kind_obj.h"
#include "domain/table_writers.h"

namespace harvest {

// One vCard 3.0 card per contact, in the given order (null entries are left out), as UTF-8
// with CRLF line ends, folded and escaped.
//
// The record holds its name as one text, so N takes the last word as the family name and the
// words before it as the given names; FN is the name, else the organisation, else the
// nickname. A value becomes TEL, EMAIL or URL by what the address book says it is (a phone
// number, an e-mail or a web address), else by its shape and label (an address with "@", a
// scheme or "www.", a number of phone characters, or a label only phones carry); a value
// that is none of these becomes "X-VALUE". The labels of the address book that a
// vCard type names become TYPE (Mobile and iPhone: CELL, Home: HOME, Work: WORK, the fax
// labels: FAX with HOME or WORK, Pager: PAGER); every other label is kept as the value's
// item label ("item1.TEL:..." with "item1.X-ABLabel:Main"); a value without a label has
// none. Values without text are left out.
// A birthday stored as seconds since 2001 becomes its date in UTC; one already written as
// a date keeps it; any other text is left out.
std::string VCardText(const std::vector<const Contact*>& contacts);
// The same cards written into `out` one by one, each made in one reused buffer.
void WriteVCards(const std::vector<const Contact*>& contacts, TextSink& out);

// The birthday of the address book as a vCard date ("YYYY-MM-DD"); empty when the text is
// neither seconds since 2001 nor such a date.
std::string VCardBirthday(const std::string& stored);

}  // namespace harvest

#endif
