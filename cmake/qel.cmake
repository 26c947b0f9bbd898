# qel_add_library(<name> SOURCES ... HEADERS ... LIBS ... PRIVATE_LIBS ...): one library per
# folder, alias qel::<name>. Its headers (by default every *.h of the folder) are installed below
# include/qel/ under the folder's path, so consumers include them as the tree's own code does
# ("dal/qelDALConnection.h"); the library itself joins the exported set qel::<name>. Packages
# the library links are found again by the installed package configuration when given here in
# LIBS or PRIVATE_LIBS (not through a later target_link_libraries).
function(qel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_HEADERS)
    file(GLOB ARG_HEADERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT ARG_SOURCES)
    # A folder whose units are still headers only.
    add_library(qel_${name} INTERFACE)
    set(scope INTERFACE)
    target_link_libraries(qel_${name} INTERFACE ${ARG_LIBS})
  else()
    add_library(qel_${name} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
    target_link_libraries(qel_${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
  add_library(qel::${name} ALIAS qel_${name})
  # Imported targets of other packages among the libraries (Pkg::Target) become find_dependency
  # calls of the installed package configuration; Qt targets name their component.
  foreach(lib IN LISTS ARG_LIBS ARG_PRIVATE_LIBS)
    if(NOT lib MATCHES "^([A-Za-z0-9_]+)::(.+)$" OR CMAKE_MATCH_1 STREQUAL "qel")
      continue()
    endif()
    set(package ${CMAKE_MATCH_1})
    set(component ${CMAKE_MATCH_2})
    if(package MATCHES "^Qt[0-9]+$")
      set_property(GLOBAL APPEND PROPERTY QEL_PACKAGE_DEPENDENCIES
                                          "${package} COMPONENTS ${component}")
    else()
      set_property(GLOBAL APPEND PROPERTY QEL_PACKAGE_DEPENDENCIES ${package})
    endif()
  endforeach()
  # The header set installs the headers with their paths below the source root; the include
  # path is stated as well, so it is part of the exported target for any CMake reading it.
  target_sources(qel_${name} ${scope} FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}
                 FILES ${ARG_HEADERS})
  target_include_directories(qel_${name} ${scope} $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/qel>)
  # The headers need C++20 in every program that includes them.
  target_compile_features(qel_${name} ${scope} cxx_std_20)
  # VERIFY_INTERFACE_HEADER_SETS: the target all_verify_interface_header_sets compiles each
  # header on its own with the library's usage requirements, as a consumer would include it.
  set_target_properties(qel_${name} PROPERTIES EXPORT_NAME ${name}
                                               VERIFY_INTERFACE_HEADER_SETS ON)
  install(TARGETS qel_${name} EXPORT qelTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qel)
endfunction()

# qel_add_test(<name> SOURCES ... LIBS ... PROPERTIES ...): a GoogleTest program registered with
# ctest; PROPERTIES (name value pairs) are set on each of its tests.
function(qel_add_test name)
  if(NOT QEL_WITH_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  # A parameterised case is listed under its name alone; its parameter is printed on failure.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "QEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                  ${ARG_PROPERTIES})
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
