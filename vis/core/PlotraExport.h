#pragma once
// Export macro of Plotra.dll's classes; PLOTRA_BUILD is defined while the library itself builds.
#ifdef PLOTRA_BUILD
#define PLOTRA_API __declspec(dllexport)
#else
#define PLOTRA_API __declspec(dllimport)
#endif
