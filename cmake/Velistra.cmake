# Helpers every subsystem folder uses, so flags and test settings live in one place.

if(VELISTRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELISTRA_FUZZ)
  # Coverage for every library, so the fuzzers see inside the parsers they drive.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Readable stacks for the unhandled-error road: keep frame pointers and export symbols.
add_compile_options(-fno-omit-frame-pointer)
add_link_options(-rdynamic)

# velistra_library(NAME SOURCES ... [LINK ...]): one static library per subsystem.
function(velistra_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# velistra_test(NAME SOURCES ... [LINK ...] [EVENTLOOP] [GUI]): a GoogleTest program registered
# with CTest. Plain tests create no application object; EVENTLOOP tests get a QCoreApplication
# (for queued calls and sockets), GUI tests a QApplication on the offscreen platform.
function(velistra_test name)
  cmake_parse_arguments(ARG "GUI;EVENTLOOP" "" "SOURCES;LINK" ${ARGN})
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
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300)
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
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

include(GoogleTest)
