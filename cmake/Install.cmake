# Installing like a Debian desktop program, and the .deb made from that install by CPack:
#   cmake --install build --prefix ~/.local
#   cd build && cpack -G DEB
include(GNUInstallDirs)

# The palette maker is built with the project so that a test can check the shipped
# palettes against it; the palettes themselves are installed from palettes/.
add_subdirectory(tools)

install(TARGETS eyediagram eyediagram-snapshot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES data/eyediagram.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/eyediagram.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES palettes/cyan.pal palettes/green.pal palettes/amber.pal palettes/thermal.pal
        DESTINATION ${CMAKE_INSTALL_DATADIR}/eyediagram/palettes)
# The array job that spreads a sweep's shards over a cluster, beside them.
install(PROGRAMS scripts/sweep-array.sbatch DESTINATION ${CMAKE_INSTALL_DATADIR}/eyediagram)

# The package's maintainer, also named in its changelog and copyright file.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Eye Diagram for EPR4 maintainers <maintainers@eyediagram.example>")

# Man pages and the changelog are shipped gzipped, as Debian has them; -n leaves the name
# and the time out of the gzip header, so the same text always gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
mark_as_advanced(GZIP_PROGRAM)
set(gzipped_docs)
function(eyediagram_gzip file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${file}
    # gzip gives the copy the original's time; the build wants it newer than its input.
    COMMAND ${CMAKE_COMMAND} -E touch ${file}.gz
    DEPENDS ${file}
    VERBATIM)
  set(gzipped_docs ${gzipped_docs} ${file}.gz PARENT_SCOPE)
endfunction()

# The man pages carry the version in their header.
foreach(page eyediagram.1 eyediagram-snapshot.1)
  configure_file(data/${page}.in ${PROJECT_BINARY_DIR}/data/${page} @ONLY)
  eyediagram_gzip(${PROJECT_BINARY_DIR}/data/${page})
  install(FILES ${PROJECT_BINARY_DIR}/data/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The copyright file in Debian's machine-readable format, its licence text taken from
# LICENSE: the copyright line for the Copyright field, the terms from "Permission" on,
# indented by one space with "." for a blank line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\"")
endif()
set(LICENSE_HOLDER ${CMAKE_MATCH_1})
string(FIND "${license}" "Permission is hereby granted" terms_start)
if(terms_start EQUAL -1)
  message(FATAL_ERROR "LICENSE has no terms starting \"Permission is hereby granted\"")
endif()
string(SUBSTRING "${license}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " LICENSE_TERMS " ${terms}")
configure_file(data/copyright.in ${PROJECT_BINARY_DIR}/data/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A package without upstream sources of its own keeps its Debian changelog as changelog.gz.
configure_file(data/changelog.in ${PROJECT_BINARY_DIR}/data/changelog @ONLY)
eyediagram_gzip(${PROJECT_BINARY_DIR}/data/changelog)
install(FILES ${PROJECT_BINARY_DIR}/data/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(eyediagram-docs ALL DEPENDS ${gzipped_docs})

set(CPACK_PACKAGE_NAME eyediagram)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live eye diagram of an EPR4-equalised read channel")
# Each line of the description becomes a line of the package's control file, behind one
# space: at most 79 characters each.
set(CPACK_PACKAGE_DESCRIPTION
  "Eye Diagram for EPR4 simulates the readback signal of a magnetic-recording
channel equalised to the EPR4 partial-response target and draws its eye
diagram live, the way an analogue oscilloscope with a persistent screen
would. Palettes recolour the persistence, from a single phosphor to colour
grading by age.
.
eyediagram-snapshot writes the window's picture after a number of frames
without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries themselves; the font is only asked for by name at
# run time, so it has to be named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# eyediagram_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
