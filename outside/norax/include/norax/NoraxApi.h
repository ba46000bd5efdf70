// Export macro of the measurement-data library Norax.
#pragma once

#ifdef NORAX_BUILD
#define NORAX_API __declspec(dllexport)
#else
#define NORAX_API __declspec(dllimport)
#endif
