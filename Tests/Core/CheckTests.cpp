/*
 * Checks that a failed check yields false, lets the program go on and reaches the innermost
 * recorder of its own thread, or stderr where that thread has none.
 */
#include "Assertions/AssertionMacros.h"
#include "Assertions/CheckRecorder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	int FailingLine = 0;
	bool FailACheck()
	{
		// The check must stay on the very next line, or the recorded line number no longer
		// matches.
		FailingLine = __LINE__ + 1;
		return VY_CHECKF(1 + 1 == 3, "value %d", 42);
	}
}

TEST(Check, RecorderSeesConditionFileLineAndMessage)
{
	const FScopedCheckRecorder Recorder;
	EXPECT_FALSE(FailACheck());
	EXPECT_TRUE(VY_CHECK(2 > 1));
	ASSERT_EQ(Recorder.GetReports().size(), 1u);
	const FCheckReport& Report = Recorder.GetReports()[0];
	EXPECT_EQ(Report.Expression, "1 + 1 == 3");
	EXPECT_EQ(Report.File, "Tests/Core/CheckTests.cpp");
	EXPECT_EQ(Report.Line, FailingLine);
	EXPECT_EQ(Report.Message, "value 42");
	EXPECT_EQ(Recorder.Count("1 + 1 == 3"), 1);
}

TEST(Check, InnermostRecorderReceivesAndOtherThreadsAreNotRecorded)
{
	const FScopedCheckRecorder Outer;
	{
		const FScopedCheckRecorder Inner;
		VY_CHECK(false);
		EXPECT_EQ(Inner.GetReports().size(), 1u);
	}
	// The new thread has no recorder, so its report is printed. The expected text counts three
	// lines back to the thread's line, so nothing may be inserted between the two.
	testing::internal::CaptureStderr();
	std::thread([] { VY_CHECK(false); }).join();
	const std::string Printed = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(Outer.IsEmpty());
	EXPECT_EQ(Printed, "Tests/Core/CheckTests.cpp:" + std::to_string(__LINE__ - 3) + ": check failed: false\n");
}
