# The theme: every picture of the user interface, drawn as SVG under data/theme/svg and
# rendered with rsvg-convert into build/Themes/default.zip (entries named as the program
# opens them, e.g. image/base/bg.png), and the skin description build/Themes/face.xml.
# Both are installed under <prefix>/share/velmora-backup-harvest/Themes.
include_guard(GLOBAL)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(THEME_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(THEME_STAGE_DIR ${CMAKE_BINARY_DIR}/theme-stage)
set(THEME_OUTPUT_DIR ${CMAKE_BINARY_DIR}/Themes)

# One row per picture: entry | source under svg/ | state stylesheet under svg/states/ |
# piece "width height top" cut out of a taller drawing (rendered opaque on white).
set(THEME_PICTURES
    "image/base/bg.png|base/bg.svg||"
    "image/base/bg2.png|base/bg.svg|kind.css|"
    "image/base/big-normal.png|base/big.svg||"
    "image/base/big-current.png|base/big.svg|big-current.css|"
    "image/base/big-pressed.png|base/big.svg|big-pressed.css|"
    "image/base/lock.png|base/lock.svg||"
    "image/base/locked.png|base/locked.svg||"
    "image/titlebar/close_normal.png|titlebar/close.svg||"
    "image/titlebar/close_hover.png|titlebar/close.svg|close-hover.css|"
    "image/titlebar/close_pressed.png|titlebar/close.svg|close-pressed.css|"
    "image/titlebar/minimize_normal.png|titlebar/minimize.svg||"
    "image/titlebar/minimize_hover.png|titlebar/minimize.svg|plate-hover.css|"
    "image/titlebar/minimize_pressed.png|titlebar/minimize.svg|plate-pressed.css|"
    "image/titlebar/setting-normal.png|titlebar/setting.svg||"
    "image/titlebar/setting-current.png|titlebar/setting.svg|plate-hover.css|"
    "image/titlebar/setting-pressed.png|titlebar/setting.svg|plate-pressed.css|"
    "image/toolbar/home-normal.png|toolbar/home.svg||"
    "image/toolbar/home-current.png|toolbar/home.svg|toolbar-current.css|"
    "image/toolbar/home-pressed.png|toolbar/home.svg|toolbar-pressed.css|"
    "image/toolbar/help-normal.png|toolbar/help.svg||"
    "image/toolbar/help-current.png|toolbar/help.svg|toolbar-current.css|"
    "image/toolbar/help-pressed.png|toolbar/help.svg|toolbar-pressed.css|"
    "image/dialog/dialog_bg.png|dialog/dialog_bg.svg||"
    "image/content/call-history.png|content/call-history.svg||"
    "image/content/contacts.png|content/contacts.svg||"
    "image/content/messages.png|content/messages.svg||"
    "image/content/message_attachment.png|content/message_attachment.svg||"
    "image/content/notes.png|content/notes.svg||"
    "image/content/safari.png|content/safari.svg||"
    "image/content/calendar.png|content/calendar.svg||"
    "image/content/reminders.png|content/reminders.svg||"
    "image/content/voice-memos.png|content/voice-memos.svg||"
    "image/content/camera-roll.png|content/camera-roll.svg||"
    "image/content/photos.png|content/photos.svg||"
    "image/content/unload_picture.png|content/unload_picture.svg||"
    "image/content/message/incoming_top.png|content/message/incoming.svg||212 30 0"
    "image/content/message/incoming_center.png|content/message/incoming.svg||212 8 -30"
    "image/content/message/incoming_bottom.png|content/message/incoming.svg||212 12 -38"
    "image/content/message/outgoing_top.png|content/message/outgoing.svg||210 30 0"
    "image/content/message/outgoing_center.png|content/message/outgoing.svg||210 8 -30"
    "image/content/message/outgoing_bottom.png|content/message/outgoing.svg||210 12 -38"
    "application/application.png|application/application.svg||")

set(THEME_ENTRIES)
set(THEME_PNGS)
foreach(row IN LISTS THEME_PICTURES)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 entry)
  list(GET fields 1 source)
  list(GET fields 2 stylesheet)
  list(GET fields 3 piece)
  set(source ${THEME_SOURCE_DIR}/svg/${source})
  set(output ${THEME_STAGE_DIR}/${entry})
  set(options)
  set(depends ${source})
  if(stylesheet)
    list(APPEND options -s ${THEME_SOURCE_DIR}/svg/states/${stylesheet})
    list(APPEND depends ${THEME_SOURCE_DIR}/svg/states/${stylesheet})
  endif()
  if(piece)
    string(REPLACE " " ";" piece "${piece}")
    list(GET piece 0 piece_width)
    list(GET piece 1 piece_height)
    list(GET piece 2 piece_top)
    list(APPEND options --page-width=${piece_width} --page-height=${piece_height}
         --top=${piece_top} "--background-color=#ffffff")
  endif()
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${RSVG_CONVERT} ${options} -o ${output} ${source}
    DEPENDS ${depends}
    COMMENT "Drawing ${entry}"
    VERBATIM)
  list(APPEND THEME_ENTRIES ${entry})
  list(APPEND THEME_PNGS ${output})
endforeach()

# Entries are stored in table order with a fixed time stamp, so the archive is the same on
# every build.
add_custom_command(
  OUTPUT ${THEME_OUTPUT_DIR}/default.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${THEME_OUTPUT_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${THEME_OUTPUT_DIR}/default.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${THEME_OUTPUT_DIR}/default.zip --format=zip
          "--mtime=2024-01-01 00:00:00 UTC" -- ${THEME_ENTRIES}
  WORKING_DIRECTORY ${THEME_STAGE_DIR}
  DEPENDS ${THEME_PNGS}
  COMMENT "Packing Themes/default.zip"
  VERBATIM)

add_custom_command(
  OUTPUT ${THEME_OUTPUT_DIR}/face.xml
  COMMAND ${CMAKE_COMMAND} -E copy ${THEME_SOURCE_DIR}/face.xml ${THEME_OUTPUT_DIR}/face.xml
  DEPENDS ${THEME_SOURCE_DIR}/face.xml
  VERBATIM)

add_custom_target(theme ALL DEPENDS ${THEME_OUTPUT_DIR}/default.zip ${THEME_OUTPUT_DIR}/face.xml)

install(FILES ${THEME_OUTPUT_DIR}/default.zip ${THEME_OUTPUT_DIR}/face.xml
        DESTINATION ${HARVEST_INSTALL_DATA_DIR}/Themes)
