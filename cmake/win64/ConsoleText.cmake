# A program's message naming a file in Latin, Greek and CJK letters, written to a console: it must read
# as the text it is, not as UTF-8 bytes shown in the console's code page. Wine gives a program a console
# when its output is a terminal, here the one `script` makes; the program's arguments go through a
# shell script so that the terminal's record holds the name only where the program wrote it.
#   cmake -DWINE=<wine> -DPROGRAM=<program.exe> -DOPTION=<option before the name> -DSUFFIX=<name ending>
#         -DFOLDER=<scratch folder> -DEXPECT=<regular expression, NAME standing for the name> -P ConsoleText.cmake
set(name "Prüfung données Δοκιμή 測定${SUFFIX}")
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(WRITE ${FOLDER}/run.sh "exec \"${WINE}\" \"${PROGRAM}\" ${OPTION} \"${name}\"\n")
execute_process(COMMAND script -qec "sh run.sh" typescript WORKING_DIRECTORY ${FOLDER} INPUT_FILE /dev/null
                OUTPUT_QUIET ERROR_QUIET)
file(READ ${FOLDER}/typescript shown)
# The console's lines as one text: its line ends, the breaks where a line wraps at the terminal's
# width, and its cursor and erase sequences taken out.
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" shown "${shown}")
string(REGEX REPLACE "[\r\n]" "" shown "${shown}")
string(REPLACE "NAME" "${name}" expected "${EXPECT}")
if(NOT shown MATCHES "${expected}")
  message(FATAL_ERROR "the console shows:\n${shown}\nwhere it should match:\n${expected}")
endif()
file(REMOVE_RECURSE ${FOLDER})
message("the console shows the name as written")
