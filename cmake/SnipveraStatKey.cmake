# snipvera_read_stat_key(<file> <out>): the statistics AES key of <file> as a
# C initialiser list of its 16 bytes ("0x73,0x6e,..."). The file must hold
# exactly 16 printable ASCII characters, optionally followed by one line
# feed; anything else stops the configure step.
function(snipvera_read_stat_key file out)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "0a$" "" hex "${hex}")
  string(LENGTH "${hex}" digits)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(printable TRUE)
  foreach(byte IN LISTS bytes)
    math(EXPR value "0x${byte}")
    if(value LESS 32 OR value GREATER 126)
      set(printable FALSE)
    endif()
  endforeach()
  if(NOT digits EQUAL 32 OR NOT printable)
    message(FATAL_ERROR "${file} must hold exactly 16 printable ASCII characters")
  endif()
  list(TRANSFORM bytes PREPEND "0x")
  string(JOIN "," list ${bytes})
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

# In script mode (cmake -DSTAT_KEY_FILE=... -P SnipveraStatKey.cmake): checks
# one file, for the tests.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  snipvera_read_stat_key(${STAT_KEY_FILE} key)
  message(STATUS "${key}")
endif()
