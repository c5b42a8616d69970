// The check facility. A failed check is reported and execution goes on: the caller decides
// what follows. Reports go to the observers of Assertions/CheckRecorder.h when any is installed on
// the reporting thread, otherwise as one line on stderr.
#pragma once

#include "CoreTypes.h"

struct CORE_API FDebug
{
	// Reports a failed check. Expr is the condition text, File the source file (reported
	// relative to the source tree), Format an empty string or a printf-style message.
	// Returns whether the caller should break into a debugger; this host never asks for it.
	// Not real-time safe (it formats a message); it is only reached on a failure.
	static bool CheckVerifyFailedImpl(const char* Expr, const char* File, int Line, void* ProgramCounter,
		const char* Format, ...) __attribute__((format(printf, 5, 6)));
};

#define VY_DEBUG_BREAK() __builtin_trap()

#define VY_CHECK_IMPL(Expr, ...)                                                                         \
	(__builtin_expect(!!(Expr), 1) ||                                                                     \
		(FDebug::CheckVerifyFailedImpl(#Expr, __FILE__, __LINE__, __builtin_return_address(0), __VA_ARGS__) \
			&& (VY_DEBUG_BREAK(), false)))

// Evaluates to the truth of Expr, so the caller can branch on it after the report:
//   if (!VY_CHECK(Ptr)) { return; }
#define VY_CHECK(Expr) VY_CHECK_IMPL(Expr, "%s", "")
#define VY_CHECKF(Expr, Format, ...) VY_CHECK_IMPL(Expr, Format, __VA_ARGS__)
