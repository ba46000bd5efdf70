// Cell texts of the table in fixed-point and exponent notation, as the
// number formatter (RoundSigStellen) gives them, without its printf: the
// value is rounded the formatter's way and the digits of the rounded whole
// number are placed around the decimal separator. A sheet or an export of
// millions of cells spends most of its time here.
#pragma once

#include <cstddef>

// Writes the text of `value` at `digits` significant digits (1 to 15) into
// out (at least 48 bytes) and returns its length; 0 where the formatter's
// own way is needed (values it writes as "+INF" or "-INF", NaN, or a
// rounded number beyond the exact whole numbers of a double).
size_t TableNumberText(double value, int digits, bool exponent, char decimal, char* out);

// The first character of the user's decimal separator, "." when the locale
// gives none (as the number formatter reads it).
// The decimal text of an integer, as "%d" writes it, into out (at least 12 bytes); its length.
size_t TableIntegerText(int value, char* out);

char UserDecimalSeparator();
