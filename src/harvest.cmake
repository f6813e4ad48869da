# harvest: the windowed program, and harvest-cli beside it. Four parts, so that tests can
# drive each without the program around it:
#   harvest_domain - what both programs share and that needs no window system: the records,
#                    the binding to the reader, conversion, the recovery run with its pages
#                    and file formats, and the common utilities they use; built against
#                    wxWidgets' base library alone, so that harvest-cli links no GTK
#   harvest_lib    - the rest of the domain and common utilities (options, skin, pictures)
#                    and the application shell (src/app except the application object)
#   harvest_window - the skinned windows (src/window/**)
#   harvest        - the executable: the application object (src/app/main_app.cpp)
include(${wxWidgets_USE_FILE})

# wxWidgets' base library alone, then the whole set again for the rest of this folder.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base)
set(HARVEST_WX_BASE_LIBRARIES ${wxWidgets_LIBRARIES})
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base xml net)

set(HARVEST_DOMAIN_SOURCES)
foreach(source domain/content_line domain/domain_export domain/domain_ib domain/icalendar_writer
               domain/kind_table domain/kind_texts domain/record_convert domain/recovery_page
               domain/recovery_formats domain/recovery_run domain/table_writers
               domain/vcard_writer common/events common/file_util common/language
               common/orb_subject common/paths common/string_util common/task_thread)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${source}.cpp)
    list(APPEND HARVEST_DOMAIN_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${source}.cpp)
  endif()
endforeach()
add_library(harvest_domain STATIC ${HARVEST_DOMAIN_SOURCES})
target_include_directories(harvest_domain PUBLIC ${PROJECT_SOURCE_DIR}/include
                                                 ${CMAKE_CURRENT_SOURCE_DIR}
                                                 ${RAPIDJSON_INCLUDE_DIR})
target_link_libraries(harvest_domain PUBLIC backupcore TAV_Tool PkgConfig::PLIST PkgConfig::GCRYPT
                                            ${HARVEST_WX_BASE_LIBRARIES} Threads::Threads)
target_compile_definitions(harvest_domain PUBLIC HARVEST_VERSION="${PROJECT_VERSION}")
# wxWidgets' include folders and definitions travel with the library, so that the tests
# (another directory) compile against the same configuration.
target_include_directories(harvest_domain SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(harvest_domain PUBLIC ${wxWidgets_DEFINITIONS})
target_compile_options(harvest_domain PUBLIC ${wxWidgets_CXX_FLAGS})

file(GLOB HARVEST_LIB_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/domain/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/common/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp)
list(FILTER HARVEST_LIB_SOURCES EXCLUDE REGEX ".*/app/main_app\\.cpp$")
list(REMOVE_ITEM HARVEST_LIB_SOURCES ${HARVEST_DOMAIN_SOURCES})
if(HARVEST_LIB_SOURCES)
  add_library(harvest_lib STATIC ${HARVEST_LIB_SOURCES})
  set(HARVEST_LIB_SCOPE PUBLIC)
else()
  add_library(harvest_lib INTERFACE)
  set(HARVEST_LIB_SCOPE INTERFACE)
endif()
target_include_directories(harvest_lib ${HARVEST_LIB_SCOPE} ${PROJECT_SOURCE_DIR}/include
                                                            ${CMAKE_CURRENT_SOURCE_DIR}
                                                            ${RAPIDJSON_INCLUDE_DIR})
target_link_libraries(harvest_lib ${HARVEST_LIB_SCOPE} harvest_domain backupcore TAV_Tool PkgConfig::PLIST
                                  PkgConfig::GCRYPT EXPAT::EXPAT PkgConfig::TURBOJPEG PkgConfig::HEIF
                                  ${wxWidgets_LIBRARIES} Threads::Threads)
target_compile_definitions(harvest_lib ${HARVEST_LIB_SCOPE} HARVEST_VERSION="${PROJECT_VERSION}")
# wxWidgets' include folders and definitions travel with the library, so that the tests
# (another directory) compile against the same configuration.
target_include_directories(harvest_lib SYSTEM ${HARVEST_LIB_SCOPE} ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(harvest_lib ${HARVEST_LIB_SCOPE} ${wxWidgets_DEFINITIONS})
target_compile_options(harvest_lib ${HARVEST_LIB_SCOPE} ${wxWidgets_CXX_FLAGS})

file(GLOB_RECURSE HARVEST_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/window/*.cpp)
if(HARVEST_WINDOW_SOURCES)
  add_library(harvest_window STATIC ${HARVEST_WINDOW_SOURCES})
  target_link_libraries(harvest_window PUBLIC harvest_lib)
  # Accessible names of the owner-drawn controls go through GTK's ATK objects
  # (wxAccessible is not built into Debian's wxWidgets).
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  target_link_libraries(harvest_window PUBLIC PkgConfig::GTK3)
else()
  add_library(harvest_window INTERFACE)
  target_link_libraries(harvest_window INTERFACE harvest_lib)
endif()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/app/main_app.cpp)
  add_executable(harvest ${CMAKE_CURRENT_SOURCE_DIR}/app/main_app.cpp)
  target_link_libraries(harvest PRIVATE harvest_window harvest_lib)
  install(TARGETS harvest RUNTIME DESTINATION bin)
endif()

# harvest-cli: the command line, on the shared domain alone (no window system).
file(GLOB HARVEST_CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cpp)
if(HARVEST_CLI_SOURCES)
  add_executable(harvest-cli ${HARVEST_CLI_SOURCES})
  target_link_libraries(harvest-cli PRIVATE harvest_domain)
  install(TARGETS harvest-cli RUNTIME DESTINATION bin)
endif()

# The files that ship beside the program are laid out in the build tree as after
# installation: build/option.cfg, build/template.html, build/Themes, build/Language.
if(EXISTS ${PROJECT_SOURCE_DIR}/data/data.cmake)
  include(${PROJECT_SOURCE_DIR}/data/data.cmake)
endif()
