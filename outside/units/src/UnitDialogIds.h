// Resource ids of the unit dialogs.
#pragma once

#define IDD_SELECT_UNIT 100
#define IDC_SELECT_QUANTITY 101
#define IDC_SELECT_LIST 102

#define IDD_EDIT_UNITS 200
#define IDC_EDIT_QUANTITIES 201
#define IDC_EDIT_UNIT 202
#define IDC_EDIT_UNIT_LABEL 203
