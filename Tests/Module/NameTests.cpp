/*
 * Checks that FName tells texts apart by exact content, upper and lower case included, and gives
 * each text back unchanged. Find mode gives the empty name for a text not yet added, and an empty
 * or null text gives it as well.
 */
#include "Names/NameTypes.h"

#include <gtest/gtest.h>

TEST(Name, EqualTextsGiveEqualNamesAndDifferentTextsDifferentOnes)
{
	const FName First(u"Module name test: alpha", EFindName::FindOrAdd);
	const FName Again(u"Module name test: alpha", EFindName::FindOrAdd);
	const FName Other(u"Module name test: Alpha", EFindName::FindOrAdd);
	EXPECT_EQ(First, Again);
	EXPECT_NE(First, Other);
	EXPECT_FALSE(First.IsNone());
	EXPECT_EQ(First.ToString(), u"Module name test: alpha");
	EXPECT_EQ(Other.ToString(), u"Module name test: Alpha");
}

TEST(Name, FindModeFindsOnlyExistingNames)
{
	// No test may add this text with FindOrAdd, or the lookup would succeed.
	EXPECT_TRUE(FName(u"Module name test: never added", EFindName::Find).IsNone());
	const FName Added(u"Module name test: added", EFindName::FindOrAdd);
	EXPECT_EQ(FName(u"Module name test: added", EFindName::Find), Added);
}

TEST(Name, EmptyAndNullTextsGiveTheEmptyName)
{
	EXPECT_TRUE(FName().IsNone());
	EXPECT_EQ(FName(u""), FName());
	EXPECT_EQ(FName(nullptr), FName());
	EXPECT_EQ(FName().ToString(), u"");
}
