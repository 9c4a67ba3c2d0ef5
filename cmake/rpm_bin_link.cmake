# Run by cpack before it packs: gives the RPM's game a name in /usr/bin beside /usr/games.
if(CPACK_GENERATOR STREQUAL "RPM")
  file(MAKE_DIRECTORY ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin)
  file(CREATE_LINK ../games/timesquiz ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/timesquiz
       SYMBOLIC)
endif()
