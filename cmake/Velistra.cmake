# Helpers every subsystem folder uses, so flags and test settings live in one place.

option(VELISTRA_WERROR "Fail the build on a compiler warning" OFF)

# The house's flags, carried by one interface target that every target of the project links
# (velistra_finish_targets() below hands it to each, so a new target needs nothing).
add_library(velistra_flags INTERFACE)
target_compile_options(velistra_flags INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wnon-virtual-dtor -Woverloaded-virtual
  # Readable stacks for the unhandled-error road: keep frame pointers and export symbols.
  -fno-omit-frame-pointer)
target_link_options(velistra_flags INTERFACE -rdynamic)
# LLVM's linker links the test programs several times faster than the system's; either gives the
# same programs.
find_program(VELISTRA_LLD ld.lld)
if(VELISTRA_LLD)
  target_link_options(velistra_flags INTERFACE -fuse-ld=lld)
endif()
if(VELISTRA_WERROR)
  target_compile_options(velistra_flags INTERFACE -Werror)
endif()
if(VELISTRA_SANITIZE)
  target_compile_options(velistra_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  target_link_options(velistra_flags INTERFACE -fsanitize=address,undefined)
endif()
# What the program's own code gets on top: checked builds optimise it lightly, whatever the build
# type (the fuzzers try 5 to 15 times as many inputs and CPU-bound tests run about twice as fast
# as at -O0; reports keep their lines), and the fuzzers' coverage reaches every library, so they
# see inside the parsers they drive.
add_library(velistra_code_flags INTERFACE)
# The tests' own code is compiled plainly: at -O1 with coverage a test file takes about twice as
# long to compile as at -O0 without, and the time a test takes is spent in the code it drives.
add_library(velistra_test_flags INTERFACE)
# Tables of cases leave the fields a case does not need at their defaults, on purpose. gcc 12 at
# -O2 also reports string and vector code of its own library, inlined into test bodies, as
# overlapping or overflowing (its bugs 105329 and 105651); the program's code keeps those checks.
target_compile_options(velistra_test_flags INTERFACE -Wno-missing-field-initializers
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds>)
if(VELISTRA_SANITIZE OR VELISTRA_FUZZ)
  # Line tables (-g1) are what a sanitizer's or a crash's stack needs; full debug information
  # (types and variables) would cost a fifth of the compile time. A debugging session wants its
  # own build.
  target_compile_options(velistra_code_flags INTERFACE -O1 -g1)
  target_compile_options(velistra_test_flags INTERFACE -O0 -g1)
endif()
if(VELISTRA_FUZZ)
  target_compile_options(velistra_code_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# velistra_library(NAME SOURCES ... [LINK ...] [PRIVATE_LINK ...]): one static library per
# subsystem. LINK names what the library's headers include (its users compile against it too);
# PRIVATE_LINK what only its sources use (still linked into every program that uses the library).
function(velistra_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
endfunction()

# velistra_test(NAME SOURCES ... [LINK ...] [EVENTLOOP] [GUI] [SHARDS n] [FRESH_PROCESS case ...]
#               [RESOURCE_LOCK name ...]): a GoogleTest program registered with CTest. Plain tests
# create no application object; EVENTLOOP tests get a QCoreApplication (for queued calls and
# sockets), GUI tests a QApplication on the offscreen platform.
# The program runs once for all its cases (SHARDS splits a long one into that many processes
# run side by side); each case named in FRESH_PROCESS ("Suite.Case", wildcards allowed) runs in a
# process of its own instead, for a case that needs one (a process-wide first use it tests).
# RESOURCE_LOCK names what the program must not share with another at the same time.
function(velistra_test name)
  cmake_parse_arguments(ARG "GUI;EVENTLOOP" "SHARDS" "SOURCES;LINK;FRESH_PROCESS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gmock GTest::gtest)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE velistra_testmain_gui)
  elseif(ARG_EVENTLOOP)
    target_link_libraries(${name} PRIVATE velistra_testmain_core)
  else()
    target_link_libraries(${name} PRIVATE velistra_testmain)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELISTRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELISTRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  velistra_register_tests(${name} SHARDS ${ARG_SHARDS} FRESH_PROCESS ${ARG_FRESH_PROCESS}
                          RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
endfunction()

# velistra_register_tests(TARGET [SHARDS n] [FRESH_PROCESS case ...] [RESOURCE_LOCK name ...]):
# the CTest entries of a GoogleTest program, as velistra_test describes them.
function(velistra_register_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "FRESH_PROCESS;RESOURCE_LOCK" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  set(_filter)
  if(ARG_FRESH_PROCESS)
    list(JOIN ARG_FRESH_PROCESS ":" _fresh)
    set(_filter "--gtest_filter=-${_fresh}")
  endif()
  set(_tests)
  math(EXPR _last "${ARG_SHARDS} - 1")
  foreach(_shard RANGE ${_last})
    set(_test ${name})
    set(_environment QT_QPA_PLATFORM=offscreen)
    if(ARG_SHARDS GREATER 1)
      set(_test ${name}/${_shard})
      list(APPEND _environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${_shard})
    endif()
    add_test(NAME ${_test} COMMAND ${name} ${_filter})
    set_tests_properties(${_test} PROPERTIES ENVIRONMENT "${_environment}")
    list(APPEND _tests ${_test})
  endforeach()
  foreach(_case IN LISTS ARG_FRESH_PROCESS)
    add_test(NAME ${name}:${_case} COMMAND ${name} --gtest_filter=${_case})
    set_tests_properties(${name}:${_case} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    list(APPEND _tests ${name}:${_case})
  endforeach()
  set_tests_properties(${_tests} PROPERTIES TIMEOUT 600)
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${_tests} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
endfunction()

# velistra_fuzzer(NAME SOURCE [LINK ...]): a libFuzzer target, built only with VELISTRA_FUZZ.
function(velistra_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VELISTRA_FUZZERS ${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
endfunction()

# velistra_bench(NAME SOURCES ... [LINK ...]): a Google Benchmark program in bench/.
function(velistra_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

# velistra_enable_moc(TARGET): run Qt's moc for TARGET's sources and the headers beside them.
function(velistra_enable_moc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# velistra_finish_targets(): for every compiled target of the project, the house's flags (the
# tests' for those under tests/, the code's for the rest), Qt's moc where the target needs it and
# the precompiled header that fits it.
# Called once at the end of the top CMakeLists.txt, when every target exists.
function(velistra_finish_targets)
  velistra_precompiled_headers()
  set(_tests_dir ${PROJECT_SOURCE_DIR}/tests)
  set(_dirs ${PROJECT_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY ${_dir} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
      get_target_property(_type ${_target} TYPE)
      if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      if(_target MATCHES "^velistra_pch_")
        continue()
      endif()
      get_target_property(_source_dir ${_target} SOURCE_DIR)
      cmake_path(IS_PREFIX _tests_dir "${_source_dir}" NORMALIZE _test)
      if(_test)
        target_link_libraries(${_target} PRIVATE velistra_flags velistra_test_flags)
        set(_kind tests)
      else()
        target_link_libraries(${_target} PRIVATE velistra_flags velistra_code_flags)
        set(_kind code)
      endif()
      velistra_moc_if_needed(${_target})
      if(VELISTRA_PCH)
        velistra_links_to(${_target} Qt6::Widgets _widgets)
        if(_widgets)
          string(APPEND _kind _widgets)
        endif()
        target_precompile_headers(${_target} REUSE_FROM velistra_pch_${_kind})
      endif()
    endforeach()
  endwhile()
endfunction()

# velistra_moc_if_needed(TARGET): velistra_enable_moc() when a source of TARGET, a listed header
# or a header beside a source (same name, .h or .hpp) declares a Qt meta-object.
function(velistra_moc_if_needed target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_source_dir ${target} SOURCE_DIR)
  set(_files)
  foreach(_source IN LISTS _sources)
    if(_source MATCHES "^\\$<" OR NOT _source MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_source_dir} NORMALIZE)
    cmake_path(REMOVE_EXTENSION _source LAST_ONLY OUTPUT_VARIABLE _stem)
    list(APPEND _files ${_source} ${_stem}.h ${_stem}.hpp)
  endforeach()
  list(REMOVE_DUPLICATES _files)
  foreach(_file IN LISTS _files)
    if(EXISTS ${_file})
      file(STRINGS ${_file} _meta REGEX "^[ \t]*Q_(OBJECT|GADGET|NAMESPACE)" LIMIT_COUNT 1)
      if(_meta)
        velistra_enable_moc(${target})
        return()
      endif()
    endif()
  endforeach()
endfunction()

# Precompiled headers (clang only): the standard library, GoogleTest and the Qt window headers
# take most of a file's compile time, so each is compiled once per build instead of once per file.
# Four small targets own one each: code or tests (their flags differ, and a precompiled header
# serves only files compiled with its flags), with or without Qt Widgets. velistra_finish_targets()
# hands each target the one that fits it. A definition a target adds on its own command line is
# fine; one that gives a macro of the header's build another value is an error.
option(VELISTRA_PCH "Precompile the most included headers (clang builds)" ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(VELISTRA_PCH OFF)
endif()
if(VELISTRA_PCH)
  # A header serves only files compiled alike in these too: position-independent code, and
  # threads (which some libraries' flags turn on and others leave to the default).
  target_compile_options(velistra_flags INTERFACE -fPIC -pthread)
endif()

function(velistra_precompiled_headers)
  if(NOT VELISTRA_PCH)
    return()
  endif()
  set(_dir ${PROJECT_SOURCE_DIR}/cmake/pch)
  foreach(_kind code code_widgets tests tests_widgets)
    set(_owner velistra_pch_${_kind})
    add_library(${_owner} STATIC ${_dir}/anchor.cpp)
    target_precompile_headers(${_owner} PRIVATE ${_dir}/${_kind}.h)
    # The header's file times stay out of it, so ccache can reuse what was built from it.
    target_compile_options(${_owner} PRIVATE -Xclang -fno-pch-timestamp)
    if(_kind MATCHES "^tests")
      target_link_libraries(${_owner} PRIVATE velistra_flags velistra_test_flags GTest::gmock GTest::gtest)
    else()
      target_link_libraries(${_owner} PRIVATE velistra_flags velistra_code_flags)
    endif()
    if(_kind MATCHES "_widgets$")
      target_link_libraries(${_owner} PRIVATE Qt6::Widgets)
    endif()
  endforeach()
endfunction()

# velistra_links_to(TARGET WANTED OUT): whether TARGET links WANTED, directly or through the
# libraries it links.
function(velistra_links_to target wanted out)
  set(_seen)
  set(_work ${target})
  while(_work)
    list(POP_FRONT _work _t)
    if(_t STREQUAL wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_type ${_t} TYPE)
    set(_links)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _links ${_interface})
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(NOT _link MATCHES "^(::@|\\$<)")
        list(APPEND _work ${_link})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
