# vandrel_add_test_folder(NAME DIR LIBS...): every *.cpp in DIR becomes one GoogleTest
# program registered with CTest under NAME. Unit tests live beside the code they test
# (core/<subject>/tests), so adding a test file needs no CMake change.
function(vandrel_add_test_folder name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VANDREL_TEST_DATA="${dir}/data")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "cpp" TIMEOUT 600)
endfunction()
