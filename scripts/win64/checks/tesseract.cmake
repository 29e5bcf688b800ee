# compiler: d080e3b33824adc040497daae9087545ea477f80
# The answers of tesseract's configuration checks with that compiler: scripts/win64-prefix --checks tesseract.
set(HAVE_AVX "1" CACHE INTERNAL "")
set(HAVE_AVX2 "1" CACHE INTERNAL "")
set(HAVE_FEENABLEEXCEPT "" CACHE INTERNAL "")
set(HAVE_FMA "1" CACHE INTERNAL "")
set(HAVE_SSE4_1 "1" CACHE INTERNAL "")
