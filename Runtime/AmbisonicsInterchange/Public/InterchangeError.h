// A file, name or order the interchange library refuses, said in one line for the user.
#pragma once

#include "AmbisonicsInterchangeApi.h"

#include <stdexcept>
#include <string>

class AMBISONICSINTERCHANGE_API FInterchangeError : public std::runtime_error
{
public:
	explicit FInterchangeError(const std::string& Message) : std::runtime_error(Message) {}
};
