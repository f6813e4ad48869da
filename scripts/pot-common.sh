# Shared by scripts/update-pot and scripts/check-catalogs (sourced, not run).
# MakePot OUT: the message template of the program's sources (src/, marked with _(),
# wxTRANSLATE(), wxGetTranslation(), and with a context wxTRANSLATE_IN_CONTEXT() and
# wxGETTEXT_IN_CONTEXT()) and of data/desktop/, written to OUT. Run from the repository folder.
make_pot() {
  local out=$1
  local header=(--from-code=UTF-8 --package-name="Velmora Backup Harvest" --package-version=2.1.17
                --msgid-bugs-address=support@velmora.example)
  find src -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort > "$out.files"
  xgettext "${header[@]}" --language=C++ --keyword=_ --keyword=wxTRANSLATE \
    --keyword=wxGetTranslation --keyword=wxPLURAL:1,2 \
    --keyword=wxTRANSLATE_IN_CONTEXT:1c,2 --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --add-comments=TRANSLATORS: \
    --sort-by-file -o "$out" -f "$out.files"
  rm -f "$out.files"
  # The desktop entry (its name stays the product's own) and the software-centre description.
  xgettext "${header[@]}" --join-existing --language=Desktop --keyword= --keyword=GenericName \
    --keyword=Comment --keyword=Keywords -o "$out" data/desktop/*.desktop.in
  xgettext "${header[@]}" --join-existing -o "$out" data/desktop/*.metainfo.xml.in
}

# The msgids of a catalog or template, one per line as written in it (quoted, unwrapped),
# sorted; the header's empty msgid is left out.
msgids() {
  msgcat --no-location --no-wrap "$1" | awk '/^msgid /{sub(/^msgid /, ""); if ($0 != "\"\"") print}' |
    LC_ALL=C sort -u
}
