# clang-tidy and cppcheck over the program's own code, run by the build as it
# compiles each source (the "analyse" preset; scripts/analyse): a finding
# fails the build, and ninja checks again only what changed.

include_guard(GLOBAL)

find_program(QUILLBARN_CLANG_TIDY clang-tidy REQUIRED)
find_program(QUILLBARN_CPPCHECK cppcheck REQUIRED)

# clang-tidy reads its checks from .clang-tidy, which makes every warning an
# error.
set(QUILLBARN_CLANG_TIDY_COMMAND
    ${PROJECT_SOURCE_DIR}/cmake/unless-generated ${QUILLBARN_CLANG_TIDY} --quiet)

# cppcheck: bugs, performance and portability, and the style checks but two.
# - noExplicitConstructor: AnsiString and Variant convert implicitly on
#   purpose, so that a literal or a cell text is a text and a text a Variant.
# - useStlAlgorithm: an opinion about loops, not a finding.
# - cppcheckError in calc/decimalform.cpp: cppcheck 2.10 cannot read long
#   double literals beyond the double range (1e320L) and gives up on the file;
#   clang-tidy still covers it.
set(QUILLBARN_CPPCHECK_COMMAND
    ${PROJECT_SOURCE_DIR}/cmake/unless-generated ${QUILLBARN_CPPCHECK} --quiet
    --std=c++20 --library=qt --enable=warning,performance,portability,style --inline-suppr
    --suppress=missingIncludeSystem --suppress=noExplicitConstructor --suppress=useStlAlgorithm
    --suppress=cppcheckError:${PROJECT_SOURCE_DIR}/calc/decimalform.cpp
    --error-exitcode=1)

# quillbarn_analyse(<targets...>)
#
# Both analysers on every source of the targets; the tests, benchmarks and
# fuzz targets are left alone.
function(quillbarn_analyse)
    set_target_properties(${ARGN} PROPERTIES
        CXX_CLANG_TIDY "${QUILLBARN_CLANG_TIDY_COMMAND}"
        CXX_CPPCHECK "${QUILLBARN_CPPCHECK_COMMAND}")
endfunction()
