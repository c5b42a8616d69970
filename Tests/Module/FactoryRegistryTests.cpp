/*
 * Factories are looked up by format name, and the registry follows their lifetimes: constructing
 * one registers it, destroying it removes it only if it still holds the name.
 */
#include "Assertions/CheckRecorder.h"
#include "RecordingSoundfieldFactory.h"

#include <gtest/gtest.h>

using TestSupport::FRecordingSoundfieldFactory;

TEST(FactoryRegistry, FactoriesAreFoundByTheirFormatNameWhileRegistered)
{
	const FName Name(u"Registry test format");
	EXPECT_EQ(ISoundfieldFactory::Get(Name), nullptr);
	{
		FRecordingSoundfieldFactory Factory(Name);
		EXPECT_EQ(ISoundfieldFactory::Get(Name), &Factory);
		// A separately built FName with the same text must find the same factory.
		EXPECT_EQ(ISoundfieldFactory::Get(FName(u"Registry test format")), &Factory);
		EXPECT_EQ(ISoundfieldFactory::Get(FName(u"Registry test other format")), nullptr);
	}
	EXPECT_EQ(ISoundfieldFactory::Get(Name), nullptr);
}

TEST(FactoryRegistry, ALaterRegistrationReplacesAndUnregisteringTheFormerKeepsIt)
{
	const FName Name(u"Registry test replaced format");
	// Held by pointer so that it can be destroyed while Second is still registered.
	auto First = std::make_unique<FRecordingSoundfieldFactory>(Name);
	FRecordingSoundfieldFactory Second(Name);
	EXPECT_EQ(ISoundfieldFactory::Get(Name), &Second);
	First.reset(); // unregisters the first, which is no longer registered
	EXPECT_EQ(ISoundfieldFactory::Get(Name), &Second);
}

TEST(FactoryRegistry, ANullFactoryIsReportedAndIgnored)
{
	const FScopedCheckRecorder Recorder;
	ISoundfieldFactory::RegisterSoundfieldFormat(nullptr);
	ISoundfieldFactory::UnregisterSoundfieldFormat(nullptr);
	EXPECT_EQ(Recorder.Count("InFactory"), 1);
	// Neither null call may leave an entry behind, even under the empty name.
	EXPECT_EQ(ISoundfieldFactory::Get(FName()), nullptr);
}
