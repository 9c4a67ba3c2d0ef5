# The game's texts and scoring, written once in tests/game_texts.json, as a header for the code
# that needs them: the tests' expectations, and the floor programs the benchmark holds the game
# against, which must print what the game prints.
set(QUIZ_GAME_TEXTS ${PROJECT_SOURCE_DIR}/tests/game_texts.json)

# Writes output from template, with @name@ for each of the file's values, @grades@ for its grades
# as C++ initialisers and @fastWord@ for the first grade's word; and for each text also
# @name_c@, the text as a C string literal, and @name_printf@, the same with each {placeholder}
# as %lld, in the order they stand.
function(quiz_game_texts template output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUIZ_GAME_TEXTS})
  file(READ ${QUIZ_GAME_TEXTS} texts)
  foreach(name wrongPoints pointsToWin totalDecimals averageDecimals)
    string(JSON ${name} GET "${texts}" ${name})
  endforeach()
  set(grades "")
  string(JSON count LENGTH "${texts}" grades)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON word GET "${texts}" grades ${i} word)
    string(JSON points GET "${texts}" grades ${i} points)
    string(JSON fromMs GET "${texts}" grades ${i} fromMs)
    string(APPEND grades "{\"${word}\", ${points}, ${fromMs}}, ")
  endforeach()
  string(JSON fastWord GET "${texts}" grades 0 word)
  foreach(name banner startPrompt question wrong won asked wrongCount times exitPrompt fastWord)
    if(NOT name STREQUAL "fastWord")
      string(JSON ${name} GET "${texts}" ${name})
    endif()
    set(literal "${${name}}")
    string(REPLACE "\\" "\\\\" literal "${literal}")
    string(REPLACE "\"" "\\\"" literal "${literal}")
    string(REPLACE "\n" "\\n" literal "${literal}")
    set(${name}_c "\"${literal}\"")
    string(REPLACE "%" "%%" literal "${literal}")
    string(REGEX REPLACE "{[A-Za-z]+}" "%lld" literal "${literal}")
    set(${name}_printf "\"${literal}\"")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
