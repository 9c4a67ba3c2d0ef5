# Building for the web: Emscripten's own toolchain file, found beside the emcc on the path, so
# that Debian's package and an SDK checkout both serve.
find_program(QUIZ_EMCC emcc REQUIRED)
file(REAL_PATH ${QUIZ_EMCC} emcc)
get_filename_component(emscripten ${emcc} DIRECTORY)
include(${emscripten}/cmake/Modules/Platform/Emscripten.cmake)
