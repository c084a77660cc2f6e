# Installs the build into a fresh prefix and checks the layout the program
# expects: the program folder with AppInfo.ini, the print, help and sql
# folders beside it, the desktop entry, and the database server's
# file-operations module with the script that declares its procedures.
set(prefix ${BUILD}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(path bin/zeltor-rendo bin/AppInfo.ini print help sql share/applications/zeltor-rendo.desktop
             lib/zeltor-rendo/libzr_fileop.so share/zeltor-rendo/system_file_operations.sql)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "missing from the installation: ${path}")
  endif()
endforeach()
# AppInfo.ini is Shift_JIS: "財務" of the product title as its code page 932 bytes.
file(READ ${prefix}/bin/AppInfo.ini content HEX)
if(NOT content MATCHES "8de096b1")
  message(FATAL_ERROR "AppInfo.ini is not Shift_JIS")
endif()
file(REMOVE_RECURSE ${prefix})
