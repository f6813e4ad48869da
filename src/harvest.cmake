# harvest: the windowed program. Three parts, so that tests can drive each without the
# program around it:
#   harvest_lib    - domain, common utilities, application shell (src/domain, src/common,
#                    src/app except the application object)
#   harvest_window - the skinned windows (src/window/**)
#   harvest        - the executable: the application object (src/app/main_app.cpp)
include(${wxWidgets_USE_FILE})

file(GLOB HARVEST_LIB_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/domain/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/common/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp)
list(FILTER HARVEST_LIB_SOURCES EXCLUDE REGEX ".*/app/main_app\\.cpp$")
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
target_link_libraries(harvest_lib ${HARVEST_LIB_SCOPE} backupcore TAV_Tool PkgConfig::PLIST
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

# The files that ship beside the program are laid out in the build tree as after
# installation: build/option.cfg, build/template.html, build/Themes, build/Language.
if(EXISTS ${PROJECT_SOURCE_DIR}/data/data.cmake)
  include(${PROJECT_SOURCE_DIR}/data/data.cmake)
endif()
