// The words of one line of an AmbDec file: what stands before its '#' comment, split at white space.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> AmbdecLineTokens(const std::string& Line)
{
	std::istringstream Fields(Line.substr(0, Line.find('#')));
	std::vector<std::string> Tokens;
	for (std::string Token; Fields >> Token;)
	{
		Tokens.push_back(Token);
	}
	return Tokens;
}
