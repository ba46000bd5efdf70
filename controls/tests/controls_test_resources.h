#pragma once
#define IDD_CONTROLS 100
#define IDC_STYLE 101
#define IDC_SYMBOL 102
#define IDC_COLOR 103
#define IDC_CHECKLIST 104
#define IDC_TABLIST 105
#define IDC_EDITGROUP 110
#define IDC_EDIT_BASE 111
#define IDC_EDIT_MILLI 112
#define IDC_EDIT_INT 113
#define IDC_RADIOGROUP 1100
// Radio buttons 1101 .. 1111 (eleven, the last one beyond the group's ten).
#define IDC_RADIO_FIRST 1101
