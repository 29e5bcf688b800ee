# A trained-data folder with the English model that this user cannot write, for the tests of a
# read-only installation: cmake -DFOLDER=<folder> -DMODEL=<eng.traineddata> -DACTION=make|remove -P <this>.
# Permission bits hold for a user; root passes over them, so the folder is made immutable as well
# (ext4 and most local file systems). Where neither holds, the tests that need it say so and skip.
if(NOT FOLDER OR NOT ACTION)
  message(FATAL_ERROR "FOLDER and ACTION are required")
endif()

function(release folder)
  if(EXISTS "${folder}")
    execute_process(COMMAND chattr -i "${folder}" RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    file(REMOVE_RECURSE "${folder}")
  endif()
endfunction()

release("${FOLDER}")
if(ACTION STREQUAL "make")
  file(MAKE_DIRECTORY "${FOLDER}")
  file(COPY_FILE "${MODEL}" "${FOLDER}/eng.traineddata")
  file(CHMOD "${FOLDER}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
       WORLD_EXECUTE)
  execute_process(COMMAND chattr +i "${FOLDER}" RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
endif()
