# Runs at install time, once the prefix is final (cpack installs under a prefix of its own): the
# desktop entry and the D-Bus service start the installed command by its absolute path.
set(LINTROVE_COMMAND "${CMAKE_INSTALL_PREFIX}/${LINTROVE_BINDIR}/lintrove")
foreach(entry "desktop;applications" "service;dbus-1/services")
  list(GET entry 0 kind)
  list(GET entry 1 folder)
  set(name io.github.lintrove.Lintrove.${kind})
  configure_file("${LINTROVE_DATA_SOURCE}/${name}.in" "${LINTROVE_DATA_BINARY}/${name}" @ONLY)
  file(INSTALL "${LINTROVE_DATA_BINARY}/${name}"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/${LINTROVE_DATADIR}/${folder}")
endforeach()
