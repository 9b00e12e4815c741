# Installs the build into a scratch prefix and checks that the program runs from there and that
# the manual page is in place.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(path bin/pictally share/man/man1/pictally.1)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/pictally RESULT_VARIABLE status ERROR_VARIABLE usage)
if(NOT status EQUAL 2 OR NOT usage MATCHES "Usage: Pictally")
  message(FATAL_ERROR "the installed program did not print its usage: ${status}")
endif()
file(REMOVE_RECURSE ${PREFIX})
