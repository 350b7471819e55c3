# kavenda_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One QtTest executable, registered with CTest and run headless.
function(kavenda_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  kavenda_test_options(${T_NAME})
  kavenda_test_pch(${T_NAME} ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false"
    TIMEOUT 300)
endfunction()

# kavenda_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program; built with the project, never run by the tests.
function(kavenda_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

# Test code is compiled without optimisation: the tests spend their time in the libraries, and the
# optimiser is most of the cost of compiling a test program. The sanitizer build keeps its -O1.
function(kavenda_test_options target)
  if(NOT KAVENDA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# The subsystem libraries as unity builds: batches of sources compiled as one unit. Sources listed
# in cmake/unity_exclusions.cmake (paths under src/) are compiled alone, because their file-local
# names clash with a neighbour's.
function(kavenda_unity_libraries)
  if(NOT KAVENDA_UNITY_BUILD)
    return()
  endif()
  include(${PROJECT_SOURCE_DIR}/cmake/unity_exclusions.cmake)
  foreach(lib IN LISTS KAVENDA_SUBSYSTEMS)
    if(NOT TARGET ${lib})
      continue()
    endif()
    set_target_properties(${lib} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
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

# Precompiled headers for the subsystem libraries: the Qt Widgets set for libraries that link
# Qt Widgets themselves, the Qt Core set for the others.
function(kavenda_precompile_library_headers)
  # A unity batch parses the common headers once already; a precompiled header would cost more
  # to build and load than it saves.
  if(NOT KAVENDA_PCH OR KAVENDA_UNITY_BUILD)
    return()
  endif()
  foreach(lib IN LISTS KAVENDA_SUBSYSTEMS)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(links ${lib} LINK_LIBRARIES)
    if("Qt6::Widgets" IN_LIST links)
      target_precompile_headers(${lib} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/widgets.h)
    else()
      target_precompile_headers(${lib} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/core.h)
    endif()
  endforeach()
endfunction()

# Test programs of one folder that link the same libraries share one precompiled header, built by
# a small object library of its own (QtTest's definitions name the folder, so folders do not share).
function(kavenda_test_pch target)
  if(NOT KAVENDA_PCH)
    return()
  endif()
  set(libs ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "kavenda_pch_${folder}_${libs}" pch)
  if(NOT TARGET ${pch})
    set(header ${PROJECT_SOURCE_DIR}/cmake/pch/test_core.h)
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^(document_editor|editor|workspace|app|cloud|diagram_editor|flow_editor|mind_editor|file_center|export|Qt6::Widgets)$")
        set(header ${PROJECT_SOURCE_DIR}/cmake/pch/test_widgets.h)
      endif()
    endforeach()
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/pch_stub.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Compiled only to build the shared precompiled header.\n")
    endif()
    add_library(${pch} OBJECT ${stub})
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${pch} PRIVATE Qt6::Test ${libs})
    target_precompile_headers(${pch} PRIVATE ${header})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()
