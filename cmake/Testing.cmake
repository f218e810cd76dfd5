# quillimar_add_test(NAME name SOURCES ... [LIBS ...])
# One test program per subsystem and one ctest entry for it (under the cross build ctest
# runs it through Wine).
function(quillimar_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE quillimar_core quillimar_test_support ${T_LIBS}
                        GTest::gmock_main quillimar_options)
  target_compile_definitions(${T_NAME} PRIVATE
    QUILLIMAR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 900)
endfunction()
