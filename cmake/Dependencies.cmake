# Every dependency comes from the distribution's packages.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(GCRYPT REQUIRED IMPORTED_TARGET libgcrypt)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

if(HARVEST_BUILD_PROGRAM)
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base xml net)
  find_package(EXPAT REQUIRED)
  find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
  # Thumbnails: JPEGs decoded at reduced size, HEIC photos.
  pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
  pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
endif()
