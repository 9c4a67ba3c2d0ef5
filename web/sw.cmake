# Writes the page's service worker, sw.js, into the built page's folder PAGE_DIR: the files it
# keeps are every file there but the worker, the PNG icons and the code's script, and its version
# is a hash of their names and contents, so that each build that changes one of them is a new
# version.
# Usage: cmake -DPAGE_DIR=dir -P sw.cmake
file(GLOB names RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*)
# The PNG icons are asked for only by a system that installs the page, with a network; kept,
# they would add 32 KB to every first visit, several times what the rest of the worker's work does.
# The game's code as a script is asked for only where there is no worker.
list(FILTER names EXCLUDE REGEX "^(sw\\.js|icon-[0-9]+\\.png|timesquiz-code\\.js)$")
list(SORT names)
set(hashes "")
set(QUIZ_PAGE_FILES "")
foreach(name IN LISTS names)
  file(SHA256 ${PAGE_DIR}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  if(QUIZ_PAGE_FILES)
    string(APPEND QUIZ_PAGE_FILES ", ")
  endif()
  string(APPEND QUIZ_PAGE_FILES "'${name}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 QUIZ_PAGE_VERSION)
# Written only when it changes, so that an unchanged build leaves the worker as it was.
configure_file(${CMAKE_CURRENT_LIST_DIR}/sw.js.in ${PAGE_DIR}/sw.js @ONLY)
