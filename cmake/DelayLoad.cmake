# System DLLs that a library needs only for some commands (printing, file dialogs, video, shell)
# load on their first call instead of at process start: each one costs a program that never uses
# it several milliseconds to map and attach (the print spooler tens of milliseconds).
#
# kandor_delay_load(<target> <library>...) links <target> against delay-import versions of the
# named system import libraries (comdlg32, winspool, ...). They are made at configure time from the
# toolchain's own import libraries (its function exports, by name, through dlltool) and put in a
# folder searched before the toolchain's, so every -l<library> on the target's link line, its
# dependencies' included, takes them. Each target has its own such folder, holding only the
# libraries it names.
set(KANDOR_DELAY_DIR ${CMAKE_BINARY_DIR}/delayload)

# The file each import library names.
set(_kandor_delay_dll_comdlg32 comdlg32.dll)
set(_kandor_delay_dll_comctl32 comctl32.dll)
set(_kandor_delay_dll_ole32 ole32.dll)
set(_kandor_delay_dll_shell32 shell32.dll)
set(_kandor_delay_dll_winspool winspool.drv)
set(_kandor_delay_dll_winmm winmm.dll)
set(_kandor_delay_dll_avifil32 avifil32.dll)
set(_kandor_delay_dll_msvfw32 msvfw32.dll)

function(_kandor_make_delay_library library)
  set(out ${KANDOR_DELAY_DIR}/lib${library}.a)
  if(EXISTS ${out})
    return()
  endif()
  set(dll ${_kandor_delay_dll_${library}})
  if(NOT dll)
    message(FATAL_ERROR "kandor_delay_load: no DLL name known for ${library}")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${library}.a
                  OUTPUT_VARIABLE import OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${import}")
    message(FATAL_ERROR "kandor_delay_load: ${CMAKE_CXX_COMPILER} has no lib${library}.a")
  endif()
  # Functions are the exports with a call thunk ("T name"); data exports cannot load late.
  execute_process(COMMAND ${CMAKE_NM} --defined-only ${import} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "kandor_delay_load: ${CMAKE_NM} cannot read ${import}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z_][A-Za-z0-9_@]*" thunks "${symbols}")
  set(def "LIBRARY ${dll}\nEXPORTS\n")
  set(seen)
  foreach(thunk ${thunks})
    string(REGEX REPLACE "^[0-9a-f]+ T " "" name "${thunk}")
    if(name MATCHES "^_head_|^__" OR name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${name})
    string(APPEND def "${name}\n")
  endforeach()
  file(MAKE_DIRECTORY ${KANDOR_DELAY_DIR}/${library})
  file(WRITE ${KANDOR_DELAY_DIR}/${library}/${library}.def "${def}")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${library}.def --dllname ${dll}
                          --output-delaylib ${out} --temp-prefix ${library}_delay
                  WORKING_DIRECTORY ${KANDOR_DELAY_DIR}/${library} RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${out})
    message(FATAL_ERROR "kandor_delay_load: ${CMAKE_DLLTOOL} made no ${out}")
  endif()
endfunction()

function(kandor_delay_load target)
  set(folder ${KANDOR_DELAY_DIR}/for/${target})
  foreach(library ${ARGN})
    _kandor_make_delay_library(${library})
    file(COPY ${KANDOR_DELAY_DIR}/lib${library}.a DESTINATION ${folder})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${folder}/lib${library}.a)
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${folder})
  target_link_libraries(${target} PRIVATE delayimp)
endfunction()
