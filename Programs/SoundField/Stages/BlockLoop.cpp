/*
 * Turns the first recorded check report into a one-line program error, leaving out the parentheses
 * when it has no message.
 */
#include "BlockLoop.h"

#include "ProgramError.h"

void ThrowOnReportedCheck(const FScopedCheckRecorder& Checks)
{
	if (!Checks.IsEmpty())
	{
		const FCheckReport& First = Checks.GetReports().front();
		throw FProgramError("the module reported a failed check: " + First.Expression
			+ (First.Message.empty() ? "" : " (" + First.Message + ")") + " at " + First.File + ":"
			+ std::to_string(First.Line));
	}
}
