# Project helpers: shared runtime next to the binaries, tests under Wine, .def files from fragments.

# The mingw runtime DLLs are copied next to the binaries so every module shares one C++ runtime;
# without their debug sections (see KANDOR_DEBUG_INFO), which Wine would read at every start.
set(KANDOR_RUNTIME_DLLS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(_runtime_copies)
foreach(dll ${KANDOR_RUNTIME_DLLS})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  # The compiler echoes the bare name when it does not know the file.
  if(NOT IS_ABSOLUTE "${_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
  endif()
  if(KANDOR_DEBUG_INFO OR NOT CMAKE_STRIP)
    set(_runtime_copy ${CMAKE_COMMAND} -E copy ${_path} ${CMAKE_BINARY_DIR}/bin/${dll})
  else()
    set(_runtime_copy ${CMAKE_STRIP} --strip-debug -o ${CMAKE_BINARY_DIR}/bin/${dll} ${_path})
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${dll}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
                     COMMAND ${_runtime_copy}
                     DEPENDS ${_path})
  list(APPEND _runtime_copies ${CMAKE_BINARY_DIR}/bin/${dll})
endforeach()
add_custom_target(kandor_runtime ALL DEPENDS ${_runtime_copies})

# Wine runs every test; the session (scripts/wine-session) provides prefix, display and ports.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/run-test-under-wine CACHE STRING "" FORCE)

# kandor_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LOCKS r ...] [NO_MAIN] [SERIAL]
#                 [ALONE pattern] [ARGS ...])
# One executable, one ctest test, run under Wine in the bin folder. The verdict is the wrapper's
# (scripts/run-test-under-wine --gtest): exit code 0 and a GoogleTest summary with at least one
# test run; a program whose every test skipped reports skipped (77). Tests of modules left out
# by KANDOR_MODULES are not registered.
# TIMEOUT (default 120 s) is ctest's; the wrapper ends the program a little before it (a tenth of
# it, 2 to 10 s), so that the log still shows what a program that ran out of time printed.
# LOCKS: serial_pair_<i> for a virtual serial pair; pdf_printer for every program that prints
# through the spooler (Wine numbers spool files per process, so two programs printing at once in
# one prefix open the same spool file and one of them fails with a sharing violation).
# SERIAL: the program runs alone. ALONE: the cases matching the GoogleTest pattern run alone, in a
# second ctest test <name>_alone. Alone run the programs that measure against the wall clock
# (simulated instruments in real time), those that follow the keyboard focus through clicks and
# keys (another program's window that opens beside them takes the activation, and with it the
# focus), and those that take the display's activation again and again.
function(kandor_add_test name)
  cmake_parse_arguments(T "NO_MAIN;SERIAL" "TIMEOUT;ALONE" "SOURCES;LIBS;LOCKS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest kandor_gtest_main ${T_LIBS})
  endif()
  add_dependencies(${name} kandor_runtime)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  kandor_module_wanted(${folder} wanted)
  if(NOT wanted)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR margin "${T_TIMEOUT} / 10")
  if(margin GREATER 10)
    set(margin 10)
  elseif(margin LESS 2)
    set(margin 2)
  endif()
  math(EXPR deadline "${T_TIMEOUT} - ${margin}")
  if(deadline LESS 1)
    message(FATAL_ERROR "kandor_add_test(${name}): TIMEOUT ${T_TIMEOUT} leaves no time to run")
  endif()
  set(runs ${name})
  if(T_ALONE)
    set(filter_${name} --gtest_filter=-${T_ALONE})
    set(filter_${name}_alone --gtest_filter=${T_ALONE})
    list(APPEND runs ${name}_alone)
  endif()
  foreach(run ${runs})
    add_test(NAME ${run}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-test-under-wine --gtest --deadline ${deadline}
                     $<TARGET_FILE:${name}> ${T_ARGS} ${filter_${run}}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${run} PROPERTIES TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77)
    if(T_LOCKS)
      set_tests_properties(${run} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
    endif()
  endforeach()
  if(T_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(T_ALONE)
    set_tests_properties(${name}_alone PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# kandor_add_module(<folder>): one module folder of the build (relative to the current folder).
# A folder left out by KANDOR_MODULES is still configured, so its targets exist for the modules
# that link them, but nothing in it is built unless a wanted target needs it, and its tests are
# not registered.
function(kandor_add_module dir)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  kandor_module_wanted(${folder} wanted)
  if(wanted)
    add_subdirectory(${dir})
  else()
    add_subdirectory(${dir} EXCLUDE_FROM_ALL)
  endif()
endfunction()

# kandor_library_shell(<target>): every deliverable depends on the shared runtime.
function(kandor_uses_runtime target)
  add_dependencies(${target} kandor_runtime)
endfunction()

# .def files assembled from fragments, so several folders can add exports to one library.
# kandor_def_file(<target> <library file name>) starts the list; kandor_def_part(<target> <file>)
# adds a fragment (plain lines of export names); kandor_finalize_def_files() writes them.
set_property(GLOBAL PROPERTY KANDOR_DEF_TARGETS "")
function(kandor_def_file target libname)
  set_property(GLOBAL APPEND PROPERTY KANDOR_DEF_TARGETS ${target})
  set_property(GLOBAL PROPERTY KANDOR_DEF_NAME_${target} ${libname})
  set(def ${CMAKE_BINARY_DIR}/def/${target}.def)
  set_property(GLOBAL PROPERTY KANDOR_DEF_PATH_${target} ${def})
  target_sources(${target} PRIVATE ${def})
  set_source_files_properties(${def} PROPERTIES GENERATED TRUE)
endfunction()

function(kandor_def_part target fragment)
  get_filename_component(fragment ${fragment} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY KANDOR_DEF_PARTS_${target} ${fragment})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fragment})
endfunction()

function(kandor_finalize_def_files)
  get_property(targets GLOBAL PROPERTY KANDOR_DEF_TARGETS)
  foreach(target ${targets})
    get_property(libname GLOBAL PROPERTY KANDOR_DEF_NAME_${target})
    get_property(path GLOBAL PROPERTY KANDOR_DEF_PATH_${target})
    get_property(parts GLOBAL PROPERTY KANDOR_DEF_PARTS_${target})
    set(text "LIBRARY ${libname}\nEXPORTS\n")
    foreach(part ${parts})
      file(READ ${part} body)
      string(APPEND text "${body}\n")
    endforeach()
    file(GENERATE OUTPUT ${path} CONTENT "${text}")
  endforeach()
endfunction()

# True when folder `dir` (relative to the source root) is part of this build (see KANDOR_MODULES).
# A folder is wanted when it, one of its parents or one of its sub-folders is listed.
function(kandor_module_wanted dir out)
  set(${out} TRUE PARENT_SCOPE)
  if(NOT KANDOR_MODULES)
    return()
  endif()
  foreach(m ${KANDOR_MODULES})
    string(FIND "${dir}/" "${m}/" a)
    string(FIND "${m}/" "${dir}/" b)
    if(a EQUAL 0 OR b EQUAL 0)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()
