// Language library: user-visible texts by their English wording.
//
// The English text is the key. LangGetText returns the translation from the
// installed catalogue, or the English text itself when there is none. A few
// keys that are not English sentences (the marker text positions such as
// "TEXTPOS_DEFAULT") have built-in English wordings.
//
// Catalogue: a plain text file, one entry per line,
//     <English text><TAB><translation>
// with the escapes \t, \n, \r and \\ in both parts; empty lines and lines
// starting with '#' are ignored; a line "@language<TAB><name>" names the
// language. On first use the library reads "Language.ini" next to
// Language.dll; its key "Catalogue" in section "Language" names the catalogue
// file (a relative name is taken from the library's folder). So a translated
// build needs only a catalogue and an ini file, no code change.
//
// Returned texts stay valid for the life of the process (catalogues that are
// replaced are kept), except that an untranslated text is returned as the
// caller's own pointer.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// flag 1: translate; flag 0: return the text as given. A null text gives "".
const char* WINAPI LangGetText(const char* text, int flag);

// Display name of a segment type (the measurement-data library's segment type
// index), translated like LangGetText:
//   0 "Segment", 1 "Rotation", 2 "Oscillation", 3 "Creep", 4 "Relaxation",
//   5 "Temperature ramp", 6 "Time test", 7 "Frequency sweep",
//   8 "Amplitude sweep", 9 "Rest", 10 "Pre-shear", 11 "Recovery";
// any other index gives "Segment".
const char* WINAPI LangGetSegmentText(int segmentTypeIndex);

// Installs the catalogue at path in place of the current one; null returns
// to plain English. FALSE (and the current catalogue kept) when the file
// cannot be read.
BOOL WINAPI LangLoadCatalogue(const char* path);

// Name of the installed language, "English" without a catalogue.
const char* WINAPI LangGetLanguage(void);

#ifdef __cplusplus
}
#endif
