# compiler: d080e3b33824adc040497daae9087545ea477f80
# The answers of libpng's configuration checks with that compiler: scripts/win64-prefix --checks libpng.
set(HAVE_LD_VERSION_SCRIPT "1" CACHE INTERNAL "")
