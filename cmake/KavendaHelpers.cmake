# kavenda_grouped_program(<target> <header> <definition> <batch size>): settings of a program that
# holds many tests or benchmarks, made in the folder that calls it. <header> is included ahead of
# every source, on the command line, or by the precompiled header the program reuses when that holds
# it (the target property KAVENDA_HEADER_IN_PCH); the moc collection file, which needs none of it, is
# compiled with <definition> so it can leave the header out. The sources are compiled in units of
# <batch size> (0: all in one).
function(kavenda_grouped_program target header definition batch)
  set(own "$<NOT:$<BOOL:$<TARGET_PROPERTY:KAVENDA_HEADER_IN_PCH>>>")
  target_compile_options(${target} PRIVATE "$<${own}:-include>" "$<${own}:${header}>")
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS ${definition})
  if(KAVENDA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# kavenda_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One QtTest class, registered with CTest as <name> and run headless. The test classes of one
# tests/ folder share one program, tests_<folder>, compiled in batches like the libraries: each
# class is run as `tests_<folder> <name> <class>` (see tests/support/test_runner.cpp). The class is
# the one the sources name in QTEST_MAIN or QTEST_GUILESS_MAIN.
function(kavenda_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "tests_${folder}" group)
  if(NOT TARGET ${group})
    add_executable(${group})
    set_property(GLOBAL APPEND PROPERTY KAVENDA_TEST_PROGRAMS ${group})
    target_link_libraries(${group} PRIVATE kavenda_test_runner Qt6::Test)
    kavenda_test_options(${group})
    kavenda_grouped_program(${group} ${PROJECT_SOURCE_DIR}/tests/support/grouped_test_main.h
      KAVENDA_NOT_A_TEST_SOURCE ${KAVENDA_TEST_UNITY_BATCH_SIZE})
  endif()
  target_link_libraries(${group} PRIVATE ${T_LIBS})

  set(class "")
  foreach(source IN LISTS T_SOURCES)
    if(IS_ABSOLUTE ${source})
      set(path ${source})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    cmake_path(NORMAL_PATH path)
    target_sources(${group} PRIVATE ${path})
    if(NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${path})
    if(relative IN_LIST KAVENDA_TEST_UNITY_EXCLUSIONS)
      set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    file(STRINGS ${path} mains REGEX "^QTEST_(GUILESS_)?MAIN\\(")
    if(mains MATCHES "MAIN\\(([A-Za-z_0-9]+)\\)")
      set(class ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT class)
    message(FATAL_ERROR "${T_NAME}: no source names its test class in QTEST_MAIN")
  endif()
  set_property(GLOBAL PROPERTY KAVENDA_TEST_${T_NAME} ${group} ${class})

  add_test(NAME ${T_NAME} COMMAND ${group} ${T_NAME} ${class})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false"
    TIMEOUT 300)
  if(T_NAME IN_LIST KAVENDA_LONG_TESTS)
    set_tests_properties(${T_NAME} PROPERTIES COST 1000)
  endif()
endfunction()

# kavenda_registered(<TEST|BENCH> <name> <variable>): what kavenda_add_test or kavenda_add_bench
# noted for the test or benchmark <name> (its program first); the configure stops when there is none.
function(kavenda_registered kind name variable)
  get_property(entry GLOBAL PROPERTY KAVENDA_${kind}_${name})
  if(NOT entry)
    string(TOLOWER ${kind} what)
    message(FATAL_ERROR "no ${what} named ${name}")
  endif()
  set(${variable} ${entry} PARENT_SCOPE)
endfunction()

# kavenda_test_target(<test name> <variable>): the program target a test class is linked into, for
# definitions, include folders and dependencies that test needs.
function(kavenda_test_target name variable)
  kavenda_registered(TEST ${name} entry)
  list(GET entry 0 group)
  set(${variable} ${group} PARENT_SCOPE)
endfunction()

# kavenda_test_command(<test name> <variable>): the command line that runs a test, for another CTest
# entry that runs the same class under other conditions.
function(kavenda_test_command name variable)
  kavenda_registered(TEST ${name} entry)
  list(GET entry 0 group)
  list(GET entry 1 class)
  set(${variable} $<TARGET_FILE:${group}> ${name} ${class} PARENT_SCOPE)
endfunction()

