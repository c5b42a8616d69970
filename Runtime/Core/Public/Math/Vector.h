/*
 * Three-component value, zero by default, in which TQuat::Euler returns its angles.
 */
#pragma once

namespace Vy::Math
{
	template <typename T>
	struct TVector
	{
		T X = 0;
		T Y = 0;
		T Z = 0;

		constexpr TVector() = default;
		constexpr TVector(T InX, T InY, T InZ) : X(InX), Y(InY), Z(InZ) {}
	};
}
