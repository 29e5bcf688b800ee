# The Windows build of zApi: the files that speak to the operating system are replaced by their
# Windows counterparts in this folder (wide-character paths, drive paths as they stand, MoveFileExW,
# console control events).
list(FILTER zapi_sources EXCLUDE REGEX "/src/(Directories|FileIo|Files|FolderList|Lock|NativePath|PathInside|Program|Scratch|UserFolder|WholeFile)\\.cpp$")
file(GLOB zapi_windows_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND zapi_sources ${zapi_windows_sources})
