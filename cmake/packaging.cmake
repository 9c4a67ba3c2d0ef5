# What timesquiz ships as: the Debian package and the RPM (cpack -G DEB, RPM), the static
# download for any Linux and, from a Windows build, the Windows download (cpack -G ZIP) and the
# MSI, with what each carries beside the game, and the tests that look them through. The top CMakeLists.txt includes it last, once the game is defined; paths are
# the top folder's.

# Who answers for the package, named in its copyright file too.
set(CPACK_PACKAGE_CONTACT
  "timesquiz maintainers <maintainers@users.noreply.c-seed-dd1c2171.example>")

# The manual, in section 6 with the other games, in English and in Russian; the copyright, which
# carries LICENSE, and the changelog. Pages and changelog are gzipped, as Debian wants them, with
# -n so that the same text always gives the same bytes. They are built with the game, so that
# installing after building only the game finds them.
if(NOT WIN32)
  find_program(QUIZ_GZIP gzip REQUIRED)
  set(compressed)
  function(quiz_gzip source output)
    add_custom_command(OUTPUT ${output}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${output}
      COMMAND ${QUIZ_GZIP} -9nf ${output}
      DEPENDS ${source} VERBATIM)
    set(compressed ${compressed} ${output}.gz PARENT_SCOPE)
  endfunction()
  quiz_gzip(man/timesquiz.6 ${PROJECT_BINARY_DIR}/man/man6/timesquiz.6)
  quiz_gzip(man/ru/timesquiz.6 ${PROJECT_BINARY_DIR}/man/ru/man6/timesquiz.6)
  quiz_gzip(package/changelog ${PROJECT_BINARY_DIR}/doc/changelog)
  add_custom_target(timesquiz_docs DEPENDS ${compressed})
  add_dependencies(timesquiz timesquiz_docs)
  install(FILES ${PROJECT_BINARY_DIR}/man/man6/timesquiz.6.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${PROJECT_BINARY_DIR}/man/ru/man6/timesquiz.6.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man6)

  # The copyright file's licence is LICENSE's text from its grant on, each line indented and an
  # empty line a lone dot.
  file(READ LICENSE licence)
  string(FIND "${licence}" "Permission" grant)
  string(SUBSTRING "${licence}" ${grant} -1 licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " QUIZ_LICENSE_TEXT " ${licence}")
  configure_file(package/copyright.in doc/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The lintian tags a package keeps on purpose, each with its reason, in a file a preset names.
  set(QUIZ_LINTIAN_OVERRIDES "" CACHE FILEPATH "lintian's overrides for the Debian package")
  if(QUIZ_LINTIAN_OVERRIDES)
    install(FILES ${QUIZ_LINTIAN_OVERRIDES} RENAME ${PROJECT_NAME}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
  endif()
endif()

# The game in the desktop's menu, for every Linux package and for cmake --install: its entry
# (started in a terminal), its AppStream metainfo, which software centres list, and its icon in
# the hicolor theme: the drawing itself, which every current desktop draws, and, with
# QUIZ_ICON_PNGS, the usual PNG sizes for menus that draw no SVG. The PNGs need rsvg-convert, so a
# plain build, which needs nothing beyond the compiler, leaves them out.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(linux ${PROJECT_SOURCE_DIR}/package/linux)
  install(FILES ${linux}/timesquiz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${linux}/example.c_seed_dd1c2171.timesquiz.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${QUIZ_ICON_SVG} DESTINATION ${hicolor}/scalable/apps RENAME timesquiz.svg)
  option(QUIZ_ICON_PNGS "Install the menu's icon as PNGs too (needs rsvg-convert)" OFF)
  set(quiz_icon_sizes 16 22 24 32 48 64 128 256)
  if(QUIZ_ICON_PNGS)
    set(pngs)
    foreach(size ${quiz_icon_sizes})
      set(png ${PROJECT_BINARY_DIR}/timesquiz-${size}.png)
      quiz_icon_png(${size} ${png})
      list(APPEND pngs ${png})
      install(FILES ${png} DESTINATION ${hicolor}/${size}x${size}/apps RENAME timesquiz.png)
    endforeach()
    add_custom_target(timesquiz_icons DEPENDS ${pngs})
    add_dependencies(timesquiz timesquiz_icons)
  endif()
endif()

# The download for any Linux whatever its C library, from kernel 3.2 on (as old as the C library
# itself runs on): timesquiz-VERSION-linux-ARCH.tar.gz, one folder holding the game linked
# statically, its manual pages, a README and the licence. The target linux_tarball makes it; a
# build whose own game is linked otherwise builds a static one beside it for the tarball alone.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(QUIZ_LINK STREQUAL "static")
    set(static_game timesquiz)
  else()
    add_executable(timesquiz_static EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/quiz/main.cpp)
    target_link_libraries(timesquiz_static PRIVATE quiz_core)
    quiz_link(timesquiz_static static)
    set(static_game timesquiz_static)
  endif()
  set(QUIZ_TARBALL_ARCH ${CMAKE_SYSTEM_PROCESSOR}
      CACHE STRING "The machine that the tarball's name and README give")
  # The oldest kernel the C library runs on, which its README promises: 64-bit ARM came in 3.7.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(QUIZ_KERNEL 3.7)
  else()
    set(QUIZ_KERNEL 3.2)
  endif()
  set(QUIZ_TARBALL_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${QUIZ_TARBALL_ARCH})
  configure_file(package/linux/README tarball/README @ONLY)
  set(folder ${PROJECT_BINARY_DIR}/tarball/${QUIZ_TARBALL_NAME})
  set(tarball ${PROJECT_BINARY_DIR}/${QUIZ_TARBALL_NAME}.tar.gz)
  add_custom_command(OUTPUT ${tarball}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${static_game}> ${folder}/timesquiz
    COMMAND ${CMAKE_COMMAND} -E copy man/timesquiz.6 ${folder}/timesquiz.6
    COMMAND ${CMAKE_COMMAND} -E copy man/ru/timesquiz.6 ${folder}/timesquiz.ru.6
    COMMAND ${CMAKE_COMMAND} -E copy LICENSE ${PROJECT_BINARY_DIR}/tarball/README ${folder}
    # Owned by root and not writable by others wherever it is unpacked as root.
    COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w
            "--use-compress-program=gzip -9n" -C ${PROJECT_BINARY_DIR}/tarball -cf ${tarball}
            ${QUIZ_TARBALL_NAME}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${static_game} man/timesquiz.6 man/ru/timesquiz.6 LICENSE
            ${PROJECT_BINARY_DIR}/tarball/README
    VERBATIM)
  add_custom_target(linux_tarball DEPENDS ${tarball})
endif()

# A Debian package of what is installed: cpack -G DEB.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiplication table quiz against the clock, in Russian")
set(CPACK_PACKAGE_DESCRIPTION
    "A console game that asks the products of two numbers from 0 to 10, one after
another, times every answer to the millisecond and scores it by speed: up to
5 points for a right answer, 10 taken away for a wrong one. At 50 points it
shows how many questions it asked, how many answers were wrong (if any), and
the total and average time. All its texts are in Russian.

The package holds the game, timesquiz, its manual page in English and in
Russian, and its entry in the desktop's menu, which opens it in a terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The same files as an RPM, for ALT, RED OS, Fedora and the like: cpack -G RPM. Its requirements
# come from the game's own links, as the Debian package's do. The folders that the system's
# own packages own stay out of its file list, so that it conflicts with none of them; the
# licence and the changelog are marked as such.
set(CPACK_PACKAGE_VENDOR "timesquiz maintainers")
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP Amusements/Games)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# A cross build's RPM is for the machine it builds for, not the one it builds on.
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_PACKAGE_SUMMARY "Multiplication table quiz against the clock, in Russian")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define _build_id_links none")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/games /usr/share/applications
    /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor /usr/share/man
    /usr/share/man/man6 /usr/share/man/ru /usr/share/man/ru/man6)
foreach(size ${quiz_icon_sizes})
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${size}x${size} /usr/share/icons/hicolor/${size}x${size}/apps)
endforeach()
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/icons/hicolor/scalable
     /usr/share/icons/hicolor/scalable/apps)
