# Keeps paths out of the system's narrow calls in the tools, the utilities, the host and the support
# libraries that read the tools' files: there a path is UTF-8 text, and it reaches the system only through zApi::SystemPath and zApi::PathText
# (<zApi/zSystemPath.h>), as Windows reads narrow text in its ANSI code page, which cannot name every
# file. Fails listing each use it finds.
#   cmake -DROOT=<source folder> -P SystemPaths.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT names the source folder to check")
endif()

# POSIX seams, built only where the system takes paths as bytes; the tests have their own helpers.
set(seams "Utilities/TlAddOn/TlZykUtil/ProcessRunner.cpp" "Utilities/TlAddOn/TlAddOn/WholeFile.cpp"
         "Platform/NdZykHelper/src/readers/TiffFile.cpp")

set(patterns
  # narrow calls of the C library and the system
  "(^|[^A-Za-z0-9_.>:])(std::|::)?(stat|lstat|fopen|freopen|open|opendir|access|mkdir|rmdir|unlink|chdir|realpath)[ \t]*\\("
  "(CreateFileA|LoadLibraryA|LoadLibraryExA|GetFileAttributesA|FindFirstFileA)[ \t]*\\("
  "(^|[^A-Za-z0-9_])TIFFOpen(Ext)?[ \t]*\\("
  # a path made from narrow text, or read back as narrow text
  "(fs|filesystem)::path[ \t]*[({][ \t]*[^)} \t]"
  "^[ \t]+(const[ \t]+)?(std::)?(fs|filesystem)::path[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({][ \t]*[^)}& \t][^&]*$"
  "u8path[ \t]*\\("
  "\\.string[ \t]*\\([ \t]*\\)")

set(found 0)
foreach(area Tools Utilities Host Platform/NdZykHelper Platform/ZykTopoGeomLib)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/${area}/*.cpp ${ROOT}/${area}/*.h
       ${ROOT}/${area}/*.c)
  foreach(source IN LISTS sources)
    if(source MATCHES "/tests/" OR source MATCHES "Posix\\.cpp$")
      continue()
    endif()
    list(FIND seams ${source} seam)
    if(NOT seam EQUAL -1)
      continue()
    endif()
    # One list element per line: the characters that CMake's lists take as their own are set aside.
    file(READ ${ROOT}/${source} content)
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REPLACE "[" "<open>" content "${content}")
    string(REPLACE "]" "<close>" content "${content}")
    string(REPLACE "\\" "<backslash>" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX REPLACE "//.*$" "" code "${line}")
      foreach(pattern IN LISTS patterns)
        if(code MATCHES "${pattern}")
          string(REPLACE "<semicolon>" ";" shown "${line}")
          string(REPLACE "<open>" "[" shown "${shown}")
          string(REPLACE "<close>" "]" shown "${shown}")
          string(REPLACE "<backslash>" "\\" shown "${shown}")
          message("${source}:${number}: narrow path: ${shown}")
          math(EXPR found "${found} + 1")
          break()
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(found GREATER 0)
  message(FATAL_ERROR "${found} narrow path uses: convert with zApi::SystemPath / zApi::PathText")
endif()
message("no narrow path uses")
