# find_package(OpenCV [REQUIRED] [COMPONENTS core imgproc ...])
#
# The tools need only OpenCV's core and image processing modules, which Debian ships as the narrow
# packages libopencv-core-dev and libopencv-imgproc-dev (native and :armhf alike). Those carry no
# OpenCV package configuration (it comes with the whole of libopencv-dev), so this module finds the
# modules asked for (core and imgproc when none are named) and gives what the configuration would:
# imported targets opencv_<module>, OpenCV_LIBS, OpenCV_INCLUDE_DIRS and OpenCV_VERSION.
set(_zyk_opencv_modules ${OpenCV_FIND_COMPONENTS})
if(NOT _zyk_opencv_modules)
  set(_zyk_opencv_modules core imgproc)
endif()
list(REMOVE_DUPLICATES _zyk_opencv_modules)
if(NOT core IN_LIST _zyk_opencv_modules)
  list(PREPEND _zyk_opencv_modules core)
endif()

find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
# The build's configuration header sits in the architecture's own include folder.
find_path(OpenCV_ARCH_INCLUDE_DIR opencv2/cvconfig.h
          PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE}/opencv4 opencv4)

if(OpenCV_INCLUDE_DIR AND EXISTS ${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp)
  file(STRINGS ${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp _zyk_opencv_version_lines
       REGEX "^#define CV_VERSION_(MAJOR|MINOR|REVISION)[ \t]+[0-9]+")
  foreach(_zyk_part MAJOR MINOR REVISION)
    string(REGEX REPLACE ".*#define CV_VERSION_${_zyk_part}[ \t]+([0-9]+).*" "\\1" _zyk_value
           "${_zyk_opencv_version_lines}")
    set(OpenCV_VERSION_${_zyk_part} ${_zyk_value})
  endforeach()
  set(OpenCV_VERSION ${OpenCV_VERSION_MAJOR}.${OpenCV_VERSION_MINOR}.${OpenCV_VERSION_REVISION})
endif()

set(OpenCV_INCLUDE_DIRS ${OpenCV_INCLUDE_DIR})
if(OpenCV_ARCH_INCLUDE_DIR AND NOT OpenCV_ARCH_INCLUDE_DIR STREQUAL OpenCV_INCLUDE_DIR)
  list(APPEND OpenCV_INCLUDE_DIRS ${OpenCV_ARCH_INCLUDE_DIR})
endif()

set(OpenCV_LIBS "")
foreach(_zyk_module IN LISTS _zyk_opencv_modules)
  # Windows builds name the library with the version ("opencv_core460").
  find_library(OpenCV_${_zyk_module}_LIBRARY
               NAMES opencv_${_zyk_module}
                     opencv_${_zyk_module}${OpenCV_VERSION_MAJOR}${OpenCV_VERSION_MINOR}${OpenCV_VERSION_REVISION})
  if(OpenCV_${_zyk_module}_LIBRARY AND OpenCV_INCLUDE_DIR
     AND EXISTS ${OpenCV_INCLUDE_DIR}/opencv2/${_zyk_module}.hpp)
    set(OpenCV_${_zyk_module}_FOUND TRUE)
    list(APPEND OpenCV_LIBS opencv_${_zyk_module})
  else()
    set(OpenCV_${_zyk_module}_FOUND FALSE)
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV
  REQUIRED_VARS OpenCV_INCLUDE_DIR OpenCV_core_LIBRARY
  VERSION_VAR OpenCV_VERSION
  HANDLE_COMPONENTS)

if(OpenCV_FOUND)
  foreach(_zyk_module IN LISTS _zyk_opencv_modules)
    if(OpenCV_${_zyk_module}_FOUND AND NOT TARGET opencv_${_zyk_module})
      add_library(opencv_${_zyk_module} SHARED IMPORTED)
      set_target_properties(opencv_${_zyk_module} PROPERTIES
        IMPORTED_LOCATION ${OpenCV_${_zyk_module}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}")
      # On Windows the found file is the DLL's import library, which is what links.
      if(WIN32)
        set_property(TARGET opencv_${_zyk_module} PROPERTY IMPORTED_IMPLIB ${OpenCV_${_zyk_module}_LIBRARY})
      endif()
      if(NOT _zyk_module STREQUAL "core")
        set_property(TARGET opencv_${_zyk_module} APPEND PROPERTY INTERFACE_LINK_LIBRARIES opencv_core)
      endif()
    endif()
  endforeach()
endif()
mark_as_advanced(OpenCV_INCLUDE_DIR OpenCV_ARCH_INCLUDE_DIR)
