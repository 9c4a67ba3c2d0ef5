# The Emscripten build's tests, which tests/CMakeLists.txt takes in: the web page in browsers.
# The web page is played in browsers, served as a player would serve it. The unit tests need no
# second run here: the logic is the same sources as in the native builds. The browser tests are
# node:test files, run as scripts: they print TAP and fail when a check does, and share
# web_page.js and web_engines.js. Each waits for the page only while it shows no progress;
# ctest's limits are for a test that hangs outside the page.
find_program(QUIZ_NODE node REQUIRED)
set(web ${PROJECT_SOURCE_DIR}/web)
set(web_environment "NODE_PATH=${web}/node_modules")
# A first visit, a whole game, the keys on the screen, Ctrl+C, the Content-Security-Policy, a
# subfolder, sandboxed frames, a reload without the network and a new build on the host (written
# by the build's own script), in each engine; in Chromium also in another site's plain frame and
# with a file missing.
foreach(engine chromium firefox webkit)
  add_test(NAME web_${engine}
    COMMAND ${QUIZ_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web_everywhere_test.js ${engine}
            ${QUIZ_PAGE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/web ${CMAKE_COMMAND} ${web}/sw.cmake)
  set_tests_properties(web_${engine} PROPERTIES ENVIRONMENT ${web_environment} TIMEOUT 900)
endforeach()
# The page as a child meets it, at a phone's, a tablet's and a laptop's size, in the two engines
# whose drivers set a window's size exactly: the game's words large on a phone, the page's in the
# browser's language, and the page before its scripts have run.
foreach(engine chromium firefox)
  add_test(NAME web_child_${engine}
    COMMAND ${QUIZ_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web_child_test.js ${engine}
            ${QUIZ_PAGE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/web)
  set_tests_properties(web_child_${engine} PROPERTIES ENVIRONMENT ${web_environment} TIMEOUT 900)
endforeach()
# Chromium at a phone's, a tablet's and a laptop's size, with touch, an input method, a screen
# reader's live region and the focus.
add_test(NAME play_web
  COMMAND ${QUIZ_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/play_web_test.js ${QUIZ_PAGE_DIR}
          ${web}/node_modules/serve/build/main.js ${CMAKE_CURRENT_BINARY_DIR}/web)
set_tests_properties(play_web PROPERTIES ENVIRONMENT ${web_environment} TIMEOUT 900)
# Chromium under a careless hand: long pastes, double taps, control characters, tabs opened
# together, and line editing's edges.
add_test(NAME web_rough
  COMMAND ${QUIZ_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web_rough_test.js ${QUIZ_PAGE_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/web)
set_tests_properties(web_rough PROPERTIES ENVIRONMENT ${web_environment} TIMEOUT 900)
# Installing, and the page opened as a file.
add_test(NAME web_offline
  COMMAND ${QUIZ_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web_offline_test.js ${QUIZ_PAGE_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/web)
set_tests_properties(web_offline PROPERTIES ENVIRONMENT ${web_environment} TIMEOUT 900)
