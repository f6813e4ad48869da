# The Debian package (`cpack -G DEB` in the build folder): one package holding everything
# that `cmake --install` lays out (every program installed into bin/, the two libraries,
# the data under share/velmora-backup-harvest, the desktop entry, icons and description,
# and the reader's header and pkg-config file), installed under /usr. The programs find
# their libraries through their run path ($ORIGIN/../lib) and their data beside them, so
# the same layout also works unpacked anywhere.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-backup-harvest)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Recover personal data from the local backups of iPhones and iPads")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.velmora-harvest.example/)
# CPack indents the long description for the control file; an empty line parts paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora Backup Harvest reads the backups that iPhones and iPads leave on a
computer and writes the data you choose into a folder: call history,
contacts, messages and their attachments, notes, Safari, calendar, reminders,
voice memos, the camera roll and photos. Text is written as HTML pages, media
as the original files; the backups are only ever read.

The package also holds the backup reader library (libbackupcore) with its
C header and pkg-config file.")
# Dependencies are worked out from the libraries the programs and libraries link
# (dpkg-shlibdeps); the package's own libraries are found through their run path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Declares libbackupcore.so.1 to dpkg and runs ldconfig on installation.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The program opens its help and home pages in the web browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

include(CPack)
