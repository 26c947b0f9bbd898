# cmake -DPROGRAM=<test program> -P qelCheckTestNames.cmake: fails when a parameterised test of
# the program is listed by its case number or prints its parameter as a raw byte dump, so that
# every case has a readable name in ctest's output and in failure reports.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(unreadable "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  [^ ]+/[0-9]+( |$)" OR line MATCHES "-byte object <")
    string(APPEND unreadable "\n${line}")
  endif()
endforeach()
if(unreadable)
  message(FATAL_ERROR "parameterised tests without readable names:${unreadable}")
endif()
