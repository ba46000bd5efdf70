#pragma once
// Ids of the test dialog templates.
#define IDD_ENTRY 100
#define IDC_VALUE 101
#define IDC_UNIT 102
#define IDC_ITEMS 103
#define IDC_APPLY 104
#define IDC_OPTION 105
#define IDC_GROUP 106

#define IDD_PAGE_ONE 200
#define IDC_PAGE_ONE_EDIT 201
#define IDD_PAGE_TWO 300
#define IDC_PAGE_TWO_EDIT 301
