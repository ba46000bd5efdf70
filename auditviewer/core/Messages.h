#pragma once
// Texts of the program's string resources filled with text outside the ANSI code page (paths,
// a database's own messages), and the boxes that show them.
#include <windows.h>

#include <initializer_list>
#include <string>

// The string resource with each "%s" or "%d", in order, replaced by the next argument.
std::wstring ResourceText(UINT id, std::initializer_list<std::wstring> args = {});
// An error box with the text.
void ShowError(const std::wstring& text);
