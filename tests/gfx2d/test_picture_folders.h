// Where the picture tests find their expected pictures and put the pictures they got: one answer
// for every test program that compares drawings (the 2D tests, the fonts', the controls').
#pragma once

#include <string>

// tests/data/<folder>/<name> of the source tree, found by walking up from the program (the build
// folder lies in the source tree or beside it) and from the path this file was compiled from.
std::string ExpectedPicturePath(const std::string& folder, const std::string& name);

// <the tests' scratch folder>/<folder>/<name>, the folder made when missing: where a failing test
// writes the picture it got. The scratch folder is $VELDRANE_TEST_TMP, else the current folder.
std::string ActualPicturePath(const std::string& folder, const std::string& name);
