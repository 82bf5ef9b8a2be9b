# `cpack` in the build tree makes a Debian package of what `cmake --install` installs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lintrove)
set(CPACK_PACKAGE_VENDOR Lintrove)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keyboard-summoned file finder for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Lintrove finds files in your Desktop, Documents and Downloads folders, or in one folder of
your choice, by name and by content, in a window summoned by a global key chord.")
set(LINTROVE_PACKAGE_CONTACT "Lintrove developers" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_CONTACT ${LINTROVE_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps names the packages of the libraries the executables link (WebKitGTK, GTK, ...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NOT LINTROVE_BUNDLE_RIPGREP)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ripgrep)
endif()
# Rows show an emoji where the icon theme has no picture for a kind of file; the GTK icon theme
# and the shared MIME database come with GTK itself.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
include(CPack)
