# qel_add_library(<name> SOURCES ... LIBS ...): one library per folder, alias qel::<name>.
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder whose units are still headers only.
    add_library(qel_${name} INTERFACE)
    target_include_directories(qel_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(qel_${name} INTERFACE ${ARG_LIBS})
    add_library(qel::${name} ALIAS qel_${name})
    return()
  endif()
  add_library(qel_${name} STATIC ${ARG_SOURCES})
  add_library(qel::${name} ALIAS qel_${name})
  target_include_directories(qel_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qel_${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# qel_add_test(<name> SOURCES ... LIBS ...): a GoogleTest program registered with ctest.
function(qel_add_test name)
  if(NOT QEL_WITH_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # A parameterised case is listed under its name alone; its parameter is printed on failure.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name}.ReadableCaseNames
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -P
                   ${PROJECT_SOURCE_DIR}/cmake/qelCheckTestNames.cmake)
endfunction()

# qel_folder_library(<name> LIBS ... PRIVATE_LIBS ... TEST_LIBS ...): the library of the current
# folder from its sources, plus one test program per tests/*Test.cpp file.
function(qel_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  qel_add_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS} PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  file(GLOB test_helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Support.cpp)
  foreach(test ${tests})
    get_filename_component(test_name ${test} NAME_WE)
    qel_add_test(${test_name} SOURCES ${test} ${test_helpers} LIBS qel::${name} ${ARG_TEST_LIBS})
  endforeach()
endfunction()
