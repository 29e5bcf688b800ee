# The sensors' tool packages, made by the ARM build: one per tool delivered for the sensors (this
# build also tests the surface data load, converter and OCR tools, which are delivered for Windows
# only), in <build>/injector/packages/<tool>.tar, holding zyk_manifest.xml (the library under the
# platform "linux_arm7", as the injector's sample package declares it) and lib/lib<tool>.so, the armhf
# library.
# The ARM build has no injector: the packages are plain tar files written by CMake.
set(zyk_sensor_packages ${CMAKE_BINARY_DIR}/injector/packages)
set(zyk_sensor_tools)
set(zyk_sensor_tars)
foreach(tool ProfileSort SurfaceSimulator SurfaceBarcode MeshRadialScanning SideRotationAlign SurfaceDistortionResample)
  if(NOT TARGET ZykApp${tool})
    continue()
  endif()
  set(name ZykApp${tool})
  set(stage ${CMAKE_BINARY_DIR}/injector/staging/${name})
  set(ZYK_PACKAGE_NAME ${name})
  set(ZYK_PACKAGE_LIBRARY lib${name}.so)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sensor_manifest.xml.in ${stage}/zyk_manifest.xml @ONLY)
  add_custom_command(
    OUTPUT ${zyk_sensor_packages}/${name}.tar
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/lib ${zyk_sensor_packages}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${name}> ${stage}/lib/lib${name}.so
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${zyk_sensor_packages}/${name}.tar
            --format=gnutar zyk_manifest.xml lib/lib${name}.so
    DEPENDS ${name} ${stage}/zyk_manifest.xml
    COMMENT "Sensor tool package ${name}.tar")
  list(APPEND zyk_sensor_tools ${name})
  list(APPEND zyk_sensor_tars ${zyk_sensor_packages}/${name}.tar)
endforeach()
if(zyk_sensor_tars)
  add_custom_target(sensor_packages ALL DEPENDS ${zyk_sensor_tars})
  # Each package holds what the sensors run: a 32-bit ARM hard-float ELF library under linux_arm7.
  add_test(NAME SensorPackages
           COMMAND ${CMAKE_COMMAND} "-DTOOLS=${zyk_sensor_tools}" -DPACKAGES=${zyk_sensor_packages}
                   -DWORK=${CMAKE_BINARY_DIR}/injector/check -P ${CMAKE_CURRENT_LIST_DIR}/CheckSensorPackages.cmake)
endif()
