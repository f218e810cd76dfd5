# The Linux desktop edition's package, quillimar_VERSION_ARCH.deb made by CPack: both programs,
# the desktop entry, the AppStream metainfo and the icon theme, under /usr. Trees without the
# desktop program make no package (nor keep the configuration of one they made before).
if(NOT TARGET quillimar_desktop_program)
  file(REMOVE ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
  return()
endif()

set(_sources ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_made ${PROJECT_BINARY_DIR}/packaging/linux)

# The desktop entry says what the program does in every language of the catalogue, in the
# Home screen's words; the catalogue's language tags become the entry's locale names.
file(GLOB _catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/core/i18n/catalogues/*.txt)
set(QUILLIMAR_DESKTOP_COMMENTS "")
foreach(_catalogue IN LISTS _catalogues)
  get_filename_component(_language ${_catalogue} NAME_WE)
  file(READ ${_catalogue} _text)
  if(NOT _text MATCHES "## win_home_tagline\n(#[^\n]*\n)*([^\n]+)")
    message(FATAL_ERROR "${_catalogue} has no win_home_tagline")
  endif()
  set(_tagline "${CMAKE_MATCH_2}")
  if(_language STREQUAL "en")
    set(QUILLIMAR_DESKTOP_COMMENT "${_tagline}")
  else()
    string(REPLACE "-Hans" "_CN" _locale "${_language}")
    string(REPLACE "-Hant" "_TW" _locale "${_locale}")
    string(APPEND QUILLIMAR_DESKTOP_COMMENTS "Comment[${_locale}]=${_tagline}\n")
  endif()
endforeach()
configure_file(${_sources}/quillimar.desktop.in ${_made}/${QUILLIMAR_APP_ID}.desktop @ONLY)
configure_file(${_sources}/quillimar.metainfo.xml.in ${_made}/${QUILLIMAR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_made}/${QUILLIMAR_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${_made}/${QUILLIMAR_APP_ID}.metainfo.xml DESTINATION share/metainfo)

set(_icon_sizes 16 22 24 32 48 64 128 256)
set(_icons ${_made}/hicolor/scalable/apps/${QUILLIMAR_APP_ID}.svg)
install(FILES ${_made}/hicolor/scalable/apps/${QUILLIMAR_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(_size IN LISTS _icon_sizes)
  set(_icon ${_made}/hicolor/${_size}x${_size}/apps/${QUILLIMAR_APP_ID}.png)
  list(APPEND _icons ${_icon})
  install(FILES ${_icon} DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_command(OUTPUT ${_icons}
  COMMAND bash ${_sources}/make_icons.sh ${_made}/hicolor ${QUILLIMAR_APP_ID} ${_icon_sizes}
  DEPENDS ${_sources}/make_icons.sh ${PROJECT_SOURCE_DIR}/src/desktop/resources/icon_drawing.sh
  COMMENT "Drawing the program's icons for the Linux icon theme")
add_custom_target(quillimar_linux_icons ALL DEPENDS ${_icons})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillimar)
set(CPACK_PACKAGE_VENDOR Quillimar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "move files, folders and texts between this PC and a phone")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillimar moves files, folders and texts between this PC and a phone with no
cable, account or cloud: one device shows a QR code or an eight-character code,
the other scans or types it. This package holds the desktop program,
quillimar-desktop, and the console program, quillimar.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as Debian makes them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillimar <packages@${QUILLIMAR_WEB_HOST}>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://${QUILLIMAR_WEB_HOST}/)
# The dependencies are the Debian packages that hold the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# What every Debian package carries in its doc folder: the copyright file (here the parts of
# others in the programs, with their licences) and, for a package of our own making, the
# changelog, compressed as Debian's tools do it (no name or time in the gzip header).
quillimar_third_party_notices(${_made}/copyright DEBIAN)
file(STRINGS ${_sources}/changelog.in _latest_change LIMIT_COUNT 1)
if(NOT _latest_change MATCHES "^quillimar \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/linux/changelog.in has no entry for version ${PROJECT_VERSION} at its top")
endif()
configure_file(${_sources}/changelog.in ${_made}/changelog @ONLY)
add_custom_command(OUTPUT ${_made}/changelog.gz
  COMMAND gzip -9nkf ${_made}/changelog
  DEPENDS ${_made}/changelog
  COMMENT "Compressing the Linux package's changelog")
add_custom_target(quillimar_linux_package_docs ALL DEPENDS ${_made}/copyright ${_made}/changelog.gz)
install(FILES ${_made}/copyright ${_made}/changelog.gz DESTINATION share/doc/quillimar)
# The manual pages: the console program's made from its own help texts, the desktop program's
# as written; both compressed as Debian keeps them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_man ${_made}/man)
add_custom_command(OUTPUT ${_man}/quillimar.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0
          ${Python3_EXECUTABLE} ${_sources}/make_man_page.py $<TARGET_FILE:quillimar_cli> ${PROJECT_VERSION}
          ${_man}/quillimar.1.gz
  DEPENDS quillimar_cli ${_sources}/make_man_page.py
  COMMENT "Writing the console program's manual page from its help")
add_custom_command(OUTPUT ${_man}/quillimar-desktop.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_man}
  COMMAND sh -c [[gzip -9n -c "$1" >"$2"]] compress ${_sources}/quillimar-desktop.1 ${_man}/quillimar-desktop.1.gz
  DEPENDS ${_sources}/quillimar-desktop.1
  COMMENT "Compressing the desktop program's manual page"
  VERBATIM)
add_custom_target(quillimar_linux_man_pages ALL DEPENDS ${_man}/quillimar.1.gz ${_man}/quillimar-desktop.1.gz)
install(FILES ${_man}/quillimar.1.gz ${_man}/quillimar-desktop.1.gz DESTINATION share/man/man1)
include(CPack)
