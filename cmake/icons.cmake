# The game's mark is drawn once, in web/icon.svg; the build renders whatever a door needs from it,
# so that no rendered copy is kept in the sources and none can drift from the drawing.
# rsvg-convert (librsvg2-bin) renders each size; icotool (icoutils) packs Windows' sizes into one
# .ico.
set(QUIZ_ICON_SVG ${PROJECT_SOURCE_DIR}/web/icon.svg)

# The program that one of the names after PACKAGE calls, in VARIABLE; the build stops, naming
# the Debian package, where there is none.
function(quiz_find_icon_tool variable package)
  find_program(${variable} NAMES ${ARGN})
  if(NOT ${variable})
    list(JOIN ARGN " or " names)
    message(FATAL_ERROR "Rendering the icons from web/icon.svg needs ${names}: apt-get install "
                        "${package}")
  endif()
endfunction()

# The mark as a square PNG of SIZE pixels, at OUTPUT.
function(quiz_icon_png size output)
  quiz_find_icon_tool(QUIZ_RSVG_CONVERT librsvg2-bin rsvg-convert)
  add_custom_command(OUTPUT ${output}
    COMMAND ${QUIZ_RSVG_CONVERT} --width ${size} --height ${size} --output ${output}
            ${QUIZ_ICON_SVG}
    DEPENDS ${QUIZ_ICON_SVG} VERBATIM)
endfunction()

# The mark as a Windows icon at OUTPUT, in the sizes Explorer, the taskbar and the console ask for:
# 16 to 48 pixels, which icotool stores as 32-bit bitmaps, and 256 for large views, kept as the
# PNG it was rendered to (--raw), as Windows takes it from Vista on: a 256-pixel bitmap would be
# 270 KB, half the executable, against 11 KB.
function(quiz_icon_ico output)
  quiz_find_icon_tool(QUIZ_ICOTOOL icoutils icotool)
  set(sizes)
  foreach(size 16 32 48 256)
    set(png ${output}-${size}.png)
    quiz_icon_png(${size} ${png})
    list(APPEND sizes ${png})
  endforeach()
  list(POP_BACK sizes large)
  add_custom_command(OUTPUT ${output}
    COMMAND ${QUIZ_ICOTOOL} --create --output=${output} ${sizes} --raw=${large}
    DEPENDS ${sizes} ${large} VERBATIM)
endfunction()
