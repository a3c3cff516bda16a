# How a folder becomes targets: the program's libraries, each with an
# include root of its own; and one program per *_test.cpp, *_bench.cpp or
# *_fuzz.cpp file of a folder of tests, benchmarks or fuzz targets.

include_guard(GLOBAL)

# quillbarn_include_root(<target> <folder>)
#
# Gives <target> an include root (PUBLIC) that holds <folder> of the sources
# alone, by a symbolic link at the same relative path: an include names the
# folder ("calc/variant.h") as before, yet reaches only the folders of the
# target itself and of the libraries it links. A layer that includes one
# above it fails to compile.
function(quillbarn_include_root target folder)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# quillbarn_add_library(<name> <sources...>)
#
# The static library of the folder <name>, with its include root.
function(quillbarn_add_library name)
    add_library(${name} STATIC ${ARGN})
    quillbarn_include_root(${name} ${name})
endfunction()

# The include root of the tests, benchmarks and fuzz targets for their own
# helpers ("tests/childprocess.h", "bench/storage/positions.h"); it holds
# none of the libraries, so a program reaches only those it links.
set(QUILLBARN_PROGRAMS_INCLUDE ${PROJECT_BINARY_DIR}/include/programs)
file(MAKE_DIRECTORY ${QUILLBARN_PROGRAMS_INCLUDE})
foreach(folder tests bench fuzz)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${QUILLBARN_PROGRAMS_INCLUDE}/${folder} SYMBOLIC)
endforeach()

# quillbarn_add_programs(<suffix> <out> <libraries...>)
#
# One program per *<suffix>.cpp of the calling folder, named after its file
# and linked with the libraries; their names go into <out>. A new test,
# benchmark or fuzz target is a new file, nothing more: the folder is globbed
# (and looked at again on every build) for that reason.
function(quillbarn_add_programs suffix out)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*${suffix}.cpp)
    set(names "")
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        add_executable(${name} ${source})
        target_link_libraries(${name} PRIVATE ${ARGN})
        target_include_directories(${name} PRIVATE ${QUILLBARN_PROGRAMS_INCLUDE})
        if(NOT "${ARGN}" MATCHES "Qt6::")
            # A program of the Qt-free core: nothing for moc.
            set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
        endif()
        list(APPEND names ${name})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# quillbarn_add_tests(GTEST|QTEST LINK <libraries...> [EXCEPT <names...>])
#
# Every *_test.cpp of the calling folder is one test program linked with
# LINK. A GoogleTest program's cases are each a test of their own; a QtTest
# program is one test, run offscreen. Each test carries its program's name
# as a label, so "ctest -L <program>" runs one program (scripts/quick does).
# Programs named in EXCEPT are built but registered by the caller.
#
# With QUILLBARN_TEST_PROGRAMS_WHOLE (the sanitizer build) a GoogleTest
# program is one test too: a run under the sanitizers then costs one start
# per program instead of one per case.
function(quillbarn_add_tests kind)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;EXCEPT")
    quillbarn_add_programs(_test names ${arg_LINK})
    foreach(name ${names})
        if(name IN_LIST arg_EXCEPT)
            continue()
        endif()
        if(kind STREQUAL "QTEST")
            add_test(NAME ${name} COMMAND ${name})
            set_tests_properties(${name} PROPERTIES
                ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300 LABELS ${name})
        elseif(QUILLBARN_TEST_PROGRAMS_WHOLE)
            add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
            set_tests_properties(${name} PROPERTIES LABELS ${name})
        else()
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
        endif()
    endforeach()
endfunction()

# quillbarn_add_benchmarks(LINK <libraries...>)
#
# Every *_bench.cpp of the calling folder is one benchmark program linked
# with LINK; run them by hand from build/bench/<folder>/.
function(quillbarn_add_benchmarks)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "LINK")
    quillbarn_add_programs(_bench names ${arg_LINK})
endfunction()

# quillbarn_add_fuzz_targets(LINK <libraries...>)
#
# Every *_fuzz.cpp of the calling folder is one libFuzzer target linked with
# LINK and the fuzzer's main; the target "fuzzers" builds them all.
function(quillbarn_add_fuzz_targets)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "LINK")
    quillbarn_add_programs(_fuzz names ${arg_LINK})
    add_custom_target(fuzzers)
    foreach(name ${names})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(fuzzers ${name})
    endforeach()
endfunction()
