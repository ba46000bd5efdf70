// Export macro of the base library Deredi.
#pragma once

#ifdef DEREDI_BUILD
#define DEREDI_API __declspec(dllexport)
#else
#define DEREDI_API __declspec(dllimport)
#endif
