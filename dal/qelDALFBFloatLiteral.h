#pragma once
/// \file
/// Float literals that Firebird reads back as exactly the double they were written for.

#include <string>

/// Firebird reads a numeric literal with its own arithmetic, which is not correctly rounded for
/// every text of 16 or 17 digits and cannot reach below 1E-308. Given a finite AValue and its
/// shortest round-trip literal ALiteral, returns a literal the server reads back as exactly
/// AValue: ALiteral itself where the server's reading agrees, else a neighbouring decimal text,
/// else an exact product "(m*power(2e0,e))".
std::string FirebirdFloatLiteral(double AValue, const std::string& ALiteral);
