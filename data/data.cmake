# The files that ship beside the program, laid out in the build tree at its top
# (build/option.cfg, build/template.html, build/Language/<code>/language.mo, build/Themes),
# so that build/bin/harvest runs from the build tree. install() puts the same tree under
# <prefix>/share/velmora-backup-harvest, where an installed program looks first
# (GetDataFolder in src/common/paths.h), and adds the desktop entry, the icons and the
# software-centre description (data/desktop/desktop.cmake).
set(HARVEST_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(HARVEST_INSTALL_DATA_DIR share/velmora-backup-harvest)

find_program(MSGFMT_EXECUTABLE msgfmt)
if(NOT MSGFMT_EXECUTABLE)
  message(FATAL_ERROR "msgfmt (Debian package gettext) is needed to compile the catalogs")
endif()

set(HARVEST_DATA_OUTPUTS)

# Message catalogs: data/language/<code>.po becomes Language/<code>/language.mo, where
# <code> is the folder that wxWidgets' catalog lookup tries for the language.
file(GLOB HARVEST_CATALOG_SOURCES CONFIGURE_DEPENDS ${HARVEST_DATA_DIR}/language/*.po)
foreach(catalog_source ${HARVEST_CATALOG_SOURCES})
  get_filename_component(code ${catalog_source} NAME_WE)
  set(catalog ${CMAKE_BINARY_DIR}/Language/${code}/language.mo)
  add_custom_command(
    OUTPUT ${catalog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Language/${code}
    COMMAND ${MSGFMT_EXECUTABLE} --check -o ${catalog} ${catalog_source}
    DEPENDS ${catalog_source}
    COMMENT "Compiling the ${code} catalog"
    VERBATIM)
  list(APPEND HARVEST_DATA_OUTPUTS ${catalog})
  install(FILES ${catalog} DESTINATION ${HARVEST_INSTALL_DATA_DIR}/Language/${code})
endforeach()

# Plain files of the installation folder, copied when they exist.
file(GLOB HARVEST_PLAIN_DATA CONFIGURE_DEPENDS ${HARVEST_DATA_DIR}/option.cfg
     ${HARVEST_DATA_DIR}/template.html ${HARVEST_DATA_DIR}/conversation.html)
foreach(data_source ${HARVEST_PLAIN_DATA})
  get_filename_component(data_name ${data_source} NAME)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${data_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${data_source} ${CMAKE_BINARY_DIR}/${data_name}
    DEPENDS ${data_source}
    VERBATIM)
  list(APPEND HARVEST_DATA_OUTPUTS ${CMAKE_BINARY_DIR}/${data_name})
  install(FILES ${data_source} DESTINATION ${HARVEST_INSTALL_DATA_DIR})
endforeach()

add_custom_target(harvest_data ALL DEPENDS ${HARVEST_DATA_OUTPUTS})
if(TARGET harvest)
  add_dependencies(harvest harvest_data)
endif()

# The skin description and the theme archive (Themes/face.xml, Themes/default.zip).
if(EXISTS ${HARVEST_DATA_DIR}/theme/theme.cmake)
  include(${HARVEST_DATA_DIR}/theme/theme.cmake)
endif()

if(EXISTS ${HARVEST_DATA_DIR}/desktop/desktop.cmake)
  include(${HARVEST_DATA_DIR}/desktop/desktop.cmake)
endif()
