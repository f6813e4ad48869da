# How the reader library is installed for other programs: a versioned shared library
# (libbackupcore.so.1), its public header and a pkg-config file (backupcore.pc), under the
# install prefix's lib/, include/ and lib/pkgconfig/. Included from src/CMakeLists.txt
# after the backupcore target exists.
#
# The library's own version: the major number changes whenever a released interface
# changes incompatibly (it is the SONAME's number), independent of the program's version.
set(BACKUPCORE_VERSION 1.0.0)
set(BACKUPCORE_SOVERSION 1)

set_target_properties(backupcore PROPERTIES VERSION ${BACKUPCORE_VERSION}
                                            SOVERSION ${BACKUPCORE_SOVERSION})
# The public header names only libplist's types besides its own.
install(FILES ${PROJECT_SOURCE_DIR}/include/backupcore.h DESTINATION include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/backupcore.pc.in
               ${CMAKE_BINARY_DIR}/lib/pkgconfig/backupcore.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/lib/pkgconfig/backupcore.pc DESTINATION lib/pkgconfig)
