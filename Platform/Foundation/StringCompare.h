#pragma once
// Text comparison with numeric search: runs of digits compare by their
// value ("4.10" after "4.9"), other characters by their code. When one text
// is a prefix of the other, the shorter comes first. Returns -1, 0 or 1.
#include <string>

int CompareStringsNumerically(const std::string& a, const std::string& b);