# Fedora and RED OS keep /usr/games out of PATH, so the RPM also has the game in /usr/bin, where
# both the shell and the menu entry find it.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/rpm_bin_link.cmake)
set(CPACK_RPM_USER_FILELIST "%license /usr/share/doc/timesquiz/copyright"
    "%doc /usr/share/doc/timesquiz/changelog.gz")
# The Windows download instead: cpack -G ZIP makes timesquiz-VERSION-win64.zip, or -win32.zip
# from a 32-bit build, one folder named after the version and the architecture that holds the
# game, the README and the licence, as text files that Windows opens with a double click. Both
# are kept readable in the sources and written out with CRLF line ends, so that every Notepad
# shows their lines. The README is the Windows player's own, with the version and the Windows it
# is for filled in, and UTF-8 with a byte-order mark, so that every Notepad shows its Russian;
# the licence is LICENSE, plain ASCII.
if(WIN32)
  # The installers' version, in the three parts that Windows Installer compares, which their
  # names carry, and how they are made.
  include(cmake/msi.cmake)
  if(QUIZ_WINDOWS_ARCH STREQUAL "win64")
    set(QUIZ_WINDOWS_RU "64-разрядная Windows 7 SP1 или новее (8, 8.1, 10, 11).")
    set(QUIZ_WINDOWS_EN "64-bit Windows 7 SP1 or later (8, 8.1, 10, 11).")
  else()
    set(QUIZ_WINDOWS_RU "32-разрядная Windows 7 SP1 или новее (8, 8.1, 10); на 64-разрядной
Windows эта сборка тоже работает.")
    set(QUIZ_WINDOWS_EN "32-bit Windows 7 SP1 or later (8, 8.1, 10); this build runs on 64-bit
Windows too.")
  endif()
  function(quiz_windows_text source output)
    file(READ ${source} text)
    # Filled in first, so that the line ends of what is filled in become CRLF as well.
    string(CONFIGURE "${ARGN}${text}" text @ONLY)
    file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    install(FILES ${PROJECT_BINARY_DIR}/${output} DESTINATION .)
  endfunction()
  string(ASCII 239 187 191 byte_order_mark)
  quiz_windows_text(package/windows/README.txt README.txt ${byte_order_mark})
  quiz_windows_text(LICENSE LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${QUIZ_WINDOWS_ARCH})

  # And the Windows Installer package an administrator deploys, built with the game:
  # timesquiz-VERSION-x64.msi or -x86.msi. The tests' newer version of it replaces it.
  quiz_msi_name(msi ${QUIZ_WINDOWS_ARCH} ${QUIZ_MSI_VERSION})
  quiz_msi(timesquiz_msi ${PROJECT_BINARY_DIR}/${msi} ${QUIZ_MSI_VERSION})
  if(BUILD_TESTING)
    quiz_msi_name(msi ${QUIZ_WINDOWS_ARCH} ${QUIZ_MSI_NEWER_VERSION})
    quiz_msi(timesquiz_newer_msi ${PROJECT_BINARY_DIR}/tests/${msi} ${QUIZ_MSI_NEWER_VERSION})
  endif()
endif()
include(CPack)

# The Debian package, made by cpack, unpacked, checked by lintian and played, and the Linux
# packages and download after it. They need tools beyond the build's own (dpkg-dev, man-db,
# lintian, rpm, desktop-file-utils, appstream, Xvfb, xterm, xdotool, debootstrap: .ci/run installs
# them), so they run only on request (the package presets). Since cpack builds every target before it packs, those presets build no test
# program, but for package-armhf: no other preset builds its ARMv6 game, so the whole suite plays
# it there, on the emulator's ARMv6 processor. A cross build's preset names the package's
# architecture, and its game is played under the emulator.
option(QUIZ_PACKAGE_TEST "test the Linux packages and download" OFF)
if(QUIZ_PACKAGE_TEST AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  enable_testing()
  add_test(NAME package
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/package-test ${QUIZ_LINK} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set_tests_properties(package PROPERTIES FIXTURES_SETUP debian_package)
  # The RPM, made by cpack after the Debian package, whose files it must carry too.
  add_test(NAME rpm
    COMMAND ${PROJECT_SOURCE_DIR}/tests/rpm_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/rpm-test ${CMAKE_SYSTEM_PROCESSOR} ${CMAKE_CROSSCOMPILING_EMULATOR})
  # The Debian package's menu entry, started on a display of Xvfb's in a terminal window and
  # played there by keys; the window's picture at the banner is kept in the build folder.
  add_test(NAME desktop_entry
    COMMAND ${PROJECT_SOURCE_DIR}/tests/desktop_entry_test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/desktop-entry-test ${CMAKE_BINARY_DIR}/desktop-entry.png)
  set_tests_properties(rpm desktop_entry PROPERTIES FIXTURES_REQUIRED debian_package)
  # The download for older systems, which the build made, looked through and played: in a chroot
  # of an older Debian (root, debootstrap and a mirror are needed), kept in the build folder, or,
  # from a cross build, under its emulator. Its game must say it runs on the oldest kernel its C
  # library runs on, the one its README gives.
  if(CMAKE_CROSSCOMPILING)
    set(place emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  else()
    set(place chroot ${CMAKE_BINARY_DIR}/old-debian)
  endif()
  add_test(NAME linux_tarball
    COMMAND ${PROJECT_SOURCE_DIR}/tests/tarball_test.sh ${tarball} ${QUIZ_KERNEL}.0
            ${CMAKE_BINARY_DIR}/tarball-test ${place})
  # Bootstrapping the older Debian downloads 36 MB, half a minute here; a slow mirror may take
  # minutes and still be making progress.
  if(NOT CMAKE_CROSSCOMPILING)
    set_tests_properties(linux_tarball PROPERTIES TIMEOUT 900)
  endif()
endif()
# The Windows download, made by cpack and looked through: the windows presets' test runs make it.
# And the game's header and imports, which say whether Windows 7 starts it.
if(WIN32 AND BUILD_TESTING)
  add_test(NAME windows_zip
    COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_zip_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_COMMAND}
            ${CMAKE_RC_COMPILER} ${QUIZ_WINDOWS_ARCH} ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/windows-zip-test)
  add_test(NAME windows_exe
    COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_exe_test.sh ${CMAKE_OBJDUMP} ${QUIZ_WINDOWS_ARCH}
            $<TARGET_FILE:timesquiz>)
endif()
