# Tests of the program. tests/domain: no window needed (labels "unit" and "program");
# tests/window: real windows under Xvfb (label "gui"); tests/e2e: the whole program driven
# by input events (label "e2e"). A tests/<dir>/main.cpp, when there is one, replaces
# gtest_main for that folder's tests.
find_package(X11 REQUIRED)

# Preloaded into the program by the start-up tests to see that it ends through exit().
add_library(exit_witness MODULE ${CMAKE_CURRENT_SOURCE_DIR}/window/exit_witness.cpp)

foreach(kind domain window e2e)
  file(GLOB PROGRAM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/*_test.cpp)
  # Window tests move the one pointer of the test display and read its screen: they take
  # turns, while the tests without windows still run side by side.
  set(display_lock "")
  if(kind STREQUAL "domain")
    set(labels "unit;program")
  elseif(kind STREQUAL "window")
    set(labels "gui")
    set(display_lock "RESOURCE_LOCK test_display")
  else()
    set(labels "e2e")
    set(display_lock "RESOURCE_LOCK test_display")
  endif()
  foreach(test_source ${PROGRAM_TESTS})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE harvest_window harvest_lib backup_fixture
                                               GTest::gtest GTest::gmock X11::X11)
    # Helpers of one folder's tests that another folder's tests share ("domain/...").
    target_include_directories(${test_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/main.cpp)
      target_sources(${test_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/main.cpp)
    else()
      target_link_libraries(${test_name} PRIVATE GTest::gtest_main)
    endif()
    # Tests read the laid-out build tree (catalogs, theme) and may start the program.
    if(TARGET harvest_data)
      add_dependencies(${test_name} harvest_data)
    endif()
    if(TARGET harvest AND NOT kind STREQUAL "domain")
      add_dependencies(${test_name} harvest)
      add_dependencies(${test_name} exit_witness)
      target_compile_definitions(${test_name} PRIVATE HARVEST_PROGRAM="$<TARGET_FILE:harvest>"
                                                      EXIT_WITNESS="$<TARGET_FILE:exit_witness>")
    endif()
    target_compile_definitions(${test_name} PRIVATE REALDATA_DIR="${REALDATA_DIR}"
                                                    HARVEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                    HARVEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                    HARVEST_CMAKE_COMMAND="${CMAKE_COMMAND}")
    gtest_discover_tests(${test_name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
    # The discovered tests get their labels from a script run after discovery:
    # gtest_discover_tests splits a list of labels into separate properties.
    set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${test_name}_labels.cmake)
    file(WRITE ${labels_script}
         "if(DEFINED ${test_name}_TESTS)\n"
         "  set_tests_properties(\${${test_name}_TESTS} PROPERTIES LABELS \"${labels}\" ${display_lock})\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
  endforeach()
endforeach()

# The message template matches the sources, and every catalog holds all of its texts.
add_test(NAME catalogs_match_sources
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-catalogs ${PROJECT_SOURCE_DIR})
set_tests_properties(catalogs_match_sources PROPERTIES LABELS "unit;program")
