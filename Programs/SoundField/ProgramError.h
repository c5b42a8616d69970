// A failure the program reports to its user as one line before it exits with a non-zero status.
#pragma once

#include <stdexcept>
#include <string>

class FProgramError : public std::runtime_error
{
public:
	explicit FProgramError(const std::string& Message) : std::runtime_error(Message) {}
};
