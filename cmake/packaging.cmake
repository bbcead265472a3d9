# Installing and packaging. Included from the top CMakeLists.txt once the
# program's target exists.
#
#   Linux:   cmake --install (GNUInstallDirs): the program, its desktop entry,
#            the icon in the hicolor theme, AppStream metainfo, a manual page;
#            cpack -G DEB makes the Debian package of exactly that.
#   Windows: the static pelto.exe and a read-me (cpack -G ZIP, a portable
#            zip); the pelto_installer target builds a per-user installer
#            with makensis.
include(GNUInstallDirs)
option(PELTO_DEBIAN_FLAGS "Build with dpkg-buildflags' flags, hardening on (the package preset)" OFF)

# Directories as Debian expects them, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(PELTO_APP_ID io.github.pelto.Pelto)
set(PELTO_HOMEPAGE https://github.com/pelto/pelto)
set(PELTO_SCREENSHOT_URL https://raw.githubusercontent.com/pelto/pelto/main/docs/demo.png)
set(PELTO_MAINTAINER "pelto developers <pelto@users.noreply.github.com>")
set(PELTO_SUMMARY "little black ants walking above the taskbar")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(generated_dir ${PROJECT_BINARY_DIR}/packaging)

# The icon files come from the icon built into the program, written out by a
# small tool for the build machine.
set(PELTO_WRITE_ICON_SOURCES ${PROJECT_SOURCE_DIR}/src/assets/program_icon.cpp
                             ${PROJECT_SOURCE_DIR}/src/assets/tools/write_icon.cpp)

if(PELTO_BACKEND STREQUAL "qt")
  if(PELTO_DEBIAN_FLAGS)
    # Debian's build flags, as a package of Debian's own gets them, with
    # every hardening feature (bind now too, which is not on by default).
    # They follow ours on the command line, so their -O2 is the one used.
    find_program(PELTO_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
    foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${PELTO_DPKG_BUILDFLAGS} --get ${kind}
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(debian_${kind} UNIX_COMMAND "${flags}")
    endforeach()
    target_compile_options(pelto_options INTERFACE ${debian_CPPFLAGS} ${debian_CXXFLAGS})
    target_link_options(pelto_options INTERFACE ${debian_LDFLAGS})
    if(TARGET pelto_wayland_glue)
      target_compile_options(pelto_wayland_glue PRIVATE ${debian_CPPFLAGS} ${debian_CFLAGS})
    endif()
  endif()

  install(TARGETS pelto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack's) also drops the compiler's notes, as
  # Debian's own strip does.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pelto\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

  add_executable(pelto_write_icon ${PELTO_WRITE_ICON_SOURCES})
  target_include_directories(pelto_write_icon PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pelto_write_icon PRIVATE pelto_options)

  set(icon_files)
  foreach(size 16 22 24 32 48 64 128 256)
    set(dir ${generated_dir}/icons/hicolor/${size}x${size}/apps)
    add_custom_command(
      OUTPUT ${dir}/${PELTO_APP_ID}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND pelto_write_icon ${dir}/${PELTO_APP_ID}.png ${size}
      DEPENDS pelto_write_icon
      COMMENT "Writing the ${size}x${size} icon")
    list(APPEND icon_files ${dir}/${PELTO_APP_ID}.png)
  endforeach()
  install(DIRECTORY ${generated_dir}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

  # Release date as Debian's changelog writes it.
  execute_process(COMMAND date -u -R -d "${PELTO_RELEASE_DATE} 12:00:00"
                  OUTPUT_VARIABLE PELTO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  configure_file(${packaging_dir}/linux/${PELTO_APP_ID}.metainfo.xml.in
                 ${generated_dir}/${PELTO_APP_ID}.metainfo.xml @ONLY)
  configure_file(${packaging_dir}/linux/pelto.6.in ${generated_dir}/pelto.6 @ONLY)
  configure_file(${packaging_dir}/linux/changelog.in ${generated_dir}/changelog @ONLY)

  # Manual pages and the changelog go compressed, without a time stamp, as
  # Debian wants them; man reads them that way everywhere.
  set(gzipped)
  foreach(file pelto.6 changelog)
    add_custom_command(
      OUTPUT ${generated_dir}/${file}.gz
      COMMAND gzip -n -9 -c ${generated_dir}/${file} > ${generated_dir}/${file}.gz
      DEPENDS ${generated_dir}/${file}
      COMMENT "Compressing ${file}")
    list(APPEND gzipped ${generated_dir}/${file}.gz)
  endforeach()
  add_custom_target(pelto_desktop_files ALL DEPENDS ${icon_files} ${gzipped})

  install(FILES ${packaging_dir}/linux/${PELTO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${generated_dir}/${PELTO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${generated_dir}/pelto.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${packaging_dir}/linux/copyright ${generated_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME pelto)
  set(CPACK_PACKAGE_CONTACT "${PELTO_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PELTO_SUMMARY}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PELTO_HOMEPAGE}")
  # The libraries come from the binary; Qt's X11 platform is a plugin that
  # Qt loads at run time, so no linker sees it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho, fonts-liberation2")
  # The summary above becomes its first line.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A colony of little black ants walks left and right just above the panel,\n"
    "in front of all other windows. Only the ants show: everything around them\n"
    "stays see-through and clicks there reach the windows underneath. When two\n"
    "ants meet head to head they stop and greet, then walk on.\n"
    "\n"
    "A right press on an ant opens a menu (the number of ants, the version,\n"
    "quit); a click on an ant ends the program.")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
elseif(PELTO_BACKEND STREQUAL "win32")
  # The portable zip: the program and its read-me, nothing to install. The
  # linker strips the release program, so the zip, the installer and the
  # build folder hold the same bytes (a later strip would stamp a new time).
  target_link_options(pelto PRIVATE $<$<CONFIG:Release>:-s>)
  install(TARGETS pelto RUNTIME DESTINATION .)
  configure_file(${packaging_dir}/windows/README.txt.in ${generated_dir}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${generated_dir}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME pelto)
  set(CPACK_SYSTEM_NAME win64)

  # The installer, built with Debian's makensis from what the zip holds:
  # the same files, staged by the same install rules.
  find_program(PELTO_MAKENSIS makensis)
  if(PELTO_MAKENSIS)
    configure_file(${packaging_dir}/windows/pelto.nsi.in ${generated_dir}/pelto.nsi @ONLY)
    set(stage ${generated_dir}/stage)
    set(setup ${PROJECT_BINARY_DIR}/pelto-${PROJECT_VERSION}-setup.exe)
    add_custom_command(
      OUTPUT ${setup}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
      COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage}
      COMMAND ${PELTO_MAKENSIS} -V2 -NOCD -DSTAGE=${stage} -DICON=${icon_dir}/pelto.ico
              -DOUTFILE=${setup} ${generated_dir}/pelto.nsi
      DEPENDS pelto ${generated_dir}/pelto.nsi ${generated_dir}/README.txt ${icon_dir}/pelto.ico
      COMMENT "Building the installer with makensis")
    add_custom_target(pelto_installer DEPENDS ${setup})
  endif()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()

set(CPACK_PACKAGE_VENDOR "pelto developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
