// Resource identifiers of the Windows dialog program (the resource compiler reads this file too, so
// it holds definitions only). The main dialog's control identifiers match ControlId in DialogRules.h.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_TLADDON_DIALOG 102
#define IDD_LOADING 103
#define IDR_MAINFRAME 128

#define IDM_ABOUTBOX 0x0010

#define IDC_ADD_PACKAGES 1000
#define IDC_LOAD_FIRMWARE 1001
#define IDC_SELECT_ZYKUTIL 1002
#define IDC_INJECTOR_PATH 1003
#define IDC_TOOL_LIST 1005
#define IDC_FIRMWARE_PATH 1007
#define IDC_FOLDER_PATH 1008
#define IDC_LOG_LIST 1013
#define IDC_RUN 1017
#define IDC_CLEAR_LOG 1018
#define IDC_COMMAND 1019
#define IDC_DEPENDENCY_LIST 1021
#define IDC_RESET 1027
#define IDC_VERSION 1029
#define IDC_REMOVE 1030
#define IDC_PREFIX 1032
#define IDC_FIRMWARE_MODE 1039
#define IDC_FOLDER_MODE 1040
#define IDC_LOAD_FOLDER 1041
#define IDC_SOURCE_CAPTION 1042
#define IDC_PREFIX_CAPTION 1043
#define IDC_TYPE_CAPTION 1044
#define IDC_LOG_CAPTION 1045

// The busy dialog's eight frames, 1031 to 1038.
#define IDC_FRAME_FIRST 1031
#define IDC_FRAME_COUNT 8

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
