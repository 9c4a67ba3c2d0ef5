# What timesquiz ships as: the Debian package (cpack -G DEB) and, from a Windows build, the
# Windows download (cpack -G ZIP), with what each carries beside the game, and the tests that look
# them through. The top CMakeLists.txt includes it last, once the game is defined; paths are
# the top folder's.

# Who answers for the package, named in its copyright file too.
set(CPACK_PACKAGE_CONTACT "timesquiz maintainers <maintainers@users.noreply.c-seed-dd1c2171.example>")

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

The package holds the game, timesquiz, and its manual page in English and in
Russian.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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

# The Debian package, made by cpack, unpacked, checked by lintian and played. It needs dpkg-dev,
# man-db and lintian beyond the build's own tools, so it runs only on request (the package
# preset, which builds no test program: cpack builds every target before it packs).
option(QUIZ_PACKAGE_TEST "test the Debian package" OFF)
if(QUIZ_PACKAGE_TEST AND NOT WIN32)
  enable_testing()
  add_test(NAME package
    COMMAND ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/package-test)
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
