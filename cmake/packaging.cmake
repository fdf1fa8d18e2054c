# Install rules and the Debian package (cpack -G DEB).
#
# Linux layout (GNUInstallDirs): the programs in bin; the virtual printer in
# the private library directory lib/<arch>/kelunord-monitor, which the program
# finds relative to its own directory; the help pages in
# share/kelunord-monitor/help; desktop entry, icons, AppStream metadata, manual
# pages and the systemd units where the desktop and systemd look for them.
# Windows: programs, ZAROVI32.DLL and the help pages side by side.
#
# The Debian package always lands in /usr (cpack installs with the prefix /usr
# under a staging DESTDIR), whatever prefix the build was configured with; so
# no path of it may depend on the configure prefix. GNUInstallDirs picks the
# multiarch library directory and /etc only for the prefix /usr: both are
# chosen here at install time instead.
include(GNUInstallDirs)

if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR MATCHES "^lib(/${CMAKE_LIBRARY_ARCHITECTURE})?$")
  set(KELUNORD_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/kelunord-monitor)
else()
  set(KELUNORD_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kelunord-monitor)
endif()
set(KELUNORD_HELP_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/kelunord-monitor/help)

if(WIN32)
  install(TARGETS kelunord-monitor kelunord-monitor-console kelunord-send zarovi32 RUNTIME DESTINATION . LIBRARY DESTINATION .)
  if(DEFINED KELUNORD_HELP_OUT)
    install(DIRECTORY ${KELUNORD_HELP_OUT}/ DESTINATION help)
  endif()
  return()
endif()

# Where the installed program finds its private pieces, relative to its directory.
file(RELATIVE_PATH KELUNORD_PRIVATE_LIBDIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KELUNORD_PRIVATE_LIBDIR})
file(RELATIVE_PATH KELUNORD_HELP_DIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${KELUNORD_HELP_INSTALL_DIR})
target_compile_definitions(kelunord_platform PRIVATE KELUNORD_PRIVATE_LIBDIR="${KELUNORD_PRIVATE_LIBDIR_FROM_BIN}")
target_compile_definitions(kelunord_operator PRIVATE KELUNORD_HELP_RELDIR="${KELUNORD_HELP_DIR_FROM_BIN}")

set(pkg ${PROJECT_SOURCE_DIR}/packaging/linux)
install(TARGETS kelunord-monitor kelunord-send RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zarovi32 LIBRARY DESTINATION ${KELUNORD_PRIVATE_LIBDIR})
if(DEFINED KELUNORD_HELP_OUT)
  install(DIRECTORY ${KELUNORD_HELP_OUT}/ DESTINATION ${KELUNORD_HELP_INSTALL_DIR})
endif()
install(FILES ${pkg}/example.kelunord.monitor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/example.kelunord.monitor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/src/ui/images/app_icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME kelunord-monitor.png)
install(FILES ${pkg}/kelunord-monitor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${pkg}/systemd/kelunord-monitor.service ${pkg}/systemd/kelunord-monitor@.service
        DESTINATION lib/systemd/system)
install(FILES ${pkg}/systemd/user/kelunord-monitor.service DESTINATION lib/systemd/user)
# The logrotate rule goes where the installing prefix keeps its configuration,
# decided when installing: /etc for /usr (the package), /etc/opt/X for /opt/X,
# <prefix>/etc otherwise (GNUInstallDirs' rule), unless another directory was
# configured. A file(INSTALL) honours DESTDIR and the install manifest.
if(CMAKE_INSTALL_SYSCONFDIR STREQUAL "etc")
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(_kelunord_etc /etc)
    elseif(CMAKE_INSTALL_PREFIX MATCHES \"^/opt/\")
      set(_kelunord_etc \"/etc\${CMAKE_INSTALL_PREFIX}\")
    else()
      set(_kelunord_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
    endif()
    file(INSTALL DESTINATION \"\${_kelunord_etc}/logrotate.d\" TYPE FILE FILES \"${pkg}/logrotate/kelunord-monitor\")
  ")
else()
  install(FILES ${pkg}/logrotate/kelunord-monitor DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/logrotate.d)
endif()

# Manual pages and the Debian documentation files, compressed as Debian wants them.
find_program(GZIP gzip)
set(doc_out ${CMAKE_BINARY_DIR}/packaging)
foreach(page kelunord-monitor.1 kelunord-send.1)
  add_custom_command(OUTPUT ${doc_out}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_out}
    COMMAND ${GZIP} -9nc ${pkg}/${page} > ${doc_out}/${page}.gz
    DEPENDS ${pkg}/${page} VERBATIM)
  list(APPEND packaging_docs ${doc_out}/${page}.gz)
  install(FILES ${doc_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${doc_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_out}
  COMMAND ${GZIP} -9nc ${pkg}/debian/changelog > ${doc_out}/changelog.gz
  DEPENDS ${pkg}/debian/changelog VERBATIM)
add_custom_target(kelunord_packaging_docs ALL DEPENDS ${packaging_docs} ${doc_out}/changelog.gz)
install(FILES ${doc_out}/changelog.gz ${pkg}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelunord-monitor)

set(CPACK_PACKAGE_NAME kelunord-monitor)
set(CPACK_PACKAGE_VENDOR Kelunord)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drive a fiscal printer through command files")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelunord MONITOR lets point-of-sale programs that cannot call a fiscal\nprinter's driver library themselves drive the printer through command\nfiles in a watched directory. It runs as a tray program or as a systemd\nservice, and ships a virtual fiscal printer for use without hardware.")
set(CPACK_PACKAGE_CONTACT "Kelunord MONITOR developers <dev@kelunord.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.kelunord.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS logrotate)  # the rule that keeps the services' activity logs bounded
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/debian/postinst ${pkg}/debian/postrm ${pkg}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)  # whatever the build's own install prefix
include(CPack)
