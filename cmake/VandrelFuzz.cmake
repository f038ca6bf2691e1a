# Fuzz targets: every core/<subject>/fuzz/<name>.cpp defines LLVMFuzzerTestOneInput and
# becomes the program fuzz_<name>. Its corpus lives in core/<subject>/fuzz/corpus/<name>/.
#
# With VANDREL_FUZZ=ON (clang; preset "fuzz") the programs are libFuzzer fuzzers with the
# address and undefined-behaviour sanitizers:
#   build-fuzz/core/fuzz_<name> -max_total_time=600 core/<subject>/fuzz/corpus/<name>
# In every other build they link a small driver that replays the corpus, and CTest runs
# that replay, so inputs once found stay fixed.
option(VANDREL_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

function(vandrel_add_fuzz_targets root)
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${root}/*/fuzz/*.cpp)
  foreach(src IN LISTS fuzz_sources)
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(fuzz_dir ${src} DIRECTORY)
    set(target fuzz_${stem})
    if(VANDREL_FUZZ)
      add_executable(${target} ${src})
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
      add_executable(${target} ${src} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    endif()
    target_link_libraries(${target} PRIVATE vandrel_core)
    if(VANDREL_BUILD_TESTS AND NOT VANDREL_FUZZ)
      add_test(NAME ${target}_corpus COMMAND ${target} ${fuzz_dir}/corpus/${stem})
      set_tests_properties(${target}_corpus PROPERTIES LABELS "fuzz" TIMEOUT 600)
    endif()
  endforeach()
endfunction()
