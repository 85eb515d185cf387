# Compile flags of the fuzz build (-DORVO_FUZZ=ON), included by the top-level CMakeLists.txt before any target.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ORVO_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
# Every library is instrumented for coverage; only the fuzz targets get libFuzzer's main (fuzz/CMakeLists.txt).
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
# The fuzz build holds the readers and their fuzz targets only.
set(ORVO_BUILD_TESTS OFF)
set(ORVO_BUILD_BENCHMARKS OFF)
