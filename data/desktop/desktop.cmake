# What a desktop needs to show and start the program: the desktop entry, the program's icon
# in the hicolor theme's sizes (drawn from the skin's own application picture) and the
# software-centre description. The entry and the description take their translations from
# the program's catalogs (data/language/*.po), merged in by msgfmt at build time. Included
# from data/data.cmake.
include_guard(GLOBAL)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(HARVEST_APP_ID example.velmora.BackupHarvest)
set(DESKTOP_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(DESKTOP_OUTPUT_DIR ${CMAKE_BINARY_DIR}/desktop)
set(DESKTOP_ICON_SOURCE ${PROJECT_SOURCE_DIR}/data/theme/svg/application/application.svg)

# msgfmt merges every catalog named in a LINGUAS file of the catalogs' folder; the
# catalogs are copied beside one written here, so that data/language needs no such list.
set(DESKTOP_CATALOG_DIR ${DESKTOP_OUTPUT_DIR}/catalogs)
file(GLOB DESKTOP_CATALOGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/language/*.po)
set(DESKTOP_LINGUAS)
foreach(catalog ${DESKTOP_CATALOGS})
  get_filename_component(code ${catalog} NAME_WE)
  string(APPEND DESKTOP_LINGUAS "${code}\n")
endforeach()
file(CONFIGURE OUTPUT ${DESKTOP_CATALOG_DIR}/LINGUAS CONTENT "${DESKTOP_LINGUAS}")

set(DESKTOP_ENTRY ${DESKTOP_OUTPUT_DIR}/${HARVEST_APP_ID}.desktop)
set(DESKTOP_METAINFO ${DESKTOP_OUTPUT_DIR}/${HARVEST_APP_ID}.metainfo.xml)
add_custom_command(
  OUTPUT ${DESKTOP_ENTRY} ${DESKTOP_METAINFO}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DESKTOP_CATALOGS} ${DESKTOP_CATALOG_DIR}
  COMMAND ${MSGFMT_EXECUTABLE} --desktop
          --template=${DESKTOP_SOURCE_DIR}/${HARVEST_APP_ID}.desktop.in
          -d ${DESKTOP_CATALOG_DIR} -o ${DESKTOP_ENTRY}
  COMMAND ${MSGFMT_EXECUTABLE} --xml
          --template=${DESKTOP_SOURCE_DIR}/${HARVEST_APP_ID}.metainfo.xml.in
          -d ${DESKTOP_CATALOG_DIR} -o ${DESKTOP_METAINFO}
  DEPENDS ${DESKTOP_SOURCE_DIR}/${HARVEST_APP_ID}.desktop.in
          ${DESKTOP_SOURCE_DIR}/${HARVEST_APP_ID}.metainfo.xml.in ${DESKTOP_CATALOGS}
          ${DESKTOP_CATALOG_DIR}/LINGUAS
  COMMENT "Merging the translations into the desktop entry and the description"
  VERBATIM)

set(DESKTOP_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(DESKTOP_ICONS)
foreach(size ${DESKTOP_ICON_SIZES})
  set(icon ${DESKTOP_OUTPUT_DIR}/icons/${size}x${size}/${HARVEST_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DESKTOP_OUTPUT_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} -o ${icon} ${DESKTOP_ICON_SOURCE}
    DEPENDS ${DESKTOP_ICON_SOURCE}
    COMMENT "Drawing the ${size} pixel icon"
    VERBATIM)
  list(APPEND DESKTOP_ICONS ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

add_custom_target(desktop_files ALL DEPENDS ${DESKTOP_ENTRY} ${DESKTOP_METAINFO} ${DESKTOP_ICONS})

install(FILES ${DESKTOP_ENTRY} DESTINATION share/applications)
install(FILES ${DESKTOP_METAINFO} DESTINATION share/metainfo)
install(FILES ${DESKTOP_ICON_SOURCE} DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${HARVEST_APP_ID}.svg)
