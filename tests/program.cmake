# Tests of the program. tests/domain: no window needed (label "unit"); tests/window: real
# windows under Xvfb (label "gui"); tests/e2e: the whole program driven by input events
# (label "e2e").
foreach(kind domain window e2e)
  file(GLOB PROGRAM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/*_test.cpp)
  if(kind STREQUAL "domain")
    set(labels unit)
  elseif(kind STREQUAL "window")
    set(labels "gui")
  else()
    set(labels "e2e")
  endif()
  foreach(test_source ${PROGRAM_TESTS})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE harvest_window harvest_lib backup_fixture
                                               GTest::gtest GTest::gmock)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/main.cpp)
      target_sources(${test_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${kind}/main.cpp)
    else()
      target_link_libraries(${test_name} PRIVATE GTest::gtest_main)
    endif()
    target_compile_definitions(${test_name} PRIVATE REALDATA_DIR="${REALDATA_DIR}"
                                                    HARVEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                                    HARVEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${test_name} PROPERTIES LABELS "${labels}" DISCOVERY_TIMEOUT 60
                         DISCOVERY_MODE PRE_TEST)
  endforeach()
endforeach()
