// The system's own names for a standard list and vector.
#pragma once

#include <list>
#include <vector>

template <typename T>
using ilist = std::list<T>;

template <typename T>
using ivector = std::vector<T>;
