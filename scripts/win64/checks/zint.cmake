# compiler: d080e3b33824adc040497daae9087545ea477f80
# The answers of zint's configuration checks with that compiler: scripts/win64-prefix --checks zint.
set(CXX_COMPILER_FLAG_WALL "1" CACHE INTERNAL "")
set(CXX_COMPILER_FLAG_WEXTRA "1" CACHE INTERNAL "")
set(CXX_COMPILER_FLAG_WPEDANTIC "1" CACHE INTERNAL "")
set(HAVE_GETOPT "1" CACHE INTERNAL "")
