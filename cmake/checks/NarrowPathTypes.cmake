# Finds, by the compiler's types, every std::filesystem::path made of narrow text in the tools, the
# utilities, the host and the support libraries that read the tools' files: Windows reads such text in
# its ANSI code page, which cannot name every file. The text search of SystemPaths.cmake cannot tell a
# std::string from a path; this runs clang-query (types/NarrowPaths.query) over the tree's compile
# database. Fails listing each use it finds, and on any file clang cannot read.
#   cmake -DROOT=<source folder> -DCLANG_QUERY=<clang-query> [-DTARGET=<triple> -DINCLUDES=<folders>]
#         (-DDATABASE=<compile_commands.json> -DPART=<i> -DPARTS=<n> | -DSOURCE=<file>) -P NarrowPathTypes.cmake
foreach(required ROOT CLANG_QUERY)
  if(NOT ${required})
    message(FATAL_ERROR "${required} is not given")
  endif()
endforeach()
if(NOT EXISTS "${CLANG_QUERY}")
  message(FATAL_ERROR "clang-query not found (${CLANG_QUERY}): scripts/setup installs it")
endif()
set(query ${CMAKE_CURRENT_LIST_DIR}/types/NarrowPaths.query)
set(areas "Tools|Utilities|Host|Platform/NdZykHelper|Platform/ZykTopoGeomLib")

# A cross tree's compiler is GCC for another target: clang reads its flags and headers for that target.
set(extra)
if(TARGET)
  list(APPEND extra --extra-arg-before=--target=${TARGET})
endif()
# INCLUDES: the cross compiler's C++ library folders, ','-separated, in its order.
string(REPLACE "," ";" includes "${INCLUDES}")
if(includes)
  list(APPEND extra --extra-arg=-nostdinc++)
endif()
foreach(folder IN LISTS includes)
  list(APPEND extra --extra-arg=-isystem${folder})
endforeach()
list(APPEND extra --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-unused-command-line-argument
     --extra-arg=-Wno-ignored-optimization-argument)

if(SOURCE)
  set(files ${SOURCE})
  set(database)
  set(flags -- -std=c++20)
  if(TARGET)
    list(APPEND flags --target=${TARGET})
  endif()
  list(FILTER extra INCLUDE REGEX "isystem|nostdinc")
  foreach(arg IN LISTS extra)
    string(REPLACE "--extra-arg=" "" arg "${arg}")
    list(APPEND flags ${arg})
  endforeach()
  set(extra)
else()
  # The translation units of the checked areas (unity batches included), tests aside (their targets end
  # in "Test"); every PARTS-th.
  file(READ ${DATABASE} json)
  string(JSON count LENGTH "${json}")
  get_filename_component(build ${DATABASE} DIRECTORY)
  set(files)
  set(index 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON file GET "${json}" ${i} file)
    if(NOT file MATCHES "^(${ROOT}|${build})/(${areas})/" OR file MATCHES "/tests/" OR file MATCHES "Test\\.dir/"
       OR file MATCHES "Posix\\.cpp$" OR NOT file MATCHES "\\.(cpp|cxx)$")
      continue()
    endif()
    math(EXPR mine "${index} % ${PARTS}")
    math(EXPR index "${index} + 1")
    if(mine EQUAL PART)
      list(APPEND files ${file})
    endif()
  endforeach()
  set(database -p ${build})
  set(flags)
endif()

set(found 0)
set(seen)
foreach(file IN LISTS files)
  execute_process(COMMAND ${CLANG_QUERY} ${database} ${extra} -f ${query} ${file} ${flags}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  # A GCC option that clang does not know concerns the code made, not the types read ("-fno-ipa-ra").
  string(REGEX REPLACE "error: unknown argument: '-f[^\n]*" "" told "${out}${err}")
  if(NOT result EQUAL 0 OR told MATCHES "(^|\n)[^\n]*: (fatal )?error: ")
    message(FATAL_ERROR "clang-query could not read ${file}:\n${out}${err}")
  endif()
  # Each match: "<file>:<line>:<column>: note: ..." and the source line below it.
  string(REPLACE ";" "<semicolon>" out "${out}")
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: note: \"root\" binds here\n[^\n]*" hits "${out}")
  foreach(hit IN LISTS hits)
    string(REGEX REPLACE ":[0-9]+: note: .*$" "" place "${hit}")
    string(REGEX REPLACE "^[^\n]*\n[ \t]*" "" shown "${hit}")
    string(REPLACE "<semicolon>" ";" shown "${shown}")
    # POSIX files take narrow text as the system does.
    if(NOT SOURCE AND (NOT place MATCHES "^${ROOT}/(${areas})/" OR place MATCHES "/tests/" OR
                       place MATCHES "Posix\\.cpp:"))
      continue()
    endif()
    list(FIND seen "${place}" known)
    if(NOT known EQUAL -1)
      continue()
    endif()
    list(APPEND seen "${place}")
    string(REPLACE "${ROOT}/" "" relative "${place}")
    message("${relative}: narrow text made a path: ${shown}")
    math(EXPR found "${found} + 1")
  endforeach()
endforeach()

list(LENGTH files checked)
if(found GREATER 0)
  message(FATAL_ERROR "${found} narrow paths in ${checked} files: convert with zApi::SystemPath")
endif()
message("no narrow paths in ${checked} files")
