include(GoogleTest)

# Tests never see the machine's own serial ports: unless a test points VT_COMDIR or
# SXK_DEV_DIR at a folder of its own, they resolve into this empty folder.
set(TB_NO_PORTS_DIR ${CMAKE_BINARY_DIR}/no-serial-ports)
file(MAKE_DIRECTORY ${TB_NO_PORTS_DIR})
set(TB_TEST_ENV "VT_COMDIR=${TB_NO_PORTS_DIR}" "SXK_DEV_DIR=${TB_NO_PORTS_DIR}"
    "TB_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TB_BINARY_DIR=${CMAKE_BINARY_DIR}")

# Every test program joins tb_tests and every fuzz target tb_fuzzers, so a preset can build
# just what its steps run.
if(NOT TARGET tb_tests)
  add_custom_target(tb_tests)
  add_custom_target(tb_fuzzers)
endif()

# When set, only the test programs that carry this label are made (the tsan preset builds
# the threaded tests alone).
set(TB_TEST_LABEL "" CACHE STRING "Make only the test programs with this label (empty: all)")

# tb_add_gtest(name SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [DEFINITIONS ...]
#              [DEPENDS targets...])
function(tb_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE TB_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ${T_DEFINITIONS})
  # Test code needs no optimisation: most of the build's time went into optimising test
  # bodies. The code under test keeps its preset's flags.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE -O0)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_dependencies(tb_tests ${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # List-valued properties do not survive gtest_discover_tests' PROPERTIES (only their first
  # item would: no "threads" label, no variable after VT_COMDIR), so they are set by a file
  # that ctest reads after the discovered tests.
  set(_props ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${_props} "foreach(_t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${_t}\" PROPERTIES LABELS \"${T_LABELS}\" ENVIRONMENT \"${TB_TEST_ENV}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_props})
endfunction()

# tb_add_benchmark(name SOURCES ... [LIBS ...])
function(tb_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main Threads::Threads)
endfunction()

# tb_add_fuzzer(name SOURCES ... [LIBS ...]): a libFuzzer target, run briefly by CI
# (scripts/ci.d/20-fuzz.sh).
function(tb_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TB_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(tb_fuzzers ${name})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order,
# so a new module joins the build without editing its parent.
macro(tb_add_subdirs)
  file(GLOB _tb_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _tb_children)
  foreach(_tb_child ${_tb_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_tb_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_tb_child}/CMakeLists.txt)
      add_subdirectory(${_tb_child})
    endif()
  endforeach()
endmacro()

# tb_add_test_folder([PREFIX p] LIBS ... [EXTRA_SOURCES ...] [DEFINITIONS ...] [DEPENDS ...]
#                    [TIMEOUT s]): the folder's *_test.cpp files become one test program,
# <prefix>_tests, linked with the libraries given and with tests/support; the prefix is the
# folder's path below tests/ (a_b for tests/a/b). Files named *_threads_test.cpp go into
# <prefix>_threads_tests with the label "threads" (run under TSan too); files named
# *_timing_test.cpp, whose outcome hangs on the machine keeping a prescribed short wait, go
# into <prefix>_timing_tests with the label "timing", the only tests that get retries;
# *_threads_timing_test.cpp carry both.
function(tb_add_test_folder)
  cmake_parse_arguments(T "" "PREFIX;TIMEOUT" "LIBS;EXTRA_SOURCES;DEFINITIONS;DEPENDS" ${ARGN})
  if(NOT T_PREFIX)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" T_PREFIX ${_rel})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_kind plain threads timing threads_timing)
    set(_srcs_${_kind})
  endforeach()
  foreach(_src ${_tests})
    get_filename_component(_name ${_src} NAME_WE)
    if(_name MATCHES "_threads_timing_test$")
      list(APPEND _srcs_threads_timing ${_src})
    elseif(_name MATCHES "_threads_test$")
      list(APPEND _srcs_threads ${_src})
    elseif(_name MATCHES "_timing_test$")
      list(APPEND _srcs_timing ${_src})
    else()
      list(APPEND _srcs_plain ${_src})
    endif()
  endforeach()
  foreach(_kind plain threads timing threads_timing)
    if(NOT _srcs_${_kind})
      continue()
    endif()
    set(_labels ${T_PREFIX})
    if(_kind STREQUAL "plain")
      set(_target ${T_PREFIX}_tests)
    else()
      set(_target ${T_PREFIX}_${_kind}_tests)
      string(REPLACE "_" ";" _kind_labels ${_kind})
      list(APPEND _labels ${_kind_labels})
    endif()
    if(TB_TEST_LABEL AND NOT TB_TEST_LABEL IN_LIST _labels)
      continue()
    endif()
    tb_add_gtest(${_target} SOURCES ${_srcs_${_kind}} ${T_EXTRA_SOURCES}
      LIBS ${T_LIBS} tb_testsupport LABELS ${_labels} TIMEOUT ${T_TIMEOUT}
      DEFINITIONS ${T_DEFINITIONS} DEPENDS ${T_DEPENDS})
  endforeach()
endfunction()

# tb_add_bench_folder(LIBS ...): every *.cpp in the folder becomes bench_<folder>_<file>.
function(tb_add_bench_folder)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/bench ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _prefix ${_rel})
  file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_src ${_benches})
    get_filename_component(_name ${_src} NAME_WE)
    tb_add_benchmark(bench_${_prefix}_${_name} SOURCES ${_src} LIBS ${B_LIBS} tb_testsupport)
  endforeach()
endfunction()

# tb_add_fuzz_folder(LIBS ...): every *.cpp in the folder becomes the libFuzzer target fuzz_<file>.
function(tb_add_fuzz_folder)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_src ${_fuzzers})
    get_filename_component(_name ${_src} NAME_WE)
    tb_add_fuzzer(fuzz_${_name} SOURCES ${_src} LIBS ${F_LIBS})
  endforeach()
endfunction()

# tb_add_module_library(name [LIBS ...]): a library of every .cpp below the current folder.
function(tb_add_module_library name)
  cmake_parse_arguments(M "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_ex ${M_EXCLUDE})
    list(FILTER _srcs EXCLUDE REGEX "${_ex}")
  endforeach()
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_link_libraries(${name} PUBLIC ${M_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_LIBS})
  endif()
endfunction()
