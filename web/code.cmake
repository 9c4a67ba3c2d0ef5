# Writes the game's code, WASM, into a classic script, OUT, for a page whose origin is opaque (a
# frame sandboxed without allow-same-origin): a fetch of timesquiz.wasm there is a request across
# origins, which a host that sends no CORS headers refuses, and a classic script is not.
# Usage: cmake -DWASM=file -DOUT=file -P code.cmake
file(READ ${WASM} hex HEX)
file(WRITE ${OUT}
  "// The game's code, timesquiz.wasm, in hexadecimal, for a page of an opaque origin.\n"
  "globalThis.quizCodeHex = '${hex}';\n")
