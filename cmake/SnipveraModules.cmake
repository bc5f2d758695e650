# How the program's own modules are linked: what the loader has to map and
# load before the program's first line runs.

# The binutils of the toolchain share CMAKE_DLLTOOL's prefix.
string(REGEX REPLACE "dlltool$" "" SNIPVERA_BINUTILS_PREFIX "${CMAKE_DLLTOOL}")

# snipvera_delay_load(<target> <library>...): the target loads each named
# system DLL at its first call into it, not when the process starts. For
# each library (an import library name such as ws2_32) a delay-load import
# library of the same name is made from the toolchain's (tools/delaylib.py)
# into a folder that comes first in the target's library search path, so
# every -l<library> of its link line - its own and those its static
# libraries bring (libcurl's crypt32 and bcrypt) - takes it, and the
# linker is told to keep every function's stub (see tools/delaylib.py).
function(snipvera_delay_load target)
  set(folder ${CMAKE_BINARY_DIR}/delayload/${target})
  # The folder holds exactly the listed libraries: it is made anew whenever
  # the list changes, so a library taken off the list is imported again.
  set(list_file ${CMAKE_BINARY_DIR}/delayload/${target}.list)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${ARGN}\n")
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder} COMMAND ${CMAKE_COMMAND} -E make_directory ${folder})
  set(outputs "")
  set(inputs "")
  foreach(library IN LISTS ARGN)
    find_library(SNIPVERA_IMPORT_LIB_${library} NAMES lib${library}.a REQUIRED)
    list(APPEND commands COMMAND ${SNIPVERA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/delaylib.py
         --tools ${SNIPVERA_BINUTILS_PREFIX} ${SNIPVERA_IMPORT_LIB_${library}} ${library}.dll ${folder}/lib${library}.a
         ${folder}/${library}.rsp)
    list(APPEND outputs ${folder}/lib${library}.a ${folder}/${library}.rsp)
    target_link_options(${target} PRIVATE LINKER:@${folder}/${library}.rsp)
    list(APPEND inputs ${SNIPVERA_IMPORT_LIB_${library}})
  endforeach()
  add_custom_command(OUTPUT ${outputs} ${commands}
    DEPENDS ${list_file} ${inputs} ${CMAKE_SOURCE_DIR}/tools/delaylib.py
    COMMENT "Delay-load import libraries of ${target}: ${ARGN}"
    VERBATIM)
  add_custom_target(${target}_delay_load DEPENDS ${outputs})
  add_dependencies(${target} ${target}_delay_load)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${outputs})
  target_link_directories(${target} BEFORE PRIVATE ${folder})
endfunction()

# snipvera_split_debug_info(<target>): after each link the module's debug
# information moves into <module>.debug beside it, which debuggers find
# through the module's debug link. Left inside, it is mapped with the image
# at every start (tens of megabytes).
function(snipvera_split_debug_info target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