# kavenda_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program; built with the project, never run by the tests. The benchmarks are
# linked into a few programs, benches_<group>, compiled in batches like the libraries: the group is
# the one KAVENDA_BENCH_GROUPS (bench/CMakeLists.txt) gives the first of LIBS, or that library's own
# name. build/bench/<name> is a link to the group's program, which runs the benchmark it is started
# as (see bench/bench_group_runner.cpp); the target <name> builds that program.
function(kavenda_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  list(GET B_LIBS 0 lib)
  set(group ${lib})
  foreach(pair IN LISTS KAVENDA_BENCH_GROUPS)
    if(pair MATCHES "^${lib}=(.+)$")
      set(group ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(program benches_${group})
  if(NOT TARGET ${program})
    # The list is written by kavenda_write_bench_lists, once every benchmark is added.
    add_executable(${program} ${PROJECT_SOURCE_DIR}/bench/bench_group_runner.cpp
      ${PROJECT_SOURCE_DIR}/bench/bench_group_main.h ${CMAKE_CURRENT_BINARY_DIR}/${program}_list.cpp)
    target_link_libraries(${program} PRIVATE benchmark::benchmark)
    kavenda_grouped_program(${program} ${PROJECT_SOURCE_DIR}/bench/bench_group_main.h
      KAVENDA_NOT_A_BENCH_SOURCE ${KAVENDA_BENCH_UNITY_BATCH_SIZE})
    set_property(GLOBAL APPEND PROPERTY KAVENDA_BENCH_PROGRAMS ${program})
  endif()
  target_link_libraries(${program} PRIVATE ${B_LIBS})

  set(files "")
  foreach(source IN LISTS B_SOURCES)
    target_sources(${program} PRIVATE ${source})
    if(source MATCHES "\\.cpp$")
      cmake_path(GET source FILENAME file)
      list(APPEND files ${file})
    endif()
  endforeach()
  list(JOIN files " " files)
  set_property(TARGET ${program} APPEND PROPERTY KAVENDA_BENCHES "${B_NAME}=${files}")
  set_property(GLOBAL PROPERTY KAVENDA_BENCH_${B_NAME} ${program})

  file(CREATE_LINK ${program} ${CMAKE_CURRENT_BINARY_DIR}/${B_NAME} SYMBOLIC)
  add_custom_target(${B_NAME})
  add_dependencies(${B_NAME} ${program})
endfunction()

# kavenda_bench_target(<benchmark name> <variable>): the program target a benchmark is linked into,
# for definitions and include folders that benchmark needs.
function(kavenda_bench_target name variable)
  kavenda_registered(BENCH ${name} program)
  set(${variable} ${program} PARENT_SCOPE)
endfunction()

# kavenda_write_bench_lists(): writes each benchmark program's list of its benchmarks and their
# source files, once every benchmark is added. A list is rewritten only when it changes.
function(kavenda_write_bench_lists)
  get_property(programs GLOBAL PROPERTY KAVENDA_BENCH_PROGRAMS)
  foreach(program IN LISTS programs)
    get_target_property(benches ${program} KAVENDA_BENCHES)
    get_target_property(dir ${program} BINARY_DIR)
    set(entries "")
    foreach(bench IN LISTS benches)
      string(REPLACE "=" "\", \"" entry "${bench}")
      string(APPEND entries "    {\"${entry}\"},\n")
    endforeach()
    list(LENGTH benches count)
    file(CONFIGURE OUTPUT ${dir}/${program}_list.cpp CONTENT
"// Written by kavenda_write_bench_lists (cmake/KavendaHelpers.cmake): the benchmarks of ${program}.
namespace kavenda::bench {
extern const BenchEntry programBenches[] = {
${entries}};
extern const int programBenchCount = ${count};
} // namespace kavenda::bench
" @ONLY)
  endforeach()
endfunction()

# Test code is compiled without optimisation, in the sanitizer build too: the tests spend their time
# in the libraries (which keep their -O2 or the sanitizer build's -O1), and the optimiser is most of
# the cost of compiling a test program.
# Qt's test case folders (QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR, which differ per program)
# are left undefined so that the test programs can share one precompiled QtTest; QFINDTESTDATA still
# finds data beside the source that names it.
function(kavenda_test_options target)
  target_compile_options(${target} PRIVATE -O0 -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# The subsystem libraries as unity builds: batches of sources compiled as one unit. Sources listed
# in cmake/unity_exclusions.cmake (paths under src/) are compiled alone, because their file-local
# names clash with a neighbour's.
function(kavenda_unity_libraries)
  if(NOT KAVENDA_UNITY_BUILD)
    return()
  endif()
  include(${PROJECT_SOURCE_DIR}/cmake/unity_exclusions.cmake)
  # The object libraries a library is made of (KAVENDA_LIBRARY_PARTS) too.
  get_property(parts GLOBAL PROPERTY KAVENDA_LIBRARY_PARTS)
  foreach(lib IN LISTS KAVENDA_SUBSYSTEMS parts)
    if(NOT TARGET ${lib})
      continue()
    endif()
    set_target_properties(${lib} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAVENDA_LIBRARY_UNITY_BATCH_SIZE})
    get_target_property(sources ${lib} SOURCES)
    get_target_property(dir ${lib} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(IS_ABSOLUTE ${source})
        set(path ${source})
      else()
        set(path ${dir}/${source})
      endif()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${path})
      # Generated sources (the message catalogues) are large on their own.
      if(relative IN_LIST KAVENDA_UNITY_EXCLUSIONS OR path MATCHES "/generated/")
        set_source_files_properties(${path} TARGET_DIRECTORY ${lib} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Precompiled headers. Without unity batches each library precompiles its own set (the Qt Widgets set
# for libraries that link Qt Widgets themselves, the Qt Core set for the others). With unity batches
# (the default) a library or program compiles only a few large units, so a header precompiled per
# target would cost about what it saves; with clang one donor target precompiles each set once
# instead, and the targets that fit it reuse that file (kavenda_reuse_pch):
#   kavenda_pch_widgets  the Qt Widgets set and nlohmann/json (cmake/pch/widgets.h), for the libraries
#                        that link Qt Widgets;
#   kavenda_pch_tests    the same with QtTest and the test programs' own header (cmake/pch/tests.h),
#                        for the test programs with screens.
# A reused header is valid only in a target compiled with the donor's options, and it is right only
# where the target defines the macros the headers test (QtTest's QT_WIDGETS_LIB and the like) as the
# donor did. So a donor links only what every user links, and each user links the same Qt modules.
function(kavenda_precompile_library_headers)
  if(NOT KAVENDA_PCH)
    return()
  endif()
  # The object libraries a library is made of (KAVENDA_LIBRARY_PARTS) too.
  get_property(parts GLOBAL PROPERTY KAVENDA_LIBRARY_PARTS)
  foreach(lib IN LISTS KAVENDA_SUBSYSTEMS parts)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(KAVENDA_UNITY_BUILD)
      if("Qt6::Widgets" IN_LIST links)
        kavenda_reuse_pch(${lib} kavenda_pch_widgets)
      endif()
    elseif("Qt6::Widgets" IN_LIST links)
      target_precompile_headers(${lib} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/widgets.h)
    else()
      target_precompile_headers(${lib} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/core.h)
    endif()
  endforeach()
endfunction()

# kavenda_pch_donor(<name> <header> <links...>): the target that precompiles <header> for every
# target that reuses it; it compiles nothing else.
function(kavenda_pch_donor name header)
  # Only with clang, which reads a precompiled header lazily. GCC maps its whole copy (here 190 and
  # 290 MB) into every unit, and in a parallel build that cost more than parsing the headers did:
  # a clean build took about a quarter more processor time, where clang's took 7 % less.
  if(NOT KAVENDA_PCH OR NOT KAVENDA_UNITY_BUILD OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/donor.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${header})
endfunction()

# kavenda_reuse_pch(<target> <donor>): <target> reuses the donor's precompiled header, and links the
# Qt modules the donor was compiled with so that both define the same macros. The moc collection
# file, nearly empty, skips it: loading the header would cost more than the file.
function(kavenda_reuse_pch target donor)
  if(NOT TARGET ${donor})
    return()
  endif()
  get_target_property(links ${donor} LINK_LIBRARIES)
  target_link_libraries(${target} PRIVATE ${links})
  target_precompile_headers(${target} REUSE_FROM ${donor})
  get_target_property(dir ${target} BINARY_DIR)
  set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# kavenda_links_widgets(<target> <variable>): whether <target> is compiled with Qt Widgets'
# definitions, that is whether it links Qt Widgets or a library that links it publicly.
function(kavenda_links_widgets target variable)
  set(found FALSE)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    if(link STREQUAL "Qt6::Widgets")
      set(found TRUE)
    elseif(TARGET ${link})
      get_target_property(interface ${link} INTERFACE_LINK_LIBRARIES)
      if("Qt6::Widgets" IN_LIST interface)
        set(found TRUE)
      endif()
    endif()
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# kavenda_precompile_test_headers(): the test programs with screens reuse one precompiled QtTest
# (see kavenda_precompile_library_headers); called once every test is added.
function(kavenda_precompile_test_headers)
  kavenda_pch_donor(kavenda_pch_tests ${PROJECT_SOURCE_DIR}/cmake/pch/tests.h
    Qt6::Test Qt6::Widgets Qt6::Network nlohmann_json::nlohmann_json)
  if(NOT TARGET kavenda_pch_tests)
    return()
  endif()
  kavenda_test_options(kavenda_pch_tests)
  get_property(programs GLOBAL PROPERTY KAVENDA_TEST_PROGRAMS)
  foreach(program IN LISTS programs)
    kavenda_links_widgets(${program} widgets)
    if(widgets)
      # The shared header holds the one every test source is compiled with.
      kavenda_reuse_pch(${program} kavenda_pch_tests)
      set_target_properties(${program} PROPERTIES KAVENDA_HEADER_IN_PCH ON)
    endif()
  endforeach()
endfunction()

# Every target that runs moc runs it through cmake/moc-without-system-headers.in, which leaves the
# Qt and system include folders off moc's path (see that file). KAVENDA_FAST_MOC=OFF runs moc as
# CMake would.
function(kavenda_use_fast_moc)
  if(NOT KAVENDA_FAST_MOC)
    return()
  endif()
  get_target_property(KAVENDA_REAL_MOC Qt6::moc IMPORTED_LOCATION)
  if(NOT KAVENDA_REAL_MOC)
    return()
  endif()
  set(wrapper ${PROJECT_BINARY_DIR}/moc-without-system-headers)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc-without-system-headers.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
