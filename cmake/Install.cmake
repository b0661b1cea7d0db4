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

# The man pages carry the version in their header.
foreach(page eyediagram.1 eyediagram-snapshot.1)
  configure_file(data/${page}.in ${PROJECT_BINARY_DIR}/data/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/data/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_PACKAGE_NAME eyediagram)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live eye diagram of an EPR4-equalised read channel")
set(CPACK_PACKAGE_DESCRIPTION
  "Eye Diagram for EPR4 simulates the readback signal of a magnetic-recording channel
equalised to the EPR4 partial-response target and draws its eye diagram live, the way
an analogue oscilloscope with a persistent screen would. Palettes recolour the
persistence, from a single phosphor to colour grading by age.
.
eyediagram-snapshot writes the window's picture after a number of frames without a
display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Eye Diagram for EPR4 maintainers <maintainers@eyediagram.example>")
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
