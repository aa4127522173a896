# What `make install` and the Debian package put beside the programs (each
# program's own rule is vantrell_program): the manual pages compressed, the
# guide, the copyright notice, and everything under example/, the files a
# sysop copies to start a node. `vantrell_programs` builds all of it.
set(VANTRELL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantrell)

# doc/<name>.<section> becomes man<section>/<name>.<section>.gz, compressed
# the way Debian ships manual pages (best compression, no name or time).
file(GLOB vantrell_manual_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.[1-8])
set(vantrell_compressed_pages)
foreach(page ${vantrell_manual_pages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-8])$" "\\1" section ${name})
  set(copy ${CMAKE_BINARY_DIR}/man/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
                     COMMAND gzip -9nf ${copy}
                     DEPENDS ${page} VERBATIM)
  list(APPEND vantrell_compressed_pages ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(vantrell_manual_pages ALL DEPENDS ${vantrell_compressed_pages})
add_dependencies(vantrell_programs vantrell_manual_pages)

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${VANTRELL_DOC_DIR})
# The examples as they stand in the source, folders and all; a file kept
# executable there (a script) stays executable.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/example/ DESTINATION ${VANTRELL_DOC_DIR}/examples USE_SOURCE_PERMISSIONS)

# The lintian tags accepted for the package, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME vantrell)
