# The build rules of the libraries, their tests and the layer order.
#
# What holds:
#  - every library folder named in cmake/layers is one static library
#    brx_<folder with "/" as "_"> built from the .cpp files at the top of
#    the folder, linked to the libraries the layers file says it stands on;
#  - a library's face is the headers at the top of its folder; its other
#    headers live in internal/;
#  - no library sees the repository root as an include path. Its own sources
#    see its faces and internal/ headers, and the faces of the libraries it
#    stands on; a caller sees only the faces. Each is staged in the build
#    folder as links to the headers themselves, so "datastore/datastore.h"
#    is written as today and an include of another library's internal/
#    header, or of a library above, does not compile.

set(BRX_LAYERS_FILE ${PROJECT_SOURCE_DIR}/cmake/layers)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BRX_LAYERS_FILE})

# brx_target_name(FOLDER OUTVAR): "convert/patran" -> brx_convert_patran.
function(brx_target_name folder outvar)
  string(REPLACE "/" "_" stem "${folder}")
  set(${outvar} brx_${stem} PARENT_SCOPE)
endfunction()

# brx_layer_deps(FOLDER OUTVAR): the targets of the libraries FOLDER stands on
# directly, as the layers file gives them. A folder that is not in the file
# is a fault of the build.
function(brx_layer_deps folder outvar)
  file(STRINGS ${BRX_LAYERS_FILE} lines REGEX "^[a-z/]+:")
  foreach(line ${lines})
    string(REGEX MATCH "^([a-z/]+):(.*)$" _ "${line}")
    if(CMAKE_MATCH_1 STREQUAL folder)
      string(STRIP "${CMAKE_MATCH_2}" below)
      set(deps "")
      if(below)
        string(REPLACE " " ";" below "${below}")
        foreach(d ${below})
          if(d)
            brx_target_name(${d} t)
            list(APPEND deps ${t})
          endif()
        endforeach()
      endif()
      set(${outvar} ${deps} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${folder} is not a library of cmake/layers")
endfunction()

# brx_stage_faces(ROOT FOLDER SRCDIR): links ROOT/FOLDER/<h> to every header
# at the top of SRCDIR.
function(brx_stage_faces root folder srcdir)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${srcdir}/*.h)
  foreach(h ${headers})
    get_filename_component(n ${h} NAME)
    file(CREATE_LINK ${h} ${root}/${folder}/${n} SYMBOLIC)
  endforeach()
endfunction()

# brx_library([SOURCES src...])
# The library of the calling folder, from every .cpp at its top unless
# SOURCES names them.
function(brx_library)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  brx_target_name(${folder} name)
  brx_layer_deps(${folder} deps)
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(face_root ${PROJECT_BINARY_DIR}/include/face/${name})
  set(own_root ${PROJECT_BINARY_DIR}/include/own/${name})
  brx_stage_faces(${face_root} ${folder} ${CMAKE_CURRENT_SOURCE_DIR})
  file(REMOVE_RECURSE ${own_root})
  file(MAKE_DIRECTORY ${own_root}/${folder})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/internal)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/internal ${own_root}/${folder}/internal SYMBOLIC)
  endif()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${face_root})
    target_link_libraries(${name} INTERFACE ${deps})
  else()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${face_root} PRIVATE ${own_root})
    target_link_libraries(${name} PUBLIC ${deps})
  endif()
  set_property(GLOBAL APPEND PROPERTY BRX_LIBRARIES ${folder})
endfunction()

# brx_own_includes(TARGET FOLDER): TARGET also sees the internal/ headers of
# the library in FOLDER (its tests, and the tools that measure it).
function(brx_own_includes target folder)
  brx_target_name(${folder} lib)
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/include/own/${lib})
endfunction()

# Every test has a time limit, so that a hang fails at once and names the
# test rather than waiting for CI's own limit: generous for the slowest test
# on a loaded 2-core machine, and scaled for the sanitizer build, which runs
# several times slower. A child process that a test starts has a shorter
# limit of its own (tests/support/test_support.h), so that the test that
# started it reports it.
if(BRX_SANITIZE)
  set(BRX_TEST_TIMEOUT_DEFAULT 900)
else()
  set(BRX_TEST_TIMEOUT_DEFAULT 300)
endif()
set(BRX_TEST_TIMEOUT ${BRX_TEST_TIMEOUT_DEFAULT} CACHE STRING "The time limit of every test, in seconds")

# The standard headers and GoogleTest, compiled once into the header that
# every test program starts from: parsing them was a third to a half of the
# compile time of a test source. The list is only a speed-up: each test
# source still includes what it uses (a build with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON shows one that does not).
set(BRX_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <limits> <map> <memory> <optional>
  <set> <sstream> <string> <string_view> <utility> <vector>)

# brx_test_compile(TARGET): the compile settings every test program shares.
# The test programs are mostly GoogleTest's templates: in an optimised build
# they are compiled lighter (-O1, line tables), which halves their compile
# time; in the sanitizer build they are not optimised at all, which halves it
# again (there the time goes to the instrumented code generation). The
# libraries they drive keep the build's own flags, so what is measured and
# checked runs as built.
function(brx_test_compile target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1 -g1>)
  target_compile_options(${target} PRIVATE ${BRX_TEST_PCH_OPTIONS})
  if(BRX_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_link_libraries(${target} PRIVATE brx_testsupport GTest::gtest GTest::gtest_main)
endfunction()

# brx_test_pch(): the target whose precompiled header the test programs
# share. It is built with exactly their settings (a precompiled header is
# used only under the flags and macros it was made with) from one empty
# source.
function(brx_test_pch)
  set(anchor ${PROJECT_BINARY_DIR}/tests/brx_test_pch.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// The source of the test programs' shared precompiled header.\n")
  endif()
  add_library(brx_test_pch OBJECT ${anchor})
  brx_test_compile(brx_test_pch)
  target_precompile_headers(brx_test_pch PRIVATE ${BRX_TEST_PCH_HEADERS})
endfunction()

# g++ 12 loses the system-header mark of the standard library's inline code
# when it comes from a precompiled header, and then reports its known false
# findings of the access warnings inside std::string's copy (char_traits.h)
# wherever a test joins a long string. Those warnings are left out for the
# test programs of a g++ build that uses the precompiled header; the
# libraries keep them, and the sanitizer build checks every access as it
# runs.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  set(BRX_TEST_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
else()
  set(BRX_TEST_PCH_OPTIONS "")
endif()

# brx_test(FOLDER [COST n])
# One GoogleTest program test_<FOLDER> from every .cpp in tests/<FOLDER>/,
# linked to the library, seeing its faces and its internal/ headers. Its
# sources start from the shared precompiled header (brx_test_pch). COST
# (default 0) orders the tests of a run before ctest has measured them:
# higher first.
function(brx_test folder)
  cmake_parse_arguments(ARG "" "COST" "" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  brx_target_name(${folder} lib)
  string(REPLACE "/" "_" tname "test_${folder}")
  add_executable(${tname} ${srcs})
  brx_test_compile(${tname})
  target_link_libraries(${tname} PRIVATE ${lib})
  if(TARGET brx_test_pch)
    target_precompile_headers(${tname} REUSE_FROM brx_test_pch)
  endif()
  brx_own_includes(${tname} ${folder})
  gtest_discover_tests(${tname}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${BRX_TEST_TIMEOUT} COST ${ARG_COST})
endfunction()
