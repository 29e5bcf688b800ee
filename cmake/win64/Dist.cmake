# What a Windows user gets, laid out by the install step (`cmake --install`, which `make build-win64`
# runs) in build-win64/dist:
#   TlPryx/   a host folder: bin/win64/ tlpryx.exe, the tool libraries and every DLL they need, and
#             TlPryx-shipped.txt naming them;
#             res/tessdata/ the OCR tool's trained data (it looks at ../../res/tessdata from the program)
#   TlAddOn/  TlZykUtil.exe, its unpacker tar.exe, update_config.xml and the DLLs they need (the
#             manager, installed there by its own rule, too)
# Each folder's DLLs are found from the import tables of what lies in it, after every other rule:
# Dependencies.cmake copies them from the build's bin/ and then checks the folders.
set(zyk_dist_host TlPryx/bin/win64)
install(PROGRAMS $<TARGET_FILE:tlpryx> DESTINATION ${zyk_dist_host})
foreach(tool ProfileSort SurfaceSimulator SurfaceDataLoad SurfaceConverter SurfaceBarcode SurfaceOcr
             MeshRadialScanning SideRotationAlign SurfaceDistortionResample)
  if(TARGET ZykApp${tool})
    install(FILES $<TARGET_FILE:ZykApp${tool}> DESTINATION ${zyk_dist_host})
  endif()
endforeach()
if(SURFACE_OCR_TESSDATA)
  install(FILES ${SURFACE_OCR_TESSDATA}/eng.traineddata DESTINATION TlPryx/res/tessdata)
endif()
if(TARGET TlZykUtil)
  install(PROGRAMS $<TARGET_FILE:TlZykUtil> $<TARGET_FILE:ZykTar> DESTINATION TlAddOn)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/update_config.xml DESTINATION TlAddOn)
endif()
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -DOBJDUMP=${CMAKE_OBJDUMP}
                          \"-DFOLDERS=\${CMAKE_INSTALL_PREFIX}/${zyk_dist_host};\${CMAKE_INSTALL_PREFIX}/TlAddOn\"
                          -DSEARCH=${CMAKE_BINARY_DIR}/bin -P ${CMAKE_CURRENT_LIST_DIR}/Dependencies.cmake
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"the installed folders lack DLLs they need\")
  endif()
  # The injector counts what the distribution ships beside the host program among the host's own
  # files, which no package list can hand a package: their names, one a line.
  file(GLOB zyk_shipped LIST_DIRECTORIES false RELATIVE \${CMAKE_INSTALL_PREFIX}/${zyk_dist_host}
       \${CMAKE_INSTALL_PREFIX}/${zyk_dist_host}/*)
  list(REMOVE_ITEM zyk_shipped TlPryx-shipped.txt)
  list(SORT zyk_shipped)
  list(JOIN zyk_shipped \"\\n\" zyk_shipped_text)
  file(WRITE \${CMAKE_INSTALL_PREFIX}/${zyk_dist_host}/TlPryx-shipped.txt \"\${zyk_shipped_text}\\n\")
  # Users get the programs without their debug sections (MinGW's run-time DLLs come with theirs);
  # the build tree keeps its copies whole for debugging.
  file(GLOB_RECURSE zyk_dist_binaries \${CMAKE_INSTALL_PREFIX}/TlPryx/*.exe \${CMAKE_INSTALL_PREFIX}/TlPryx/*.dll
                                      \${CMAKE_INSTALL_PREFIX}/TlAddOn/*.exe \${CMAKE_INSTALL_PREFIX}/TlAddOn/*.dll)
  execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \${zyk_dist_binaries} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"${CMAKE_STRIP} could not strip the installed programs\")
  endif()")

# The tests of the installed folders: laid out afresh, their imports checked, then run under Wine from
# another working folder with a clean PATH.
add_test(NAME Win64Dist.Install COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR})
set_tests_properties(Win64Dist.Install PROPERTIES FIXTURES_SETUP zyk_dist RESOURCE_LOCK zyk_dist_folder)
add_test(NAME Win64Dist.Imports
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
                 "-DFOLDERS=${CMAKE_INSTALL_PREFIX}/${zyk_dist_host};${CMAKE_INSTALL_PREFIX}/TlAddOn"
                 -P ${CMAKE_CURRENT_LIST_DIR}/Dependencies.cmake)
set_tests_properties(Win64Dist.Imports PROPERTIES FIXTURES_REQUIRED zyk_dist)
add_test(NAME Win64Dist.Stripped
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
                 "-DFOLDERS=${CMAKE_INSTALL_PREFIX}/TlPryx;${CMAKE_INSTALL_PREFIX}/TlAddOn"
                 -P ${CMAKE_CURRENT_LIST_DIR}/DistStripped.cmake)
set_tests_properties(Win64Dist.Stripped PROPERTIES FIXTURES_REQUIRED zyk_dist)
if(ZYK_WINE AND TARGET TlZykUtil)
  add_test(NAME Win64Dist.RunsOnItsOwn
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/DistTest.sh ${ZYK_WINE} ${CMAKE_INSTALL_PREFIX}
                   ${CMAKE_BINARY_DIR}/dist-test ${PROJECT_SOURCE_DIR}/examples ${CMAKE_BINARY_DIR}/injector)
  set_tests_properties(Win64Dist.RunsOnItsOwn PROPERTIES FIXTURES_REQUIRED zyk_dist)
endif()
