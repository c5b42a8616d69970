/*
 * Keeps one process-wide list of name and factory pairs behind a mutex; registering, unregistering
 * and looking up each lock it and scan it from the front. The list holds plain pointers and
 * deletes no factory, so an owner has to unregister a factory before destroying it.
 */
#include "ISoundfieldFactory.h"

#include "Assertions/AssertionMacros.h"

#include <mutex>
#include <utility>
#include <vector>

namespace
{
	struct FFactoryRegistry
	{
		std::mutex Mutex;
		std::vector<std::pair<FName, ISoundfieldFactory*>> Factories;
	};

	// Never destroyed, so that factories may unregister from their own static destructors.
	FFactoryRegistry& GetRegistry()
	{
		static FFactoryRegistry* const Registry = new FFactoryRegistry();
		return *Registry;
	}
}

ISoundfieldDecoderStream::~ISoundfieldDecoderStream() = default;

ISoundfieldFactory::~ISoundfieldFactory() = default;

void ISoundfieldFactory::RegisterSoundfieldFormat(ISoundfieldFactory* InFactory)
{
	if (!VY_CHECK(InFactory))
	{
		return;
	}
	// Asked before the lock is taken, so the factory's virtual call does not run with the
	// registry's mutex held.
	const FName Name = InFactory->GetSoundfieldFormatName();
	FFactoryRegistry& Registry = GetRegistry();
	const std::lock_guard<std::mutex> Lock(Registry.Mutex);
	for (auto& Entry : Registry.Factories)
	{
		if (Entry.first == Name)
		{
			Entry.second = InFactory;
			return;
		}
	}
	Registry.Factories.emplace_back(Name, InFactory);
}

void ISoundfieldFactory::UnregisterSoundfieldFormat(ISoundfieldFactory* InFactory)
{
	FFactoryRegistry& Registry = GetRegistry();
	const std::lock_guard<std::mutex> Lock(Registry.Mutex);
	// Matches the pointer, not the name: a factory already replaced under its name finds no entry
	// here and leaves its successor registered.
	std::erase_if(Registry.Factories, [InFactory](const auto& Entry) { return Entry.second == InFactory; });
}

ISoundfieldFactory* ISoundfieldFactory::Get(const FName& InName)
{
	FFactoryRegistry& Registry = GetRegistry();
	const std::lock_guard<std::mutex> Lock(Registry.Mutex);
	for (const auto& Entry : Registry.Factories)
	{
		if (Entry.first == InName)
		{
			return Entry.second;
		}
	}
	return nullptr;
}
